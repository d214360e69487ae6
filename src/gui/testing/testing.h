#pragma once
// Headless access for tests: a pinned font (DejaVu Sans alone, through a private fontconfig
// set-up, so widths are the same on every machine), offscreen rendering of an element tree
// at a size, queries by element id and PNG snapshots.

#include <QColor>
#include <QImage>
#include <memory>
#include <optional>
#include <string>

#include "gui/elements/asset_source.h"
#include "gui/elements/element.h"
#include "gui/elements/element_id.h"
#include "gui/elements/view.h"
#include "gui/elements/window.h"
#include "gui/runtime/context.h"

namespace halcyra::gui::testing {

// The family every test draws with.
inline constexpr const char* TEST_FONT_FAMILY = "DejaVu Sans";

// Points fontconfig at a private folder holding only the DejaVu Sans faces, removed when the
// process ends. Takes effect for a QGuiApplication created afterwards; call it first thing
// (later calls change nothing).
void use_test_fonts();

// Renders element trees, or a root view, into an offscreen image and answers questions
// about the last frame.
class OffscreenRender {
 public:
  explicit OffscreenRender(Size size, float scale = 1,
                           std::shared_ptr<const AssetSource> assets = nullptr);
  ~OffscreenRender();
  OffscreenRender(const OffscreenRender&) = delete;
  OffscreenRender& operator=(const OffscreenRender&) = delete;
  Window& window() { return window_; }

  // Draws one frame of `root`.
  const QImage& render(AnyElement root);
  const QImage& image() const { return image_; }

  // Shows `root` as the window's view and joins the application's windows: a refresh of
  // all windows, a notification of a view the last frame drew, or an animation frame
  // asked for by it makes the window need a frame.
  void show(AppContext cx, AnyView root);
  bool needs_draw() const { return needs_draw_ || window_.animation_frame_requested(); }
  // Draws the root view; `draw_if_needed` only when something asked for it.
  const QImage& draw();
  bool draw_if_needed();

  // The element's record in the last frame; ends the test program when there is none.
  const ElementRecord& element(const ElementId& id) const;
  bool has(const ElementId& id) const { return window_.element(id) != nullptr; }
  Bounds bounds(const ElementId& id) const { return element(id).bounds; }
  Bounds visible_bounds(const ElementId& id) const { return element(id).visible_bounds; }
  const std::string& text(const ElementId& id) const { return element(id).text; }
  bool drawn(const ElementId& id) const { return has(id) && element(id).drawn; }

  // The colour of the device pixel under a point in logical coordinates (not premultiplied).
  QColor pixel(Point p) const;
  // Writes the last frame as PNG; false when it cannot be written.
  bool save_png(const std::string& path) const;

 private:
  class Host;
  Window window_;
  QImage image_;
  std::optional<AnyView> root_;
  std::optional<AppContext> app_;
  std::shared_ptr<Host> host_;
  WindowId host_id_ = 0;
  bool needs_draw_ = false;
};

}  // namespace halcyra::gui::testing
