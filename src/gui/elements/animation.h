#pragma once
// Animation elements: a child rebuilt every frame from the progress of an animation. The
// start time is keyed state under the element id, so re-renders do not restart it; while
// it runs (always, when it repeats) it asks the window for the next frame.

#include <chrono>
#include <functional>
#include <utility>

#include "gui/elements/element.h"
#include "gui/elements/element_id.h"

namespace halcyra::gui {

struct Animation {
  std::chrono::duration<double> duration{1};
  bool repeats = false;
  // Maps linear progress (0 to 1) to the progress handed to the builder.
  std::function<float(float)> easing = [](float t) { return t; };

  Animation&& repeat() {
    repeats = true;
    return std::move(*this);
  }
  Animation&& with_easing(std::function<float(float)> fn) {
    easing = std::move(fn);
    return std::move(*this);
  }
};

class AnimationElement : public Element {
 public:
  AnimationElement(ElementId id, Animation animation, std::function<AnyElement(float)> build)
      : id_(std::move(id)), animation_(std::move(animation)), build_(std::move(build)) {}

  LayoutId request_layout(Window& window) override;
  void prepaint(Bounds, Window& window) override { child_.prepaint(window); }
  void paint(Bounds, Window& window) override { child_.paint(window); }

 private:
  ElementId id_;
  Animation animation_;
  std::function<AnyElement(float)> build_;
  AnyElement child_;
};

// `build(progress)` makes the element for the eased progress of the animation. It runs at
// every layout of the element, also at later frames' layouts of a cached view's tree long
// after the render that made it returned: it must hold what it reads by value (or share
// it), never refer to the render's locals.
inline AnimationElement with_animation(ElementId id, Animation animation,
                                       std::function<AnyElement(float)> build) {
  return AnimationElement(std::move(id), std::move(animation), std::move(build));
}

}  // namespace halcyra::gui
