#include "support/private_network.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/hls_media.h"

namespace halcyra::test_support {
namespace {

namespace fs = std::filesystem;

std::string mount_table() {
  return try_read_file("/proc/self/mountinfo").value_or("");
}

// In a child: a root folder that is no mount point (as a chroot's is), holding the machine's
// top folders bound in, entered with chroot; then what a test that needs the network does.
// The child's own mounts are private first, by the same call, so that none shows outside
// also where the suite itself runs in a chroot.
int enter_from_a_chroot(const fs::path& root) {
  if (enter_private_network()) return 10;
  for (const char* top : {"bin", "etc", "lib", "lib64", "usr", "proc", "dev", "tmp"}) {
    const fs::path from = fs::path("/") / top;
    if (fs::is_symlink(from)) {
      fs::create_directory_symlink(fs::read_symlink(from), root / top);
    } else if (fs::is_directory(from)) {
      fs::create_directory(root / top);
      if (::mount(from.c_str(), (root / top).c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0)
        return 11;
    }
  }
  if (::chroot(root.c_str()) != 0 || ::chdir("/") != 0) return 12;
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0) return 13;  // a mount
  if (enter_private_network()) return 14;
  overlay_file("/etc/hosts", "127.0.0.1 station.test\n");
  return read_file("/etc/hosts") == "127.0.0.1 station.test\n" ? 0 : 15;
}

TEST(PrivateNetwork, ARootThatIsNoMountPointIsMadeOneAndNothingShowsOutside) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make namespaces";
  TempDir dir;
  const std::string hosts = read_file("/etc/hosts");
  const std::string mounts = mount_table();
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(enter_from_a_chroot(dir.path()));
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the step that failed (see enter_from_a_chroot)";
  EXPECT_EQ(read_file("/etc/hosts"), hosts);
  EXPECT_EQ(mount_table(), mounts);
}

}  // namespace
}  // namespace halcyra::test_support
