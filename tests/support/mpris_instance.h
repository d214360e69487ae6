#pragma once
// A stand-in for a running instance of the program: a child process that owns the
// program's instance name and an MPRIS instance name on the session bus and answers Raise,
// or, as an instance that is ending, answers nothing and lets go of both names after a while.
// Header only; link halcyra_platform.
//
//   RunningInstance first;             // under a private session bus
//   ASSERT_TRUE(first.ready());
//   ... EXPECT_TRUE(first.raised_within(5s));
//   RunningInstance ending(1s);        // gone a second after it got its names

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QTimer>
#include <chrono>
#include <optional>
#include <thread>

#include "platform/single_instance.h"
#include "player/mpris_protocol.h"

namespace halcyra::test_support {

class RunningInstance {
 public:
  explicit RunningInstance(std::optional<std::chrono::milliseconds> ending_after = std::nullopt) {
    int ready[2], raised[2];
    if (::pipe(ready) != 0 || ::pipe(raised) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      serve(ready[1], raised[1], ending_after);
    }
    ::close(ready[1]);
    ::close(raised[1]);
    char state = 0;
    ready_ = ::read(ready[0], &state, 1) == 1 && state == '1';
    ::close(ready[0]);
    raised_ = raised[0];
  }
  ~RunningInstance() { stop(); }
  RunningInstance(const RunningInstance&) = delete;
  RunningInstance& operator=(const RunningInstance&) = delete;

  // Owns its name on the bus.
  bool ready() const { return ready_; }
  // True when a Raise arrives within `wait`.
  bool raised_within(std::chrono::milliseconds wait) {
    pollfd fd{raised_, POLLIN, 0};
    if (::poll(&fd, 1, static_cast<int>(wait.count())) != 1) return false;
    char seen = 0;
    return ::read(raised_, &seen, 1) == 1 && seen == 'R';
  }
  void stop() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
    if (raised_ >= 0) ::close(raised_);
    raised_ = -1;
  }

 private:
  // Answers Raise on the MPRIS path and writes "R" to `report` for each call.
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

  [[noreturn]] static void serve(int ready, int raised,
                                 std::optional<std::chrono::milliseconds> ending_after) {
    int argc = 1;
    char name[] = "running-instance";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    QDBusConnection bus = player::connect_session_bus(QStringLiteral("running-instance"));
    RaiseTarget target(raised);
    bool ok = platform::claim_instance_name() == platform::InstanceClaim::Owned &&
              bus.registerVirtualObject(player::MPRIS_OBJECT_PATH, &target) &&
              bus.registerService(player::mpris_service_name(player::mpris_instance(::getpid())));
    [[maybe_unused]] auto written = ::write(ready, ok ? "1" : "0", 1);
    if (ending_after) {
      // No event loop: nothing is answered until the process ends.
      std::this_thread::sleep_for(*ending_after);
      ::_exit(0);
    }
    QTimer::singleShot(20000, &app, &QCoreApplication::quit);
    app.exec();
    ::_exit(0);
  }

  pid_t pid_ = -1;
  int raised_ = -1;
  bool ready_ = false;
};

}  // namespace halcyra::test_support
