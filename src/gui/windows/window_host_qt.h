#pragma once
// The real window: a QWindow painted through a backing store, driven by a WindowDriver on a
// frame clock at the screen's refresh rate. It carries the window options, reports its
// bounds and display, asks a should-close callback before closing, turns Qt's mouse, wheel
// and key events into the window's input dispatch, and connects Qt's input methods to the
// focused element's input handler.

#include <QPoint>
#include <QRegion>
#include <QWindow>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "error/error.h"
#include "gui/elements/asset_source.h"
#include "gui/runtime/subscription.h"
#include "gui/windows/display.h"
#include "gui/windows/window_driver.h"

class QBackingStore;

namespace halcyra::gui {

struct PlatformWindowOptions {
  // Screen coordinates in points; the origin is kept only when given.
  Size size{640, 480};
  std::optional<Point> origin{};
  // The display to open on; the primary one when absent or not connected.
  std::optional<DisplayId> display{};
  std::string title{};
  // No system title bar or frame: the content is drawn under where the title bar would be.
  bool frameless = false;
  bool resizable = true;
  bool minimizable = true;
  bool always_on_top = false;
  bool focus = true;
  bool show = true;
  // The desktop file name of the application ("halcyra"); empty keeps what is set.
  std::string app_id{};
  std::shared_ptr<const AssetSource> assets{};
};

class PlatformWindow {
 public:
  // Opens a window and makes `build`'s view its root; needs a QGuiApplication.
  static Result<std::unique_ptr<PlatformWindow>> open(
      AppContext cx, PlatformWindowOptions options,
      const std::function<AnyView(PlatformWindow&, AppContext&)>& build);
  ~PlatformWindow();
  PlatformWindow(const PlatformWindow&) = delete;
  PlatformWindow& operator=(const PlatformWindow&) = delete;

  WindowDriver& driver() { return *driver_; }
  Window& window() { return driver_->window(); }
  QWindow& qwindow();

  // Asked before the window closes; false keeps it open. Without one the window hides.
  void set_should_close(std::function<bool(AppContext&)> should_close);
  // Outer origin and content size, in screen coordinates (points). The origin is the X
  // server's, asked afresh, wherever Qt believes the window to be.
  Bounds bounds() const;
  // The outer origin and size last asked of the window system: before the window is
  // shown, where it will open.
  Bounds requested_bounds() const;
  // A point of the content (window points) in screen coordinates, by the server's origin.
  Point to_screen(Point local) const;
  // The display the window is on, when it is on a connected one.
  std::optional<DisplayId> display() const;
  // Calls `fn` after every move or resize, until the subscription is dropped.
  Subscription observe_bounds(std::function<void(AppContext&)> fn);

  // Resizes the content, keeping the window's origin.
  void set_content_size(Size size);
  void set_bounds(Bounds bounds);
  void set_always_on_top(bool on);
  void minimize();
  void show();
  void hide();
  bool visible() const;
  // Moves the window with the pointer, as the window manager does with its title bar;
  // without a window manager that can, the window follows the pointer itself until the
  // button is released.
  void start_system_move();

 private:
  class Surface;
  // A move of the window by the pointer, done here: the window point held under it.
  struct PointerMove {
    QPoint grip;
  };
  PlatformWindow(AppContext cx, const PlatformWindowOptions& options);
  // Copies `damage` (device pixels) of `image` to the window and flushes only that.
  void present(const QImage& image, const QRegion& damage);
  void bounds_changed();
  bool close_requested();
  // The content origin in screen points: the server's when it answers, else Qt's.
  Point content_origin() const;
  // Tells Qt where the server has the window, when Qt's copy is stale, so that what Qt
  // computes from it (a system move's start, global pointer positions) is right.
  void sync_position();
  // While a pointer move runs: moves the window with the pointer at `global`; false when
  // no pointer move runs.
  bool follow_pointer(QPoint global);
  void end_pointer_move();

  AppContext cx_;
  std::unique_ptr<Surface> surface_;
  std::unique_ptr<QBackingStore> backing_store_;
  std::unique_ptr<WindowDriver> driver_;
  std::function<bool(AppContext&)> should_close_;
  std::shared_ptr<std::vector<std::pair<int, std::function<void(AppContext&)>>>> bounds_observers_;
  int next_observer_ = 0;
  std::optional<PointerMove> pointer_move_;
  QPoint left_press_;  // where in the window the left button last went down
};

// Chooses the xcb platform when an X display is reachable and no platform was chosen, so
// that window positions and staying on top work under Wayland sessions too; with an X
// display, a chosen platform that cannot load falls back to xcb. Call before the
// QGuiApplication is created.
void prefer_xcb_platform();

}  // namespace halcyra::gui
