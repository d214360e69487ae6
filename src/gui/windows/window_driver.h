#pragma once
// The platform-independent side of an open window: it shows a root view, draws a frame on
// its frame clock's tick only when something asked for one (a notification of a view the
// last frame drew, a refresh of all windows, an animation frame, a next-frame callback, a
// resize), and hands each finished frame to a presenter with the region of it that changed.
// An idle window draws nothing. A frame that only overlay views asked for draws just those
// (gui/windows/overlay_view.h).

#include <QImage>
#include <QRegion>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "gui/elements/view.h"
#include "gui/elements/window.h"
#include "gui/input/pointer.h"
#include "gui/runtime/context.h"
#include "gui/windows/frame_clock.h"

namespace halcyra::gui {

class WindowDriver {
 public:
  WindowDriver(AppContext cx, WindowOptions options, std::unique_ptr<FrameClock> clock);
  // Leaves the application's windows; next-frame callbacks still waiting are dropped.
  ~WindowDriver();
  WindowDriver(const WindowDriver&) = delete;
  WindowDriver& operator=(const WindowDriver&) = delete;

  void set_root(AnyView root);
  // Called with every finished frame and the device pixels of it that differ from the frame
  // before (all of it for the first frame and after a resize).
  void set_presenter(std::function<void(const QImage&, const QRegion&)> present) {
    present_ = std::move(present);
  }

  Window& window() { return window_; }
  const Window& window() const { return window_; }
  FrameClock& frame_clock() { return *clock_; }
  AppContext& app() { return cx_; }
  const QImage& image() const { return image_; }

  // The content size in points or the scale changed: the next tick draws at the new size.
  void resize(Size size, float scale);
  // The next tick draws a frame.
  void invalidate();
  bool needs_frame() const {
    return dirty_ || !overlays_due_.empty() || !overlays_animating_.empty() || !next_frame_.empty();
  }
  // Runs `fn` once after the next frame was drawn; asking causes a frame.
  void on_next_frame(std::move_only_function<void(AppContext&)> fn);
  // Draws now when a frame is due (what the clock's tick does); true when it drew.
  bool draw_if_needed();

  // Dispatches pointer input against the last frame, inside an update.
  void dispatch(const InputEvent& event);
  // Called when the cursor over the pointer changes.
  void set_cursor_listener(std::function<void(Cursor)> fn) { cursor_listener_ = std::move(fn); }
  Cursor cursor() const { return cursor_; }

  // Keys and actions along the last frame's focus path (see Window).
  KeyOutcome dispatch_key(const KeyInput& key);
  bool dispatch_action(const Action& action);
  // Runs `fn` inside an update with the focused element's input handler; false when there is
  // none (nothing focused, or the focused element registered no handler).
  bool with_input_handler(const std::function<void(InputHandler&)>& fn);

  // What the platform's input method must hear of: the focus moved to another handle or
  // away (it resets its composition), or the focused handler's selection or marked text
  // changed (it queries again).
  enum class InputChange { FocusMoved, Updated };
  // Called after each frame and each dispatch that changed what the input method sees.
  void set_input_listener(std::function<void(InputChange)> fn) { input_listener_ = std::move(fn); }

  int frames_drawn() const { return frames_drawn_; }
  // The device pixels of all frames handed to the presenter as changed.
  std::int64_t pixels_presented() const { return pixels_presented_; }

 private:
  class Host;
  bool draw();
  void draw_overlay_soon(EntityId view);
  AnyElement frame_root();
  void update_cursor();
  void update_input_state();

  struct InputState {
    std::optional<FocusId> focus;
    bool has_handler = false;
    std::optional<Utf16Selection> selection;
    std::optional<Utf16Range> marked;
    friend bool operator==(const InputState&, const InputState&) = default;
  };

  AppContext cx_;
  Window window_;
  std::unique_ptr<FrameClock> clock_;
  std::optional<AnyView> root_;
  std::function<void(const QImage&, const QRegion&)> present_;
  std::function<void(Cursor)> cursor_listener_;
  std::function<void(InputChange)> input_listener_;
  InputState input_state_;
  Cursor cursor_ = Cursor::Default;
  std::vector<std::move_only_function<void(AppContext&)>> next_frame_;
  std::vector<EntityId> overlays_due_;        // the next frame draws only these, unless it is dirty
  std::vector<EntityId> overlays_animating_;  // asked the last frame for another
  std::shared_ptr<Host> host_;
  WindowId host_id_ = 0;
  QImage image_;
  bool dirty_ = false;
  int frames_drawn_ = 0;
  std::int64_t pixels_presented_ = 0;
};

}  // namespace halcyra::gui
