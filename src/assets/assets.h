#pragma once
// The built-in files: the SVG icons served to the UI framework and the theme files.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "gui/elements/asset_source.h"

namespace halcyra::assets {

// The asset source over the built-in icons ("icons/{name}.svg"). Reads constant data only,
// so any thread may use it.
class Assets final : public gui::AssetSource {
 public:
  // The bytes of the entry whose path equals `path` exactly, without copying; nothing for
  // any other path.
  std::optional<std::span<const std::uint8_t>> load(std::string_view path) const override;
  // The paths of the entries that begin with `prefix`, in table order, as static texts;
  // "" lists them all.
  std::vector<std::string_view> list(std::string_view prefix) const override;
};

// The texts of the built-in theme files, in the order the theme list reads them.
std::span<const std::string_view> theme_files();

}  // namespace halcyra::assets
