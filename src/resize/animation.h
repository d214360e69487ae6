#pragma once
// The spring-animated change of the main window's content height (width fixed at
// WINDOW_CONTENT_WIDTH), one step per drawn frame. Main thread.

#include <chrono>

#include "gui/runtime/context.h"
#include "gui/runtime/task.h"

namespace halcyra::resize {

// The longest time one frame integrates, and what the first frame assumes.
inline constexpr std::chrono::milliseconds LARGEST_FRAME_STEP{50};
inline constexpr std::chrono::milliseconds FIRST_FRAME_STEP{8};

// Application-wide, created on first use. The velocity outlives each animation, so that a
// new one carries on the momentum of the one it replaces.
struct Animation {
  gui::Task<void> task;  // replacing it cancels the running animation
  float velocity = 0;    // points per second
};

// Moves the content height towards `target` points; replaces a running animation. A change
// of direction starts from rest. Without a recorded main window nothing happens.
void animate_height(gui::AppContext& cx, float target);

// True once the main window has drawn its next frame; false without a main window or when
// the frame will never come.
gui::Task<bool> next_frame(gui::AppContext cx);

}  // namespace halcyra::resize
