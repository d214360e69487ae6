/*
 * Runs a real Icecast server with ffmpeg sources for tests. The constructor writes a config into a
 * temporary folder, starts icecast2 on a free loopback port under a watching shell, starts one
 * ffmpeg feeder per mount, and waits until each mount answers 200, setting its first title where
 * one is given. stop ends the feeders before the server, both after a failed start and in the
 * destructor. Every HTTP check, admin title updates included, goes through local_get_status, a
 * minimal HTTP/1.0 client that returns only the status code.
 */
#include "support/icecast.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace halcyra::test_support {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr std::string_view SOURCE_PASSWORD = "halcyra-source";
// A user:password pair sent as Basic authorization on admin requests; it must match the admin user
// and password written into the config.
constexpr std::string_view ADMIN_CREDENTIALS = "admin:halcyra-admin";

// Binds port 0 so the kernel picks a free port, then closes the socket and returns its number.
std::uint16_t free_port() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    close(fd);
    throw std::runtime_error("no free port");
  }
  close(fd);
  return ntohs(address.sin_port);
}

// Runs `script` with the shell in a child that dies with this process; output to `log`.
pid_t spawn(const std::string& script, const fs::path& log) {
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // The child gets SIGTERM when the thread that forked it ends, so children do not outlive the
    // tests.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // Opened for appending, so several children share one log without overwriting each other.
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    const int in = open("/dev/null", O_RDONLY);
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    execl("/bin/sh", "sh", "-c", script.c_str(), static_cast<char*>(nullptr));
    // Reached only when the shell cannot be executed; 127 is the shell's own code for a command
    // that cannot run.
    _exit(127);
  }
  return pid;
}

// SIGTERM first, then up to 150 polls of 20 ms (3 s) before SIGKILL and a blocking reap; pid
// becomes -1, so later calls do nothing.
void end_process(pid_t& pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  for (int i = 0; i < 150; ++i) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) {
      pid = -1;
      return;
    }
    std::this_thread::sleep_for(20ms);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  pid = -1;
}

// Also reaps the child when it has exited; WNOHANG keeps the check from blocking.
bool exited(pid_t pid) {
  return waitpid(pid, nullptr, WNOHANG) == pid;
}

// Keeps unreserved characters and '/', so "/a b" becomes "/a%20b".
std::string percent_encode(std::string_view text) {
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~' || c == '/')
      out += static_cast<char>(c);
    else
      out += fmt::format("%{:02X}", c);
  }
  return out;
}

std::string base64(std::string_view text) {
  // Room for 4 characters per 3 input bytes plus the NUL that EVP_EncodeBlock writes; 5 bytes need
  // 8 + 1. The resize to the returned length drops the NUL.
  std::string out(4 * ((text.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(text.data()),
                                static_cast<int>(text.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

std::string tail_of(const fs::path& log) {
  std::ifstream in(log);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Only the last 2000 characters go into error messages.
  return text.size() > 2000 ? text.substr(text.size() - 2000) : text;
}

}  // namespace

// Returns 0 when connecting or sending fails, when no line arrives before the time-out, or when
// the first line is not an HTTP status line; only the first line is awaited.
int local_get_status(std::uint16_t port, std::string_view target, std::string_view credentials,
                     int timeout_ms) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return 0;
  }
  std::string request = fmt::format("GET {} HTTP/1.0\r\nHost: 127.0.0.1\r\n", target);
  if (!credentials.empty())
    request += fmt::format("Authorization: Basic {}\r\n", base64(credentials));
  request += "\r\n";
  if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) != ssize_t(request.size())) {
    close(fd);
    return 0;
  }
  std::string answer;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (answer.find("\r\n") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    // Polls in 50 ms steps so the deadline is checked between them.
    if (poll(&p, 1, 50) <= 0) continue;
    char buffer[512];
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    answer.append(buffer, std::size_t(n));
  }
  close(fd);
  int status = 0;
  // %*s skips the version, so "HTTP/1.0 200 OK" gives 200.
  if (std::sscanf(answer.c_str(), "HTTP/%*s %d", &status) != 1) return 0;
  return status;
}

