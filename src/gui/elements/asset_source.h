#pragma once
// Where the framework finds its embedded files (SVG icons): handed over by the program.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace halcyra::gui {

class AssetSource {
 public:
  virtual ~AssetSource() = default;
  // The bytes of the asset at `path`, valid for the life of the source; none when absent.
  virtual std::optional<std::span<const std::uint8_t>> load(std::string_view path) const = 0;
  // The paths that begin with `prefix`.
  virtual std::vector<std::string_view> list(std::string_view prefix) const = 0;
};

}  // namespace halcyra::gui
