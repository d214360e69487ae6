#include "platform/single_instance.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <cstdio>
#include <string>

#include "support/mpris_instance.h"
#include "support/scoped_env.h"

namespace halcyra::platform {
namespace {

// A dbus-daemon of the test's own, stopped with the object.
class PrivateSessionBus {
 public:
  PrivateSessionBus() {
    int out[2];
    if (::pipe(out) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], STDOUT_FILENO);
      ::close(out[0]);
      ::execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--print-address=1", nullptr);
      ::_exit(127);
    }
    ::close(out[1]);
    FILE* in = ::fdopen(out[0], "r");
    char line[512] = {};
    if (in && std::fgets(line, sizeof line, in)) address_ = line;
    if (in) std::fclose(in);
    while (!address_.empty() && address_.back() == '\n') address_.pop_back();
  }
  ~PrivateSessionBus() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& address() const { return address_; }

 private:
  pid_t pid_ = -1;
  std::string address_;
};

TEST(SingleInstanceTest, ASecondStartRaisesTheRunningInstance) {
  PrivateSessionBus bus;
  ASSERT_FALSE(bus.address().empty()) << "dbus-daemon did not start";
  test_support::ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", bus.address());
  test_support::RunningInstance first;
  ASSERT_TRUE(first.ready());

  int argc = 1;
  char name[] = "second";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  EXPECT_TRUE(raise_running_instance());
  EXPECT_TRUE(first.raised_within(std::chrono::seconds(5)));

  first.stop();
  // With the first instance gone there is nobody to raise.
  EXPECT_FALSE(raise_running_instance());
}

}  // namespace
}  // namespace halcyra::platform
