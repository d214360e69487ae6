#pragma once
// A view whose render is a function, so that each test builds the tree it needs.

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "gui/elements/element.h"
#include "gui/elements/window.h"
#include "gui/runtime/context.h"
#include "gui/testing/app/test_app.h"
#include "gui/testing/test_window.h"

namespace halcyra::gui::testing {

inline const Hsla RED{0, 1, 0.5f, 1}, BLUE{0.66f, 1, 0.5f, 1}, GREEN{0.33f, 1, 0.5f, 1};

struct Scene {
  std::function<AnyElement(Window&, Context<Scene>&)> build;
  AnyElement render(Window& window, Context<Scene>& cx) { return build(window, cx); }
};

// A 200 × 200 test window showing one Scene, drawn once by `show` and again by `redraw`.
struct SceneTest : ::testing::Test {
  TestApp app{TestApp::Platform::QtGui};
  TestWindow w{app.cx(), {200, 200}};
  std::optional<Entity<Scene>> scene;

  void show(std::function<AnyElement(Window&, Context<Scene>&)> build) {
    scene = app.cx().new_entity<Scene>([&] { return Scene{std::move(build)}; });
    w.show(AnyView(*scene, app.cx()));
    ASSERT_TRUE(w.tick());
  }
  void redraw() {
    scene->update(app.cx(), [](Scene&, Context<Scene>& cx) { cx.notify(); });
    w.tick();
  }
};

}  // namespace halcyra::gui::testing
