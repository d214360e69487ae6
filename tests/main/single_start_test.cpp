// Starting the program while another instance runs, under a private session bus.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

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

TEST(SingleStart, WithNobodyToRaiseTheWindowApplicationRunsAndASecondStartRaisesIt) {
  test_support::DbusSession bus;
  // Station streams and lookups are refused at once.
  const std::vector<std::string> env = {"ALL_PROXY=http://127.0.0.1:9"};
  test_support::ProcessResult first;
  std::thread running([&] { first = test_support::run_process({HALCYRA_BINARY}, env, 8s); });
  std::this_thread::sleep_for(3s);
  const test_support::ProcessResult second = test_support::run_process({HALCYRA_BINARY}, env, 20s);
  running.join();
  EXPECT_EQ(second.exit_status, 0);
  EXPECT_NE(second.standard_error.find("raised the running instance"), std::string::npos);
  EXPECT_EQ(first.exit_status, -1);  // still running at its time-out
  EXPECT_EQ(first.standard_error.find("raised the running instance"), std::string::npos);
}

TEST(SingleStart, WithoutASessionBusTheWindowApplicationRunsAlone) {
  const auto alone = test_support::run_process(
      {HALCYRA_BINARY},
      {"DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent", "ALL_PROXY=http://127.0.0.1:9"}, 3s);
  EXPECT_EQ(alone.exit_status, -1) << alone.standard_error;  // still running at its time-out
}

}  // namespace
}  // namespace halcyra
