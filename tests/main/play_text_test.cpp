/*
 * Table tests for the text helpers behind `halcyra --play`: parse_command_line picks the mode, URL
 * and run time out of the arguments, parse_run_time reads the seconds, format_elapsed writes a
 * duration, and printable makes a server's title fit for a single output line. Each row pairs an
 * input with its exact expected result.
 */
#include "main/play_text.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "main/command_line.h"

namespace halcyra::play_mode {
namespace {

using namespace std::chrono_literals;

struct CommandCase {
  std::vector<std::string> args;
  CommandLine::Mode mode;
  std::string url;
  std::uint64_t seconds;
};

TEST(CommandLine, Table) {
  using enum CommandLine::Mode;
  // Only the first "--play" counts, wherever it stands, even at index 0; the next argument is the
  // URL whatever it looks like, the one after goes through parse_run_time, and the rest is
  // ignored. Matching is case-sensitive, and "--play" with nothing after it gives Usage.
  const std::vector<CommandCase> cases = {
      {{"halcyra"}, Window, "", 10},
      {{"halcyra", "--other"}, Window, "", 10},
      {{"halcyra", "--play"}, Usage, "", 10},
      {{"halcyra", "--play", "http://s/a"}, Play, "http://s/a", 10},
      {{"halcyra", "x", "--play", "http://s/a", "5", "extra"}, Play, "http://s/a", 5},
      {{"halcyra", "--play", "http://s/a", "--play"}, Play, "http://s/a", 10},
      {{"halcyra", "--play", "--play", "7"}, Play, "--play", 7},
      {{"--play", "http://s/a", "3"}, Play, "http://s/a", 3},
      {{"halcyra", "--PLAY", "http://s/a"}, Window, "", 10},
  };
  for (const auto& c : cases) {
    const CommandLine got = parse_command_line(c.args);
    EXPECT_EQ(got.mode, c.mode) << c.args.size();
    EXPECT_EQ(got.url, c.url);
    EXPECT_EQ(got.seconds, c.seconds);
  }
}

TEST(RunTime, Table) {
  // Digits with at most one leading "+" and any leading zeros are read up to 2^64 − 1; overflow, a
  // minus, spaces, units, decimals, an empty text or no argument all give the default of 10.
  const std::vector<std::pair<std::optional<std::string>, std::uint64_t>> cases = {
      {"5", 5},
      {"+5", 5},
      {"0", 0},
      {"007", 7},
      {"18446744073709551615", 18446744073709551615u},
      {"18446744073709551616", 10},
      {"99999999999999999999", 10},
      {"-5", 10},
      {"5s", 10},
      {"", 10},
      {"+", 10},
      {"-", 10},
      {" 5", 10},
      {"++5", 10},
      {"5.0", 10},
      {std::nullopt, 10},
  };
  for (const auto& [text, seconds] : cases) {
    const auto arg = text ? std::optional<std::string_view>(*text) : std::nullopt;
    EXPECT_EQ(parse_run_time(arg), seconds) << text.value_or("(none)");
  }
}

TEST(Elapsed, LargestUnitExactToTheNanosecond) {
  // The largest unit the duration reaches is used, never minutes, with as many decimals as the
  // nanoseconds need and no trailing zeros.
  const std::vector<std::pair<std::chrono::nanoseconds, std::string>> cases = {
      {1520ms, "1.52s"},
      {1s, "1s"},
      {61s + 5ns, "61.000000005s"},
      {850ms, "850ms"},
      {12500us, "12.5ms"},
      {1ms + 1ns, "1.000001ms"},
      {999999ns, "999.999µs"},
      {3us, "3µs"},
      {12ns, "12ns"},
      {0ns, "0ns"},
      {999ns, "999ns"},
  };
  for (const auto& [elapsed, text] : cases) EXPECT_EQ(format_elapsed(elapsed), text);
}

TEST(Printable, ControlCharactersCannotForgeLinesOrReachTheTerminal) {
  // R is U+FFFD in UTF-8: each C0 control except tab, DEL, each C1 control, NUL and each byte that
  // is not valid UTF-8 becomes one R, while valid multibyte text passes unchanged.
  const std::string R = "\xEF\xBF\xBD";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Artist - Song", "Artist - Song"},
      {"Tab\there", "Tab\there"},
      {"One\nended", "One" + R + "ended"},
      {"A\r\nfailed: x", "A" + R + R + "failed: x"},
      {"\x1B[2J\x1B]0;title\x07", R + "[2J" + R + "]0;title" + R},
      {"del\x7F", "del" + R},
      {"c1\xC2\x9B"
       "31m",
       "c1" + R + "31m"},
      {"nbsp\xC2\xA0ok", "nbsp\xC2\xA0ok"},
      {"Caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x8E\xB5", "Caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x8E\xB5"},
      {"bad \xFF byte", "bad " + R + " byte"},
      {std::string("nul\0x", 5), "nul" + R + "x"},
  };
  for (const auto& [title, shown] : cases) EXPECT_EQ(printable(title), shown) << title;
}

}  // namespace
}  // namespace halcyra::play_mode
