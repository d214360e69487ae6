#pragma once
// A view whose render is a function, so that each test builds the tree it needs.

#include <functional>

#include "gui/context.h"
#include "gui/element.h"
#include "gui/window.h"

namespace halcyra::gui::testing {

struct Scene {
  std::function<AnyElement(Window&, Context<Scene>&)> build;
  AnyElement render(Window& window, Context<Scene>& cx) { return build(window, cx); }
};

}  // namespace halcyra::gui::testing
