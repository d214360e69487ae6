/*
 * Tests logging in three ways: how format_record lays out a line, how Filter::parse turns a spec
 * into a level for each target, and how the real startup behaves when the probe program
 * (LOGGING_PROBE) is run under "env -i" with a chosen environment. Through the probe it checks
 * which folder holds the log, how a previous log is moved aside, how a concurrent run shares the
 * log, how colour is applied, and what happens when the folder cannot be used. Each LogProbe test
 * works in a folder named from the process id and the test's name, removed at teardown.
 */
#include <fcntl.h>
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "logging/filter.h"
#include "logging/record.h"
#include "support/wait.h"

namespace halcyra::logging {
namespace {

namespace fs = std::filesystem;
using spdlog::level::level_enum;
using test_support::wait_until;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using namespace std::chrono_literals;

TEST(LogRecord, Format) {
  using namespace std::chrono;
  // The 500 ms are dropped from the output: the expected stamps show whole seconds in UTC.
  auto noon = sys_days{2025y / 1 / 1} + 12h + 500ms;
  struct Case {
    level_enum level;
    std::string message;
    bool colour;
    std::string line;
  };
  // Level names are padded to five characters, continuation lines are indented by four spaces, and
  // colour wraps only the level name in ANSI red.
  std::vector<Case> cases = {
      {spdlog::level::info, "playing x", false,
       "[2025-01-01T12:00:00Z INFO  halcyra::audio] playing x\n"},
      {spdlog::level::err, "e", false, "[2025-01-01T12:00:00Z ERROR halcyra::audio] e\n"},
      {spdlog::level::warn, "w", false, "[2025-01-01T12:00:00Z WARN  halcyra::audio] w\n"},
      {spdlog::level::debug, "d", false, "[2025-01-01T12:00:00Z DEBUG halcyra::audio] d\n"},
      {spdlog::level::info, "one\ntwo\nthree", false,
       "[2025-01-01T12:00:00Z INFO  halcyra::audio] one\n    two\n    three\n"},
      {spdlog::level::err, "e", true,
       "[2025-01-01T12:00:00Z \x1b[31mERROR\x1b[0m halcyra::audio] e\n"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(format_record(noon, c.level, "halcyra::audio", c.message, c.colour), c.line);
}

TEST(LogFilter, MostSpecificPathPrefixWins) {
  struct Case {
    std::string_view spec, target;
    level_enum level;
  };
  using namespace spdlog::level;
  // With the default spec, halcyra::audio is at info and halcyra::audio::media with its children
  // at err. "mediax" is no child of "media", because a prefix only matches up to a "::" boundary.
  // Of two prefixes, the longer one wins in either order. A target outside every rule falls back
  // to err when no bare level is given. Malformed items ("info=x", "=debug", "bogus") are ignored,
  // level names ignore case, spaces are trimmed, and a later bare level overrides an earlier one.
  std::vector<Case> cases = {
      {Filter::DEFAULT, "halcyra::audio", info},
      {Filter::DEFAULT, "halcyra::audio::media", err},
      {Filter::DEFAULT, "halcyra::audio::media::probe", err},
      {Filter::DEFAULT, "halcyra::audio::mediax", info},
      {"debug", "halcyra::audio::media", debug},
      {"warn,halcyra::audio=debug", "halcyra::audio::hls", debug},
      {"warn,halcyra::audio=debug", "halcyra::settings", warn},
      {"halcyra::audio=trace,halcyra::audio::hls=off", "halcyra::audio::hls", off},
      {"halcyra::audio::hls=off,halcyra::audio=trace", "halcyra::audio::hls", off},
      {"halcyra::audio=trace", "halcyra::player", err},
      {"info,info=x,=debug,bogus,halcyra=DEBUG", "halcyra::ui", debug},
      {" halcyra::audio = warn ", "halcyra::audio", warn},
      {"debug,info", "halcyra", info},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Filter::parse(c.spec).level_for(c.target), c.level) << c.spec << " / " << c.target;
}

// Runs the probe program in a private folder with exactly the given environment.
class LogProbe : public ::testing::Test {
 protected:
  // The pid and the test name keep parallel runs and separate tests from sharing a folder; the
  // member is set before SetUp creates it.
  fs::path dir = fs::temp_directory_path() /
                 fmt::format("halcyra-log-{}-{}", ::getpid(),
                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
  void SetUp() override { fs::create_directories(dir); }
  void TearDown() override { fs::remove_all(dir); }

  // Returns what the probe wrote to standard error.
  std::string run(const std::map<std::string, std::string>& env, std::string_view marker = "") {
    // Each variable is single-quoted for the shell. "env -i" clears everything else, so the probe
    // sees only these variables, and its standard error goes to a file for the test to read.
    std::string assignments;
    for (const auto& [name, value] : env) assignments += fmt::format("'{}={}' ", name, value);
    fs::path err = dir / "stderr";
    std::string command =
        fmt::format("env -i {} '{}' '{}' 2>'{}'", assignments, LOGGING_PROBE, marker, err.string());
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return read(err);
  }
  static std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The records without their time stamps.
  static std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
      // "[" plus the 20-character stamp and its space is 22 characters. "[2025-01-01T12:00:00Z
      // INFO  x] m" becomes "[INFO  x] m"; continuation lines pass through unchanged.
      if (line.starts_with("[") && line.size() > 22) line = "[" + line.substr(22);
      out.push_back(line);
    }
    return out;
  }
  fs::path state() const { return dir / "state"; }
  fs::path log() const { return state() / "Halcyra" / "halcyra.log"; }
};

TEST_F(LogProbe, DefaultFilterAndLineFormatOnStandardErrorAndInTheFile) {
  std::string err =
      run({{"HOME", (dir / "home").string()}, {"XDG_STATE_HOME", state().string()}}, "A");
  const std::regex record(
      R"(\[\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ (ERROR|WARN |INFO |DEBUG) [a-z:]+\] .*)");
  std::istringstream in(err);
  for (std::string line; std::getline(in, line);)
    EXPECT_TRUE(std::regex_match(line, record) || line.starts_with("    ")) << line;
  // With the default filter, the debug record and the media info record are left out, and the log
  // file must match standard error byte for byte.
  EXPECT_THAT(lines(err), ElementsAre("[INFO  halcyra::audio] run A",
                                      "[ERROR halcyra::audio::media] media error",
                                      "[WARN  halcyra::settings] first line", "    second line"));
  EXPECT_EQ(read(log()), err);
}

TEST_F(LogProbe, RecordsReachStandardErrorWhileItsDescriptorPointsElsewhere) {
  // The probe points descriptor 2 at /dev/null after logging has started. The records still arrive
  // in the captured file, so output does not depend on what descriptor 2 refers to at write time.
  std::string err = run({{"XDG_STATE_HOME", state().string()}}, "muted");
  EXPECT_THAT(lines(err), ElementsAre("[INFO  halcyra::audio] run muted",
                                      "[ERROR halcyra::audio::media] media error",
                                      "[WARN  halcyra::settings] first line", "    second line"));
}

TEST_F(LogProbe, TheFilterVariableLetsDebugRecordsThrough) {
  std::string err =
      run({{"XDG_STATE_HOME", state().string()}, {"HALCYRA_LOG", "warn,halcyra::audio=debug"}});
  // With the filter variable set, the debug record and the media info record come through as well.
  EXPECT_THAT(lines(err), ElementsAre("[INFO  halcyra::audio] run ",
                                      "[DEBUG halcyra::audio] stopping session 1",
                                      "[INFO  halcyra::audio::media] media info",
                                      "[ERROR halcyra::audio::media] media error",
                                      "[WARN  halcyra::settings] first line", "    second line"));
}

TEST_F(LogProbe, ColourStyle) {
  struct Case {
    std::string style;
    bool colour;
  };
  // "auto" gives no colour here because standard error is a file. The log file equals standard
  // error in every case, so with "always" it carries the colour codes too.
  for (const auto& c : std::vector<Case>{{"always", true}, {"never", false}, {"auto", false}}) {
    std::string err = run({{"XDG_STATE_HOME", state().string()}, {"HALCYRA_LOG_STYLE", c.style}});
    EXPECT_EQ(err.find("\x1b[31mERROR\x1b[0m") != std::string::npos, c.colour) << c.style;
    EXPECT_EQ(read(log()), err) << c.style;
  }
}

// The second start moves the first log to halcyra.old.log, leaving exactly two files.
TEST_F(LogProbe, TwoStartsLeaveThisRunsLogAndThePreviousOne) {
  run({{"XDG_STATE_HOME", state().string()}}, "first");
  run({{"XDG_STATE_HOME", state().string()}}, "second");
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(state() / "Halcyra"))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_THAT(names, ElementsAre("halcyra.log", "halcyra.old.log"));
  EXPECT_THAT(read(log()), HasSubstr("run second"));
  EXPECT_THAT(read(state() / "Halcyra" / "halcyra.old.log"), HasSubstr("run first"));
}

// A run beside one that writes the log adds its records to that log and moves nothing
// aside; the next run on its own starts afresh, keeping the shared log as the old one.
TEST_F(LogProbe, ARunBesideAnotherAddsToItsLogAndMovesNothingAside) {
  const fs::path held = dir / "held";
  // The trailing "&" lets system() return at once. The held file appears only once the background
  // probe has written its records, and the probe keeps running until that file is removed.
  const std::string first = fmt::format("env -i 'XDG_STATE_HOME={}' '{}' 'hold:{}' 2>/dev/null &",
                                        state().string(), LOGGING_PROBE, held.string());
  ASSERT_EQ(std::system(first.c_str()), 0);
  ASSERT_TRUE(wait_until([&] { return fs::exists(held); }, 10s));
  run({{"XDG_STATE_HOME", state().string()}}, "beside");
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(state() / "Halcyra"))
    names.push_back(entry.path().filename().string());
  // The concurrent run moved nothing aside: only the shared log exists.
  EXPECT_THAT(names, ElementsAre("halcyra.log"));

