#pragma once
// Release versions: three decimal numbers compared in order, a pre-release or build suffix
// after '-' or '+' left out of the comparison.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace halcyra::update_check {

struct Version {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  auto operator<=>(const Version&) const = default;
};

// "major.minor.patch", each part ASCII digits fitting 64 bits, anything from the first '-'
// or '+' on ignored; none for every other text.
std::optional<Version> parse(std::string_view text);

// The release server's answer without bidirectional controls, trimmed and without its
// leading 'v's, when that is a version.
std::optional<std::string> version_in_answer(std::string_view answer);

// True when `text` is a version newer than this program's.
bool is_newer(std::string_view text);

}  // namespace halcyra::update_check
