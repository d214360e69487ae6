/*
 * Turns the argument list into a mode, a URL and a run time: parse_command_line finds the first
 * "--play" and passes the argument after its URL to parse_run_time.
 */
#include "main/command_line.h"

#include <algorithm>
#include <charconv>

namespace halcyra::play_mode {

std::uint64_t parse_run_time(std::optional<std::string_view> argument) {
  if (!argument) return DEFAULT_RUN_SECONDS;
  std::string_view text = *argument;
  if (text.starts_with('+')) text.remove_prefix(1);
  std::uint64_t seconds = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  // An overflowing value, a lone "+" or trailing text such as "12s" each give the default.
  if (text.empty() || ec != std::errc{} || end != text.data() + text.size())
    return DEFAULT_RUN_SECONDS;
  return seconds;
}

CommandLine parse_command_line(std::span<const std::string> args) {
  const auto play = std::ranges::find(args, "--play");
  if (play == args.end()) return {};
  // Example: {"halcyra", "--play", "u", "5"} leaves rest = {"u", "5"}, giving Play, "u" and 5
  // seconds.
  const auto rest = args.subspan(static_cast<std::size_t>(play - args.begin()) + 1);
  if (rest.empty()) return {CommandLine::Mode::Usage, {}, DEFAULT_RUN_SECONDS};
  const auto seconds = rest.size() > 1 ? std::optional<std::string_view>(rest[1]) : std::nullopt;
  return {CommandLine::Mode::Play, rest[0], parse_run_time(seconds)};
}

}  // namespace halcyra::play_mode
