#include "platform/single_instance.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QTimer>
#include <cstdio>
#include <string>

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

// Answers Raise on the MPRIS path and reports each call through `raised`.
class RaiseTarget : public QDBusVirtualObject {
 public:
  explicit RaiseTarget(int report) : report_(report) {}
  QString introspect(const QString&) const override { return {}; }
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.member() != "Raise") return false;
    connection.send(message.createReply());
    [[maybe_unused]] auto written = ::write(report_, "R", 1);
    return true;
  }

 private:
  int report_;
};

// The running instance: a child process that owns an MPRIS instance name on the bus, tells
// through `ready` when it does, and writes "R" to `raised` for each Raise.
pid_t start_running_instance(int ready, int raised) {
  pid_t pid = ::fork();
  if (pid != 0) return pid;
  int argc = 1;
  char name[] = "first";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  QDBusConnection bus = QDBusConnection::sessionBus();
  RaiseTarget target(raised);
  bool ok = bus.registerVirtualObject("/org/mpris/MediaPlayer2", &target) &&
            bus.registerService(QString::fromUtf8(MPRIS_INSTANCE_PREFIX.data()) +
                                QString::number(::getpid()));
  [[maybe_unused]] auto written = ::write(ready, ok ? "1" : "0", 1);
  QTimer::singleShot(20000, &app, &QCoreApplication::quit);
  app.exec();
  ::_exit(0);
}

TEST(SingleInstanceTest, ASecondStartRaisesTheRunningInstance) {
  PrivateSessionBus bus;
  ASSERT_FALSE(bus.address().empty()) << "dbus-daemon did not start";
  test_support::ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", bus.address());
  int ready[2], raised[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(raised), 0);
  pid_t first = start_running_instance(ready[1], raised[1]);
  char state = 0;
  ASSERT_EQ(::read(ready[0], &state, 1), 1);
  ASSERT_EQ(state, '1');

  int argc = 1;
  char name[] = "second";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  EXPECT_TRUE(raise_running_instance());
  char seen = 0;
  EXPECT_EQ(::read(raised[0], &seen, 1), 1);
  EXPECT_EQ(seen, 'R');

  ::kill(first, SIGTERM);
  ::waitpid(first, nullptr, 0);
  // With the first instance gone there is nobody to raise.
  EXPECT_FALSE(raise_running_instance());
}

}  // namespace
}  // namespace halcyra::platform
