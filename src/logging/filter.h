#pragma once
// Which records of which target pass, from a list of directives.

#include <spdlog/common.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace halcyra::logging {

class Filter {
 public:
  // The filter when HALCYRA_LOG is unset: "info", and "error" for the media decoding layer.
  static constexpr std::string_view DEFAULT = "info,halcyra::audio::media=error";

  // Comma-separated directives, each a level ("debug") for every target or "target=level"
  // for that target and those below it ("halcyra::audio" covers "halcyra::audio::hls").
  // Levels: off, error, warn, info, debug, trace. Malformed directives are skipped.
  static Filter parse(std::string_view spec);

  // The level of the most specific directive covering `target`; "error" when none does.
  spdlog::level::level_enum level_for(std::string_view target) const;

 private:
  std::vector<std::pair<std::string, spdlog::level::level_enum>> directives_;  // "": all
};

}  // namespace halcyra::logging
