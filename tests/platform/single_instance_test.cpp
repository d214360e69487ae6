#include "platform/single_instance.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "support/dbus_session.h"
#include "support/mpris_instance.h"
#include "support/scoped_env.h"

namespace halcyra::platform {
namespace {

TEST(SingleInstanceTest, ASecondStartFindsTheNameTakenAndRaisesItsOwner) {
  test_support::DbusSession bus;
  test_support::RunningInstance first;
  ASSERT_TRUE(first.ready());

  int argc = 1;
  char name[] = "second";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  EXPECT_EQ(claim_instance_name(), InstanceClaim::Taken);
  EXPECT_TRUE(raise_instance_owner());
  EXPECT_TRUE(first.raised_within(std::chrono::seconds(5)));
}

TEST(SingleInstanceTest, ThereIsNobodyToRaiseWhenNoOwnerRuns) {
  test_support::DbusSession bus;
  int argc = 1;
  char name[] = "alone";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  EXPECT_FALSE(raise_instance_owner(std::chrono::milliseconds(200)));
}

// Launches racing for the name: each child claims it at once and reports what it got.
TEST(SingleInstanceTest, OfLaunchesClaimingTogetherExactlyOneOwnsTheName) {
  test_support::DbusSession bus;
  constexpr int LAUNCHES = 6;
  // Closing `go` starts every launch at once; closing `hold` lets them end.
  int go[2], hold[2], results[2];
  ASSERT_EQ(::pipe(go), 0);
  ASSERT_EQ(::pipe(hold), 0);
  ASSERT_EQ(::pipe(results), 0);
  std::vector<pid_t> children;
  for (int i = 0; i < LAUNCHES; ++i) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(go[1]);
      ::close(hold[1]);
      ::close(results[0]);
      int argc = 1;
      char name[] = "launch";
      char* argv[] = {name, nullptr};
      QCoreApplication app(argc, argv);
      char byte = 0;
      [[maybe_unused]] auto started = ::read(go[0], &byte, 1);
      const char claim = claim_instance_name() == InstanceClaim::Owned ? 'O' : 'T';
      [[maybe_unused]] auto written = ::write(results[1], &claim, 1);
      // The owner keeps the name until every answer is in.
      [[maybe_unused]] auto released = ::read(hold[0], &byte, 1);
      ::_exit(0);
    }
    children.push_back(pid);
  }
  ::close(go[0]);
  ::close(hold[0]);
  ::close(results[1]);
  ::close(go[1]);
  std::string answers;
  char answer = 0;
  while (answers.size() < LAUNCHES && ::read(results[0], &answer, 1) == 1) answers += answer;
  ::close(hold[1]);
  ::close(results[0]);
  for (pid_t pid : children) ::waitpid(pid, nullptr, 0);
  EXPECT_EQ(std::count(answers.begin(), answers.end(), 'O'), 1) << answers;
  EXPECT_EQ(std::count(answers.begin(), answers.end(), 'T'), LAUNCHES - 1) << answers;
}

TEST(SingleInstanceTest, WithoutASessionBusTheProgramRunsAlone) {
  test_support::ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
  int argc = 1;
  char name[] = "alone";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  EXPECT_EQ(claim_instance_name(), InstanceClaim::NoBus);
}

}  // namespace
}  // namespace halcyra::platform
