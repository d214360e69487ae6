/*
 * Turns the directive list into prefix-level pairs, kept in written order, and picks for each
 * target the level of the longest prefix that covers it.
 */
#include "logging/filter.h"

#include <strings.h>

#include <optional>

#include "text/text.h"

namespace halcyra::logging {

namespace {

// The sizes are compared first, so strncasecmp compares whole names case-insensitively: "INFO"
// matches, but "inf" does not. An unknown name gives none, and parse then drops the directive.
std::optional<spdlog::level::level_enum> parse_level(std::string_view name) {
  using namespace spdlog::level;
  constexpr std::pair<std::string_view, level_enum> NAMES[] = {
      {"off", off},   {"error", err},   {"warn", warn},   {"warning", warn},
      {"info", info}, {"debug", debug}, {"trace", trace},
  };
  for (const auto& [text, level] : NAMES)
    if (name.size() == text.size() && strncasecmp(name.data(), text.data(), name.size()) == 0)
      return level;
  return std::nullopt;
}

// Matches only at a "::" boundary. "halcyra::audio" covers "halcyra::audio::hls" but not
// "halcyra::audiox", and the empty prefix covers every target.
bool covers(std::string_view prefix, std::string_view target) {
  if (prefix.empty()) return true;
  if (!target.starts_with(prefix)) return false;
  return target.size() == prefix.size() || target.substr(prefix.size()).starts_with("::");
}

}  // namespace

Filter Filter::parse(std::string_view spec) {
  Filter filter;
  while (!spec.empty()) {
    std::size_t comma = spec.find(',');
    std::string_view directive = text::trim_ascii(spec.substr(0, comma));
    spec = comma == std::string_view::npos ? std::string_view{} : spec.substr(comma + 1);
    std::string_view target;
    std::string_view level_name = directive;
    if (std::size_t eq = directive.find('='); eq != std::string_view::npos) {
      target = text::trim_ascii(directive.substr(0, eq));
      level_name = text::trim_ascii(directive.substr(eq + 1));
      // An empty target, as in "=debug", is skipped. A directive without '=' is all level name and
      // applies to every target.
      if (target.empty()) continue;
    }
    if (auto level = parse_level(level_name))
      filter.directives_.emplace_back(std::string(target), *level);
  }
  return filter;
}

spdlog::level::level_enum Filter::level_for(std::string_view target) const {
  auto level = spdlog::level::err;
  std::size_t best = 0;
  bool found = false;
  // A later directive for the same path replaces an earlier one.
  for (const auto& [prefix, directive_level] : directives_) {
    // Under DEFAULT, "halcyra::audio::media::x" first matches "" at info and then the longer
    // "halcyra::audio::media" at error, which wins.
    if (covers(prefix, target) && (!found || prefix.size() >= best)) {
      level = directive_level;
      best = prefix.size();
      found = true;
    }
  }
  return level;
}

}  // namespace halcyra::logging
