#pragma once
// A test window over the built-in icons showing a scene whose render is the test's own,
// with a fake clock, plus a theme of plain, far-apart colours for pixel probes.

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "assets/assets.h"
#include "gui/testing/app/test_app.h"
#include "gui/testing/test_window.h"
#include "gui/windows/scene.h"
#include "theme/theme.h"

namespace halcyra::ui::testing {

// Colours chosen so that every pixel probe can tell them apart.
inline theme::Theme probe_theme() {
  theme::Theme t = theme::Theme::from_colors({});
  t.background = gui::rgb(0xffffff);
  t.foreground = gui::rgb(0x101010);
  t.accent = gui::rgb(0xff0000);
  t.control_background = gui::rgb(0x0000ff);
  t.control_hover_background = gui::rgb(0x00ff00);
  t.muted_foreground = gui::rgb(0x800080);
  t.faint_foreground = gui::rgb(0x008080);
  t.logo_background = gui::rgb(0xffff00);
  t.border = gui::rgb(0x000000);
  return t;
}

struct WindowFixture : ::testing::Test {
  using Build = std::function<gui::AnyElement(gui::Window&, gui::Context<gui::testing::Scene>&)>;

  gui::TestApp app{gui::TestApp::Platform::QtGui};
  gui::testing::TestWindow w{app.cx(), {300, 300}, std::make_shared<assets::Assets>()};
  std::optional<gui::Entity<gui::testing::Scene>> scene;

  void show(Build build) {
    scene = app.cx().new_entity<gui::testing::Scene>(
        [&] { return gui::testing::Scene{std::move(build)}; });
    w.show(gui::AnyView(*scene, app.cx()));
    ASSERT_TRUE(w.tick());
  }
  // Renders the scene again, as a change of its owner would.
  void redraw() {
    scene->update(app.cx(),
                  [](gui::testing::Scene&, gui::Context<gui::testing::Scene>& cx) { cx.notify(); });
    w.tick();
  }
  // Moves the clock and draws the frame that was asked for, if any.
  bool advance_and_tick(std::chrono::milliseconds by) {
    app.advance(by);
    return w.tick();
  }
  const QImage& image() { return w.driver().image(); }
  QColor pixel(gui::Point p) { return image().pixelColor(int(p.x), int(p.y)); }
};

// Whether two colours lie within `tolerance` of each other in every channel.
inline bool close(QColor a, QColor b, int tolerance) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

// The smallest rectangle of pixels inside `region` whose colour is (or, with `unlike`, is
// not) within `tolerance` of `color` in every channel; empty when there is none.
inline QRect ink(const QImage& image, QRect region, QColor color, int tolerance = 40,
                 bool unlike = false) {
  QRect found;
  for (int y = region.top(); y <= region.bottom(); ++y)
    for (int x = region.left(); x <= region.right(); ++x)
      if (close(image.pixelColor(x, y), color, tolerance) != unlike)
        found = found.united(QRect(x, y, 1, 1));
  return found;
}

}  // namespace halcyra::ui::testing
