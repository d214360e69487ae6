#pragma once
// The built-in themes: resolved once from the embedded theme files, sorted, and chosen by name.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "theme/theme.h"

namespace halcyra::gui {
class AppContext;
}

namespace halcyra::theme {

struct BundledTheme {
  std::string name;  // display name, and the theme's identity in the settings
  Theme theme;

  // The entry of BUNDLED_THEMES named exactly `name` (byte for byte), else "Alpine Light".
  static const BundledTheme& selected(std::string_view name);
  // The entry named by the settings' theme, else "Alpine Light". Main thread only.
  static const BundledTheme& selected(const gui::AppContext& cx);
};

// The themes of `files` (theme file texts, read in order): light ones first, each group by
// its lower-cased names, ties in file order. A file that does not parse is logged and skipped.
std::vector<BundledTheme> build_theme_list(std::span<const std::string_view> files);

// The process-wide list of the built-in themes, built on first use and never changed.
class BundledThemeList {
 public:
  std::span<const BundledTheme> all() const;
  auto begin() const { return all().begin(); }
  auto end() const { return all().end(); }
  std::size_t size() const { return all().size(); }
  const BundledTheme& operator[](std::size_t i) const { return all()[i]; }
};

inline constexpr BundledThemeList BUNDLED_THEMES{};

}  // namespace halcyra::theme