  fs::remove(held);
  ASSERT_TRUE(wait_until([&] { return read(log()).find("hold ends") != std::string::npos; }, 10s));
  // The first run lets go of the folder as it ends.
  ASSERT_TRUE(wait_until(
      [&] {
        // The loop polls until an exclusive, non-blocking flock on the folder succeeds, which
        // means the first run no longer holds a lock on it.
        const int folder =
            ::open((state() / "Halcyra").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const bool free = ::flock(folder, LOCK_EX | LOCK_NB) == 0;
        ::close(folder);
        return free;
      },
      10s));
  const std::string shared = read(log());
  // The three markers must appear in the order in which the runs wrote them: the held run's start,
  // then the beside run, then "hold ends".
  const auto held_run = shared.find("run hold:"), beside = shared.find("run beside"),
             ends = shared.find("hold ends");
  EXPECT_LT(held_run, beside) << shared;
  EXPECT_LT(beside, ends) << shared;
  EXPECT_NE(ends, std::string::npos) << shared;

  // Running alone, the probe moves the shared log aside whole and starts a new one.
  run({{"XDG_STATE_HOME", state().string()}}, "alone");
  EXPECT_EQ(read(state() / "Halcyra" / "halcyra.old.log"), shared);
  EXPECT_THAT(read(log()), HasSubstr("run alone"));
  EXPECT_THAT(read(log()), Not(HasSubstr("run beside")));
}

TEST_F(LogProbe, TheLogFolderDefaultsToLocalStateUnderHome) {
  // A relative XDG_STATE_HOME is not used; the log goes to HOME/.local/state instead.
  run({{"HOME", (dir / "home").string()}, {"XDG_STATE_HOME", "relative/ignored"}}, "H");
  EXPECT_THAT(read(dir / "home/.local/state/Halcyra/halcyra.log"), HasSubstr("run H"));
}

TEST_F(LogProbe, AnUnusableLogFolderIsReportedOnceAndLoggingGoesOn) {
  // A file where the folder should be stops even root.
  std::ofstream(dir / "blocker") << "x";
  std::string err = run({{"XDG_STATE_HOME", (dir / "blocker").string()}});
  auto all = lines(err);
  ASSERT_FALSE(all.empty());
  // The failure is reported once, before any record, with the path that was tried and the system's
  // error text, and the records still reach standard error.
  EXPECT_EQ(all[0], "can't open log file " + (dir / "blocker/Halcyra/halcyra.log").string() +
                        ": Not a directory");
  EXPECT_THAT(all, ::testing::Contains("[ERROR halcyra::audio::media] media error"));
}

TEST_F(LogProbe, WithoutAHomeFolderOnlyStandardErrorIsUsed) {
  EXPECT_THAT(
      lines(run({})),
      ElementsAre("[INFO  halcyra::audio] run ", "[ERROR halcyra::audio::media] media error",
                  "[WARN  halcyra::settings] first line", "    second line"));
}

}  // namespace
}  // namespace halcyra::logging
