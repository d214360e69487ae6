/*
 * Formats one record as a bracketed UTC timestamp, a fixed-width level name and the target,
 * followed by the message.
 */
#include "logging/record.h"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <ctime>

namespace halcyra::logging {

namespace {

struct LevelStyle {
  std::string_view name;    // five characters
  std::string_view colour;  // escape sequence
};

// Critical shares the ERROR label, and every level not named here prints as TRACE.
LevelStyle style_of(spdlog::level::level_enum level) {
  switch (level) {
    case spdlog::level::critical:
    case spdlog::level::err:
      return {"ERROR", "\x1b[31m"};
    case spdlog::level::warn:
      return {"WARN ", "\x1b[33m"};
    case spdlog::level::info:
      return {"INFO ", "\x1b[32m"};
    case spdlog::level::debug:
      return {"DEBUG", "\x1b[34m"};
    default:
      return {"TRACE", "\x1b[36m"};
  }
}

}  // namespace

std::string format_record(std::chrono::system_clock::time_point time,
                          spdlog::level::level_enum level, std::string_view target,
                          std::string_view message, bool colour) {
  // to_time_t drops the fraction of a second, so timestamps have whole-second resolution. gmtime_r
  // gives UTC to match the trailing Z.
  std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  LevelStyle style = style_of(level);
  std::string out = fmt::format("[{:%Y-%m-%dT%H:%M:%S}Z ", utc);
  if (colour)
    out += fmt::format("{}{}\x1b[0m", style.colour, style.name);
  else
    out += style.name;
  out += fmt::format(" {}] ", target);
  // Each newline in the message is followed by four spaces, so "a\nb" becomes "a\n    b" before
  // the final newline is added.
  for (char c : message) {
    out += c;
    if (c == '\n') out += "    ";
  }
  out += '\n';
  return out;
}

}  // namespace halcyra::logging
