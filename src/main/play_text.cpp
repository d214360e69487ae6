/*
 * Formats the play mode's elapsed times and cleans stream titles before they are printed.
 */
#include "main/play_text.h"

#include <fmt/format.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>

namespace halcyra::play_mode {

namespace {

constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";

// `whole` followed by the digits of `fraction` (of `digits` places) without trailing zeros.
std::string decimal(std::uint64_t whole, std::uint64_t fraction, int digits) {
  std::string out = std::to_string(whole);
  if (fraction == 0) return out;
  // Zero-padded to `digits` places, then trailing zeros are cut. Whole 1, fraction 520000000 and
  // digits 9 give "520000000", then "52", so "1.52". The fraction is non-zero here, so the loop
  // stops at a non-zero digit.
  std::string places = fmt::format("{:0{}}", fraction, digits);
  while (places.back() == '0') places.pop_back();
  return out + "." + places;
}

bool is_control(UChar32 c) {
  return (c < 0x20 && c != '\t') || (c >= 0x7F && c <= 0x9F);
}

}  // namespace

std::string format_elapsed(std::chrono::nanoseconds elapsed) {
  // A negative duration counts as zero.
  const auto ns = static_cast<std::uint64_t>(std::max<std::int64_t>(elapsed.count(), 0));
  if (ns >= 1'000'000'000) return decimal(ns / 1'000'000'000, ns % 1'000'000'000, 9) + "s";
  if (ns >= 1'000'000) return decimal(ns / 1'000'000, ns % 1'000'000, 6) + "ms";
  if (ns >= 1'000) return decimal(ns / 1'000, ns % 1'000, 3) + "µs";
  return std::to_string(ns) + "ns";
}

std::string printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  for (std::int32_t i = 0; i < length;) {
    const std::int32_t start = i;
    UChar32 c;
    // U8_NEXT moves i past one sequence and sets c negative when the sequence is ill-formed. The
    // bytes it consumed become one replacement; a valid character is copied as its original bytes.
    U8_NEXT(s, i, length, c);
    if (c < 0 || is_control(c))
      out += REPLACEMENT;
    else
      out.append(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
  }
  return out;
}

}  // namespace halcyra::play_mode
