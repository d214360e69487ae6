#include "update_check/version.h"

#include <algorithm>
#include <charconv>

#include "text/text.h"
#include "version/version.h"

namespace halcyra::update_check {

namespace {

// ASCII digits only, no sign, not empty, within 64 bits.
std::optional<std::uint64_t> parse_number(std::string_view part) {
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
  if (part.empty() || error != std::errc{} || end != part.data() + part.size()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<Version> parse(std::string_view text) {
  text = text.substr(0, text.find_first_of("-+"));
  std::uint64_t numbers[3];
  for (int i = 0; i < 3; ++i) {
    const std::size_t dot = text.find('.');
    const bool last = i == 2;
    if (last != (dot == std::string_view::npos)) return std::nullopt;  // exactly two dots
    auto number = parse_number(text.substr(0, dot));
    if (!number) return std::nullopt;
    numbers[i] = *number;
    if (!last) text.remove_prefix(dot + 1);
  }
  return Version{numbers[0], numbers[1], numbers[2]};
}

std::optional<std::string> version_in_answer(std::string_view answer) {
  // The suffix is shown as it came: no control in it may reorder the text around it.
  const std::string shown = text::without_bidi_controls(answer);
  std::string_view text = text::trim_unicode(shown);
  text.remove_prefix(std::min(text.find_first_not_of('v'), text.size()));
  if (!parse(text)) return std::nullopt;
  return std::string(text);
}

bool is_newer(std::string_view text) {
  static const Version running = *parse(VERSION);
  auto version = parse(text);
  return version && *version > running;
}

}  // namespace halcyra::update_check
