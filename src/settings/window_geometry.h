#pragma once
// The window's remembered shape and place.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace halcyra::settings {

enum class WindowRatio { Compact, Classic, Golden };

inline constexpr std::array<WindowRatio, 3> WINDOW_RATIOS = {
    WindowRatio::Compact, WindowRatio::Classic, WindowRatio::Golden};

// The window's fixed content width in points.
inline constexpr float WINDOW_CONTENT_WIDTH = 350.0f;

namespace detail {
struct RatioFacts {
  std::string_view key;
  std::string_view label;
  float content_height;
};
// Indexed by WindowRatio.
inline constexpr RatioFacts RATIO_FACTS[] = {
    {"compact", "4:3", 467.0f}, {"classic", "√2", 495.0f}, {"golden", "Golden", 566.0f}};
constexpr const RatioFacts& facts(WindowRatio ratio) {
  return RATIO_FACTS[static_cast<std::size_t>(ratio)];
}
}  // namespace detail

// The stored form: "compact", "classic", "golden".
constexpr std::string_view ratio_key(WindowRatio ratio) {
  return detail::facts(ratio).key;
}

// The label the menus and the settings view show: "4:3", "√2", "Golden".
constexpr std::string_view ratio_label(WindowRatio ratio) {
  return detail::facts(ratio).label;
}

// The window's content height in points at WINDOW_CONTENT_WIDTH: 467, 495, 566.
constexpr float ratio_content_height(WindowRatio ratio) {
  return detail::facts(ratio).content_height;
}

// The ratio stored as `key`; absent for any other text.
constexpr std::optional<WindowRatio> ratio_from_key(std::string_view key) {
  for (WindowRatio ratio : WINDOW_RATIOS) {
    if (ratio_key(ratio) == key) return ratio;
  }
  return std::nullopt;
}

// The window origin in screen points and the UUID text of its display, when known.
struct WindowPosition {
  std::optional<std::string> display;
  float x = 0.0f;
  float y = 0.0f;

  bool operator==(const WindowPosition&) const = default;
};

}  // namespace halcyra::settings