// -re reads the generated tone at real-time speed, so the feeder behaves like a live source; the
// remaining fields are left empty or unset.
IcecastMount IcecastMount::tone(std::string name, std::string content_type,
                                std::string_view output_args) {
  return {std::move(name),
          std::move(content_type),
          "-re -f lavfi -i sine=frequency=440:sample_rate=44100 -ac 2",
          std::string(output_args),
          "",
          std::nullopt,
          ""};
}

// -stream_loop -1 repeats the file without end and -c copy passes its encoded frames through
// unchanged; the path is single-quoted for the shell.
IcecastMount IcecastMount::looped_file(std::string name, std::string content_type,
                                       const fs::path& file, std::string_view input_format,
                                       std::string_view output_format) {
  return {std::move(name),
          std::move(content_type),
          fmt::format("-re -stream_loop -1 -f {} -i '{}'", input_format, file.string()),
          fmt::format("-c copy -f {}", output_format),
          "",
          std::nullopt,
          ""};
}

// The destructor does not run when a constructor throws, so children already started are ended
// here before the exception goes on.
Icecast::Icecast(std::vector<IcecastMount> mounts) : mounts_(std::move(mounts)) {
  try {
    start();
  } catch (...) {
    stop();
    throw;
  }
}

Icecast::~Icecast() {
  stop();
}

void Icecast::stop() {
  for (pid_t& feeder : feeders_) end_process(feeder);
  end_process(server_);
}

void Icecast::start() {
  // The folder and config are readable by others because icecast may run as "nobody" when tests
  // run as root; the log folder is writable by all for the same reason.
  fs::permissions(dir_.path(), fs::perms::owner_all | fs::perms::group_read |
                                   fs::perms::group_exec | fs::perms::others_read |
                                   fs::perms::others_exec);
  fs::create_directory(dir_.path() / "log");
  fs::permissions(dir_.path() / "log", fs::perms::all);
  start_server();
  // Feeders start after the server, since their source URL needs port_.
  for (const auto& mount : mounts_) start_feeder(mount);
  // One 20 s deadline covers every mount; each leaves the list once on air, and its first title is
  // set at that moment.
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  std::vector<const IcecastMount*> waiting;
  for (const auto& mount : mounts_) waiting.push_back(&mount);
  while (!waiting.empty()) {
    std::erase_if(waiting, [&](const IcecastMount* mount) {
      if (!on_air(mount->name)) return false;
      if (!mount->first_title.empty()) set_title(mount->name, mount->first_title);
      return true;
    });
    if (waiting.empty()) break;
    if (std::chrono::steady_clock::now() > deadline)
      throw std::runtime_error(fmt::format("mount {} did not go on air: {}", waiting[0]->name,
                                           tail_of(dir_.path() / "feeders.log")));
    std::this_thread::sleep_for(20ms);
  }
}

std::string Icecast::url(std::string_view mount) const {
  return fmt::format("http://127.0.0.1:{}{}", port_, mount);
}

void Icecast::set_title(std::string_view mount, std::string_view title) {
  const std::string target =
      fmt::format("/admin/metadata?mount={}&mode=updinfo&charset=UTF-8&song={}",
                  percent_encode(mount), percent_encode(title));
  if (const int status = local_get_status(port_, target, ADMIN_CREDENTIALS); status != 200)
    throw std::runtime_error(fmt::format("setting the title of {} gave {}", mount, status));
}

