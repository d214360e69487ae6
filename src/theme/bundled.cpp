/*
 * Turns the embedded theme files into the sorted list of built-in themes and picks one by name.
 * build_theme_list parses each file, resolves every ThemeConfig through Theme::from_colors, and
 * orders the results by a (darkness, lower-cased name) key. BundledThemeList::all caches that list
 * in a function-local static, and BundledTheme::selected looks names up in it, falling back to the
 * default theme.
 */
#include "theme/bundled.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <tuple>

#include "assets/assets.h"
#include "error/fatal.h"
#include "gui/runtime/context.h"
#include "logging/logging.h"
#include "settings/settings.h"
#include "theme/theme_file.h"

namespace halcyra::theme {
namespace {

constexpr std::string_view DEFAULT_THEME = "Alpine Light";

// This uses ICU full Unicode lower-casing in the root locale, so non-ASCII names sort
// case-insensitively too, which ascii_lower would not give.
std::string lower_case(std::string_view text) {
  std::string lowered;
  icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())))
      .toLower(icu::Locale::getRoot())
      .toUTF8String(lowered);
  return lowered;
}

}  // namespace

std::vector<BundledTheme> build_theme_list(std::span<const std::string_view> files) {
  struct Keyed {
    // Tuples compare member by member, and false sorts before true, so light themes come first and
    // then each group is ordered by its lower-cased name.
    std::tuple<bool, std::string> key;
    BundledTheme entry;
  };
  std::vector<Keyed> keyed;
  for (std::string_view text : files) {
    auto file = parse_theme_file(text);
    if (!file) {
      logging::logger<"halcyra::theme">().error("failed to parse theme: {}", file.error().full());
      continue;
    }
    for (ThemeConfig& config : file->themes) {
      const Theme theme = Theme::from_colors(config.colors);
      // Braced initialisers are evaluated left to right, so the key's lower-cased copy is made
      // before the name is moved into the entry.
      keyed.push_back({{theme.is_dark, lower_case(config.name)}, {std::move(config.name), theme}});
    }
  }
  // A stable sort keeps themes with equal keys in the order the files listed them.
  std::ranges::stable_sort(keyed, {}, &Keyed::key);
  std::vector<BundledTheme> list;
  list.reserve(keyed.size());
  for (Keyed& k : keyed) list.push_back(std::move(k.entry));
  return list;
}

std::span<const BundledTheme> BundledThemeList::all() const {
  // This is initialised on the first call only. C++ makes any concurrent first callers wait for it
  // to finish.
  static const std::vector<BundledTheme> list = build_theme_list(assets::theme_files());
  return list;
}

const BundledTheme& BundledTheme::selected(std::string_view name) {
  const auto named = [](std::string_view wanted) {
    return std::ranges::find(BUNDLED_THEMES, wanted, &BundledTheme::name);
  };
  // The comparison is an exact byte comparison; no case folding is done here.
  if (auto found = named(name); found != BUNDLED_THEMES.end()) return *found;
  if (auto found = named(DEFAULT_THEME); found != BUNDLED_THEMES.end()) return *found;
  // This is reached only when the bundled list has no theme named DEFAULT_THEME.
  fatal("the default theme is bundled");
}

const BundledTheme& BundledTheme::selected(const gui::AppContext& cx) {
  const auto* settings = cx.try_global<settings::Settings>();
  // A missing Settings global or an unset theme passes an empty name to the lookup above.
  return selected(settings && settings->theme ? std::string_view(*settings->theme) : "");
}

}  // namespace halcyra::theme
