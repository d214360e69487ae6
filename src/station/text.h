#pragma once
// The text rules for matching and ordering station names. Pure; safe on any thread.

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

namespace halcyra::station {

// The matching key of a UTF-8 text: canonical decomposition, combining marks dropped, then
// each code point replaced by its full lower-case mapping on its own (no locale, no
// context, so Σ always becomes σ). Invalid UTF-8 becomes U+FFFD.
std::string fold(std::string_view text);

// The order of station names: both folded, then compared code point by code point, except
// that two runs of ASCII digits compare by value (saturating at 2^64-1; equal values go
// on after the runs). A prefix comes first.
std::strong_ordering natural_cmp(std::string_view first, std::string_view second);

// Reads the run of ASCII digits at the front of `cursor` (a folded text), leaves the cursor
// on the first character after it and returns its value, saturating at 2^64-1.
std::uint64_t take_number(std::string_view& cursor);

}  // namespace halcyra::station