void Icecast::start_server() {
  // The queue is 512 KiB, or twice the largest burst size when that is more; a 400000-byte burst
  // gives 800000.
  std::size_t queue = 512 * 1024;
  std::string mount_config;
  for (const auto& mount : mounts_) {
    mount_config += fmt::format("  <mount type=\"normal\"><mount-name>{}</mount-name>", mount.name);
    if (!mount.charset.empty()) mount_config += fmt::format("<charset>{}</charset>", mount.charset);
    if (mount.burst_size) {
      mount_config += fmt::format("<burst-size>{}</burst-size>", *mount.burst_size);
      queue = std::max(queue, 2 * *mount.burst_size);
    }
    mount_config += "</mount>\n";
  }
  // Icecast refuses to run as root; it drops to "nobody" itself.
  const std::string owner =
      geteuid() == 0 ? "<changeowner><user>nobody</user><group>nogroup</group></changeowner>" : "";
  const fs::path config = dir_.path() / "icecast.xml";
  const fs::path log = dir_.path() / "log" / "server.log";
  // Up to five tries, each with a new port, because a port found free may be taken before icecast
  // binds it.
  for (int attempt = 0; attempt < 5; ++attempt) {
    port_ = free_port();
    std::ofstream(config) << fmt::format(
        R"(<icecast>
  <limits><clients>100</clients><sources>20</sources><queue-size>{queue}</queue-size>
    <source-timeout>10</source-timeout><burst-on-connect>1</burst-on-connect></limits>
  <authentication><source-password>{source}</source-password>
    <admin-user>admin</admin-user><admin-password>halcyra-admin</admin-password></authentication>
  <hostname>127.0.0.1</hostname>
  <listen-socket><port>{port}</port><bind-address>127.0.0.1</bind-address></listen-socket>
{mounts}  <fileserve>0</fileserve>
  <paths><basedir>{dir}</basedir><logdir>{dir}/log</logdir><pidfile>{dir}/log/icecast.pid</pidfile>
    <webroot>/usr/share/icecast2/web</webroot><adminroot>/usr/share/icecast2/admin</adminroot></paths>
  <logging><accesslog>access.log</accesslog><errorlog>error.log</errorlog><loglevel>3</loglevel></logging>
  <security><chroot>0</chroot>{owner}</security>
</icecast>
)",
        fmt::arg("queue", queue), fmt::arg("source", SOURCE_PASSWORD), fmt::arg("port", port_),
        fmt::arg("mounts", mount_config), fmt::arg("dir", dir_.path().string()),
        fmt::arg("owner", owner));
    fs::permissions(config, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                fs::perms::others_read);
    // Icecast's change of owner clears the parent-death signal, so a shell watches this
    // process for it and ends the server when the tests end in any way.
    server_ = spawn(
        fmt::format(
            "icecast2 -c '{}' & server=$!; trap 'kill $server; wait $server; exit' TERM; "
            "while kill -0 {} 2>/dev/null && kill -0 $server 2>/dev/null; do sleep 0.2; done; "
            "kill $server 2>/dev/null; wait $server",
            config.string(), getpid()),
        log);
    // Ready once status-json.xsl gives any HTTP status; an exited shell or 10 s without an answer
    // ends this try.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
      if (exited(server_)) break;
      if (local_get_status(port_, "/status-json.xsl", {}, 500) != 0) return;
      std::this_thread::sleep_for(50ms);
    }
    end_process(server_);
  }
  throw std::runtime_error("icecast2 did not start: " + tail_of(log) +
                           tail_of(dir_.path() / "log" / "error.log"));
}

void Icecast::start_feeder(const IcecastMount& mount) {
  // exec lets ffmpeg replace the shell, so end_process signals ffmpeg itself; -flush_packets 1
  // writes each packet at once, and the URL holds the source password and port_.
  feeders_.push_back(spawn(fmt::format("exec ffmpeg -nostdin -hide_banner -loglevel error {} {} "
                                       "-flush_packets 1 -content_type '{}' "
                                       "'icecast://source:{}@127.0.0.1:{}{}'",
                                       mount.input_args, mount.output_args, mount.content_type,
                                       SOURCE_PASSWORD, port_, mount.name),
                           dir_.path() / "feeders.log"));
}

// The mount answers 200 once its source is connected and on air.
bool Icecast::on_air(std::string_view mount) const {
  return local_get_status(port_, mount, {}, 500) == 200;
}

}  // namespace halcyra::test_support
