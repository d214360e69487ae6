/*
 * Passes a log line the first time its kind is seen, where each digit run collapses to '#', and
 * again when its repeats reach 10, 100, 1000 and so on.
 */
#include "audio/media/repeat_filter.h"

#include <fmt/format.h>

#include <algorithm>

namespace halcyra::audio::media {

namespace {

// Strips trailing zeros: 1000 becomes 1 and 120 becomes 12; 0 is not a power of ten.
bool is_power_of_ten(std::uint64_t n) {
  while (n >= 10 && n % 10 == 0) n /= 10;
  return n == 1;
}

// The line with each run of digits replaced by one '#'.
std::string kind_of(std::string_view line) {
  std::string kind;
  for (const char c : line) {
    const bool digit = c >= '0' && c <= '9';
    if (!digit)
      kind += c;
    else if (kind.empty() || kind.back() != '#')
      kind += '#';
  }
  return kind;
}

}  // namespace

std::optional<std::string> RepeatFilter::pass(std::string_view line) {
  std::string kind = kind_of(line);
  const auto found = std::ranges::find(seen_, kind, &Seen::kind);
  if (found == seen_.end()) {
    // A hit does not move its kind, so the kind seen first longest ago is dropped, and a dropped
    // kind starts over as new.
    if (seen_.size() == LINES) seen_.erase(seen_.begin());
    seen_.push_back({std::move(kind)});
    return std::string(line);
  }
  const std::uint64_t repeats = ++found->repeats;
  if (repeats < 10 || !is_power_of_ten(repeats)) return std::nullopt;
  return fmt::format("{} (and {} more like it)", line, repeats);
}

}  // namespace halcyra::audio::media
