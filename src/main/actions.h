#pragma once
// The application-wide handlers of the "app::" actions, the close rule they share with the
// main window's close request, and the system appearance. Main thread.

#include <array>

#include "gui/runtime/context.h"
#include "settings/window_geometry.h"

namespace halcyra::shell {

// The main window's content height for each ratio (indexed by settings::WindowRatio), at the
// fixed content width settings::WINDOW_CONTENT_WIDTH.
inline constexpr std::array<float, 3> WINDOW_HEIGHTS = {
    settings::ratio_content_height(settings::WindowRatio::Compact),
    settings::ratio_content_height(settings::WindowRatio::Classic),
    settings::ratio_content_height(settings::WindowRatio::Golden)};

constexpr float window_height(settings::WindowRatio ratio) {
  return WINDOW_HEIGHTS[static_cast<std::size_t>(ratio)];
}

// Registers the handlers of the 13 "app::" actions; they run after the focus path. Once.
void register_actions(gui::AppContext& cx);

// Quits when quit on close is set, else hides the main window after the current update.
void close_window(gui::AppContext& cx);

// The main window's answer to a close request: the close rule, and never a real close.
bool should_close(gui::AppContext& cx);

// Sets the light or dark appearance after the current update.
void apply_appearance(gui::AppContext& cx, bool is_dark);

}  // namespace halcyra::shell
