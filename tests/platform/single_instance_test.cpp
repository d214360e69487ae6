#include "platform/single_instance.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "support/dbus_session.h"
#include "support/mpris_instance.h"
#include "support/scoped_env.h"

namespace halcyra::platform {
namespace {

using namespace std::chrono_literals;

// The Qt application every call needs.
class LaunchTest : public ::testing::Test {
 protected:
  int argc = 1;
  char name[7] = "launch";
  char* argv[2] = {name, nullptr};
  test_support::DbusSession bus;
  std::optional<QCoreApplication> app;
};

TEST_F(LaunchTest, ALaunchFindsTheNameTakenAndRaisesItsOwner) {
  test_support::RunningInstance first;
  ASSERT_TRUE(first.ready());
  app.emplace(argc, argv);
  EXPECT_EQ(claim_instance_name(), InstanceClaim::Taken);
  EXPECT_EQ(claim_or_raise(), Launch::Raised);
  EXPECT_TRUE(first.raised_within(5s));
}

TEST_F(LaunchTest, WithNobodyElseTheLaunchOwnsTheName) {
  app.emplace(argc, argv);
  EXPECT_EQ(claim_or_raise(200ms), Launch::Run);
  EXPECT_EQ(claim_instance_name(), InstanceClaim::Owned);
}

// An owner that is ending answers no Raise: the launch waits for the name and runs.
TEST_F(LaunchTest, ALaunchBesideAnOwnerThatIsEndingRunsOnceTheNameIsFree) {
  test_support::RunningInstance ending(1s);
  ASSERT_TRUE(ending.ready());
  app.emplace(argc, argv);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(claim_or_raise(), Launch::Run);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 500ms) << "ran beside the owner";
  EXPECT_FALSE(ending.raised_within(0ms));
}

// One that neither answers nor lets go within the wait: the launch gives up.
TEST_F(LaunchTest, AnOwnerThatNeverAnswersNorEndsLeavesTheLaunchUnanswered) {
  test_support::RunningInstance stuck(20s);
  ASSERT_TRUE(stuck.ready());
  app.emplace(argc, argv);
  EXPECT_EQ(claim_or_raise(1s), Launch::Unanswered);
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
