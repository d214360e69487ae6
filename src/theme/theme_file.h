#pragma once
// Reading theme files: JSON with a "themes" array of {"name", "colors"} records.

#include <string>
#include <string_view>
#include <vector>

#include "error/error.h"
#include "theme/theme.h"

namespace halcyra::theme {

struct ThemeConfig {
  std::string name;
  Colors colors;  // every value a string; a key given twice keeps its later value
};

struct ThemeFile {
  std::vector<ThemeConfig> themes;
};

// The themes of one file, in file order; fails with a description of the first problem
// (bad JSON, "themes" missing or given twice, a theme without "name" or "colors", a colour
// that is not a string). Keys other than these are ignored.
Result<ThemeFile> parse_theme_file(std::string_view text);

}  // namespace halcyra::theme
