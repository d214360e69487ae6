#pragma once
// Private mount and network namespaces for a test that must reach real host names: the
// process gets a network of its own with only the loopback interface, and may show files of
// its own in place of system files (a hosts file, a CA bundle), seen by nothing outside.
// Needs the rights to create namespaces (root, as in CI).
//
//   if (auto refused = enter_private_network()) GTEST_SKIP() << *refused;
//   overlay_file("/etc/hosts", "127.0.0.1 example.org\n");
//
// Enter them before starting any thread or child: only threads and children started
// afterwards share them. Pathname unix sockets made outside (the audio server's) still work;
// abstract ones and every TCP address outside do not.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace halcyra::test_support {

// Moves this process into new mount and network namespaces, with its mounts private and
// the loopback interface up; the reason when the system refuses, none on success. A root that
// is no mount point (a chroot) is made one inside the new namespace.
std::optional<std::string> enter_private_network();

// Shows `content` at `target` in place of its own content, to this process and its children
// only, until they end; a missing `target` is created empty first. Throws std::runtime_error
// on failure.
void overlay_file(const std::filesystem::path& target, std::string_view content);

// A name server on 127.0.0.1:53 that takes every query and never answers; inside a private
// network, with /etc/resolv.conf naming it, every name lookup hangs.
class SilentNameServer {
 public:
  SilentNameServer();  // throws std::runtime_error
  ~SilentNameServer();
  SilentNameServer(const SilentNameServer&) = delete;
  SilentNameServer& operator=(const SilentNameServer&) = delete;

  // Waits until a query arrives; false after `timeout_ms`.
  bool wait_for_query(int timeout_ms);

 private:
  int fd_ = -1;
};

}  // namespace halcyra::test_support
