// Starting the program while another instance runs, under a private session bus.

#include <gtest/gtest.h>
#include <signal.h>

#include <array>
#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/single_instance.h"
#include "player/mpris_protocol.h"
#include "support/dbus_session.h"
#include "support/mpris_instance.h"
#include "support/process.h"

namespace halcyra {
namespace {

using namespace std::chrono_literals;
using test_support::RunningInstance;

test_support::ProcessResult start(std::vector<std::string> args) {
  args.insert(args.begin(), HALCYRA_BINARY);
  return test_support::run_process(args, {}, 20s);
}

TEST(SingleStart, ASecondStartRaisesTheRunningInstanceAndExits) {
  test_support::DbusSession bus;
  RunningInstance first;
  ASSERT_TRUE(first.ready());
  EXPECT_EQ(start({}).exit_status, 0);
  EXPECT_TRUE(first.raised_within(5s));
}

TEST(SingleStart, APlayRunNeverRaisesTheRunningInstance) {
  test_support::DbusSession bus;
  RunningInstance first;
  ASSERT_TRUE(first.ready());
  // Nothing listens there: the run ends soon, whatever it reports.
  start({"--play", "http://127.0.0.1:9/", "1"});
  EXPECT_FALSE(first.raised_within(200ms));
}

std::string mpris_name(pid_t pid) {
  return player::mpris_service_name(player::mpris_instance(pid)).toStdString();
}

TEST(SingleStart, WithNobodyToRaiseTheWindowApplicationRunsAndASecondStartRaisesIt) {
  test_support::DbusSession bus;
  // Station streams and lookups are refused at once.
  const std::vector<std::string> env = {"ALL_PROXY=http://127.0.0.1:9"};
  test_support::ProcessResult first;
  std::atomic<pid_t> first_pid = -1;
  std::thread running([&] {
    first =
        test_support::run_process({HALCYRA_BINARY}, env, 30s, [&](pid_t pid) { first_pid = pid; });
  });
  ASSERT_TRUE(bus.wait_for_name(std::string(platform::INSTANCE_NAME), 20s));
  ASSERT_TRUE(bus.wait_for_name(mpris_name(first_pid), 20s));
  const test_support::ProcessResult second = test_support::run_process({HALCYRA_BINARY}, env, 20s);
  ::kill(first_pid, SIGTERM);
  running.join();
  EXPECT_EQ(second.exit_status, 0);
  EXPECT_NE(second.standard_error.find("raised the running instance"), std::string::npos)
      << second.standard_error;
  EXPECT_EQ(first.signal, SIGTERM) << "the first ended before it was stopped";
  EXPECT_EQ(first.standard_error.find("raised the running instance"), std::string::npos);
}

TEST(SingleStart, TwoLaunchesFiftyMillisecondsApartLeaveOneProgram) {
  test_support::DbusSession bus;
  const std::vector<std::string> env = {"ALL_PROXY=http://127.0.0.1:9"};
  std::array<test_support::ProcessResult, 2> runs;
  std::array<std::atomic<pid_t>, 2> pids{-1, -1};
  std::array<std::thread, 2> launches;
  for (std::size_t i = 0; i < 2; ++i) {
    if (i == 1) std::this_thread::sleep_for(50ms);  // the launches' spacing, not a wait
    launches[i] = std::thread([&, i] {
      runs[i] = test_support::run_process({HALCYRA_BINARY}, env, 30s,
                                          [&, i](pid_t pid) { pids[i] = pid; });
    });
  }
  ASSERT_TRUE(bus.wait_for_name(std::string(platform::INSTANCE_NAME), 20s));
  // The one that lost the name ends by itself; then the other is stopped.
  const auto deadline = std::chrono::steady_clock::now() + 25s;
  std::optional<std::size_t> ended;
  while (!ended && std::chrono::steady_clock::now() < deadline) {
    for (std::size_t i = 0; i < 2; ++i)
      if (pids[i] > 0 && ::kill(pids[i], 0) != 0) ended = i;
    if (!ended) std::this_thread::sleep_for(20ms);
  }
  ASSERT_TRUE(ended) << "both launches still run";
  const std::size_t other = 1 - *ended;
  ::kill(pids[other], SIGTERM);
  for (auto& launch : launches) launch.join();
  EXPECT_EQ(runs[*ended].exit_status, 0) << runs[*ended].standard_error;
  EXPECT_EQ(runs[other].signal, SIGTERM) << "the owner ended before it was stopped";
}

TEST(SingleStart, WithoutASessionBusTheWindowApplicationRunsAlone) {
  const auto alone = test_support::run_process(
      {HALCYRA_BINARY},
      {"DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent", "ALL_PROXY=http://127.0.0.1:9"}, 3s);
  EXPECT_EQ(alone.exit_status, -1) << alone.standard_error;  // still running at its time-out
}

}  // namespace
}  // namespace halcyra
