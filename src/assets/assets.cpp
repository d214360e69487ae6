/*
 * Answers lookups of embedded icon files, by exact path or by path prefix, and returns the
 * embedded theme files; both icon lookups scan the embedded icons linearly, in their stored order.
 */
#include "assets/assets.h"

#include "assets/embedded.h"

namespace halcyra::assets {

std::optional<std::span<const std::uint8_t>> Assets::load(std::string_view path) const {
  for (const embedded::File& file : embedded::icons()) {
    if (file.path == path) {
      // The span points into the embedded bytes rather than copying them; the first file whose
      // path matches exactly wins.
      return std::span(reinterpret_cast<const std::uint8_t*>(file.bytes.data()), file.bytes.size());
    }
  }
  return std::nullopt;
}

std::vector<std::string_view> Assets::list(std::string_view prefix) const {
  std::vector<std::string_view> paths;
  for (const embedded::File& file : embedded::icons()) {
    // An empty prefix matches every icon.
    if (file.path.starts_with(prefix)) paths.push_back(file.path);
  }
  return paths;
}

std::span<const std::string_view> theme_files() {
  return embedded::themes();
}

}  // namespace halcyra::assets
