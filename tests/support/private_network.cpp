#include "support/private_network.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace halcyra::test_support {

namespace {

std::string failed(std::string_view what) {
  return fmt::format("{}: {}", what, std::strerror(errno));
}

// A new network namespace starts with its loopback interface down.
std::optional<std::string> bring_loopback_up() {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return failed("socket");
  ifreq request{};
  std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
  std::optional<std::string> error;
  if (::ioctl(fd, SIOCGIFFLAGS, &request) != 0) {
    error = failed("read the flags of lo");
  } else {
    request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP | IFF_RUNNING);
    if (::ioctl(fd, SIOCSIFFLAGS, &request) != 0) error = failed("bring lo up");
  }
  ::close(fd);
  return error;
}

// The first mount point below the root that this process sees (/proc, /dev, ...), none when
// it sees none.
std::optional<std::string> visible_mount_point() {
  std::ifstream mounts("/proc/self/mountinfo");
  std::string line;
  while (std::getline(mounts, line)) {
    // Fields: id, parent id, major:minor, root, mount point, ...
    std::istringstream fields(line);
    std::string id, parent, device, root, point;
    fields >> id >> parent >> device >> root >> point;
    if (point.size() > 1 && std::filesystem::is_directory(point)) return point;
  }
  return std::nullopt;
}

// A root that is no mount point (a chroot's folder) cannot be made private, and a bind onto it
// would not become this process's root. Binding the root onto a mount point made private first
// and moving into that copy makes it one, without any mount showing outside.
std::optional<std::string> make_root_a_mount_point() {
  const auto point = visible_mount_point();
  if (!point) return "the root is no mount point and no other mount point is visible";
  if (::mount(nullptr, point->c_str(), nullptr, MS_PRIVATE, nullptr) != 0 ||
      ::mount("/", point->c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0 ||
      ::chdir(point->c_str()) != 0 || ::chroot(".") != 0 || ::chdir("/") != 0)
    return failed(fmt::format("bind the root onto {}", *point));
  return std::nullopt;
}

}  // namespace

std::optional<std::string> enter_private_network() {
  if (::unshare(CLONE_NEWNS | CLONE_NEWNET) != 0)
    return failed("private mount and network namespaces refused (unshare)");
  // Without this a bind mount made here could show through shared mounts outside.
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    if (errno != EINVAL) return failed("make the mounts private");
    if (auto refused = make_root_a_mount_point()) return refused;
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
      return failed("make the mounts private");
  }
  return bring_loopback_up();
}

void overlay_file(const std::filesystem::path& target, std::string_view content) {
  // A machine without the file (a bare root without /etc/hosts) gets an empty one to cover.
  if (!std::filesystem::exists(target)) {
    const int created = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (created < 0 && errno != EEXIST) throw std::runtime_error(failed("overlay: create target"));
    if (created >= 0) ::close(created);
  }
  // The bind mount keeps the file alive after its name is gone, so nothing is left behind.
  std::string source = (std::filesystem::temp_directory_path() / "halcyra-overlay.XXXXXX").string();
  const int fd = ::mkstemp(source.data());
  if (fd < 0) throw std::runtime_error(failed("overlay: mkstemp"));
  const bool written =
      ::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
  ::fchmod(fd, 0644);
  ::close(fd);
  auto bind = [&] {
    return ::mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) == 0;
  };
  bool mounted = written && bind();
  // An overlay made earlier in this process shows a file without a name, which nothing can
  // be mounted on: take it away first.
  if (written && !mounted && errno == ENOENT && ::umount2(target.c_str(), MNT_DETACH) == 0)
    mounted = bind();
  const std::string error = failed(fmt::format("overlay {}", target.string()));
  ::unlink(source.c_str());
  if (!mounted) throw std::runtime_error(error);
}

SilentNameServer::SilentNameServer() {
  fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(53);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    const std::string error = failed("silent name server: bind 127.0.0.1:53");
    if (fd_ >= 0) ::close(fd_);
    throw std::runtime_error(error);
  }
}

SilentNameServer::~SilentNameServer() {
  ::close(fd_);
}

bool SilentNameServer::wait_for_query(int timeout_ms) {
  pollfd waiting{fd_, POLLIN, 0};
  return ::poll(&waiting, 1, timeout_ms) == 1;
}

}  // namespace halcyra::test_support
