// Starting the program while another instance runs, under a private session bus.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/single_instance.h"
#include "player/mpris_protocol.h"
#include "support/dbus_session.h"
#include "support/hls_media.h"
#include "support/mpris_instance.h"
#include "support/process.h"
#include "support/wait.h"

namespace halcyra {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::describe;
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

// The window application, started in the background with its own state folder.
class Background {
 public:
  explicit Background(std::vector<std::string> env) {
    running_ = std::thread([this, env = std::move(env)] {
      result_ = test_support::run_process({HALCYRA_BINARY}, env, 30s, [&](pid_t p) { pid_ = p; });
    });
  }
  ~Background() { stop(); }
  pid_t pid() const { return pid_; }
  // Ends it (if it still runs) and returns how it ended.
  const test_support::ProcessResult& stop() {
    if (running_.joinable()) {
      if (pid_ > 0) ::kill(pid_, SIGTERM);
      running_.join();
    }
    return result_;
  }

 private:
  std::atomic<pid_t> pid_ = -1;
  test_support::ProcessResult result_;
  std::thread running_;
};

// An instance that is ending holds the name for a while and answers no Raise: a launch then
// waits for the name and runs, where it used to give up and show nothing.
TEST(SingleStart, ALaunchBesideAnInstanceThatIsEndingRunsOnceItHasGone) {
  test_support::DbusSession bus;
  test_support::RunningInstance ending(1s);
  ASSERT_TRUE(ending.ready());
  Background launch({"ALL_PROXY=http://127.0.0.1:9"});
  ASSERT_TRUE(bus.wait_for_name(std::string(platform::INSTANCE_NAME), 10s));
  ASSERT_TRUE(test_support::wait_until([&] { return launch.pid() > 0; }, 5s));
  EXPECT_TRUE(bus.wait_for_name(mpris_name(launch.pid()), 20s)) << "the launch does not run";
  const test_support::ProcessResult& run = launch.stop();
  EXPECT_EQ(run.signal, SIGTERM) << describe(run);
}

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code absent;
  for (const auto& entry : fs::directory_iterator(folder, absent))
    names.push_back(entry.path().filename().string());
  std::ranges::sort(names);
  return names;
}

// The file in `folder` that the process has open, as its descriptor table names it (a deleted
// one with " (deleted)" after its name). Descriptors it inherited, such as the test runner's
// own log, lie elsewhere.
std::optional<std::string> open_file_in(const fs::path& folder, pid_t pid) {
  std::error_code gone;
  for (const auto& fd :
       fs::directory_iterator(fs::path("/proc") / std::to_string(pid) / "fd", gone)) {
    const fs::path target = fs::read_symlink(fd.path(), gone);
    if (target.parent_path() == folder) return target.string();
  }
  return std::nullopt;
}

// Further launches (which only raise the window) write nothing to the log files, and a play
// run beside the window application adds its records to that log: the running program's
// log stays "halcyra.log", open and whole.
TEST(SingleStart, TheRunningProgramsLogSurvivesFurtherLaunchesAndAPlayRun) {
  test_support::DbusSession bus;
  test_support::TempDir state;
  const fs::path folder = state.path() / "Halcyra";
  const std::vector<std::string> env = {"ALL_PROXY=http://127.0.0.1:9",
                                        "XDG_STATE_HOME=" + state.path().string()};
  Background first(env);
  ASSERT_TRUE(test_support::wait_until([&] { return first.pid() > 0; }, 5s));
  ASSERT_TRUE(bus.wait_for_name(mpris_name(first.pid()), 20s));
  ASSERT_TRUE(test_support::wait_until(
      [&] { return !test_support::try_read_file(folder / "halcyra.log").value_or("").empty(); },
      10s));
  const std::string written = test_support::read_file(folder / "halcyra.log");

  for (int launch = 0; launch < 2; ++launch) {
    const auto raised = test_support::run_process({HALCYRA_BINARY}, env, 20s);
    EXPECT_EQ(raised.exit_status, 0) << describe(raised);
    EXPECT_NE(raised.standard_error.find("raised the running instance"), std::string::npos);
  }
  const auto played =
      test_support::run_process({HALCYRA_BINARY, "--play", "http://127.0.0.1:9/", "1"}, env, 20s);
  EXPECT_EQ(played.exit_status, 0) << describe(played);

  EXPECT_EQ(names_in(folder), std::vector<std::string>{"halcyra.log"});
  EXPECT_EQ(open_file_in(folder, first.pid()), (folder / "halcyra.log").string());
  const std::string log = test_support::read_file(folder / "halcyra.log");
  EXPECT_TRUE(log.starts_with(written)) << log;
  EXPECT_EQ(log.find("raised the running instance"), std::string::npos) << log;
  EXPECT_NE(log.find("stream http://127.0.0.1:9/ failed"), std::string::npos) << log;
  first.stop();
}

TEST(SingleStart, WithoutASessionBusTheWindowApplicationRunsAlone) {
  const auto alone = test_support::run_process(
      {HALCYRA_BINARY},
      {"DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent", "ALL_PROXY=http://127.0.0.1:9"}, 3s);
  EXPECT_EQ(alone.exit_status, -1) << alone.standard_error;  // still running at its time-out
}

}  // namespace
}  // namespace halcyra
