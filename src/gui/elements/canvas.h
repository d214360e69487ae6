#pragma once
// A canvas: a styled box whose painting is the caller's. Its prepaint step gets the final
// bounds in window coordinates and returns a state, which its paint step receives.

#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

#include "gui/elements/leaf.h"

namespace halcyra::gui {

template <typename State>
class Canvas : public Leaf<Canvas<State>> {
 public:
  using Prepaint = std::function<State(Bounds, Window&)>;
  using Paint = std::function<void(Bounds, State&, Window&)>;
  Canvas(Prepaint prepaint, Paint paint)
      : prepaint_(std::move(prepaint)), paint_(std::move(paint)) {}

  void prepaint(Bounds bounds, Window& window) override {
    this->start_record(bounds, window);
    state_.emplace(prepaint_(bounds, window));
  }
  void paint(Bounds bounds, Window& window) override {
    if (this->record_) window.note_painted(*this->record_, bounds);
    if (state_) paint_(bounds, *state_, window);
  }

 private:
  Prepaint prepaint_;
  Paint paint_;
  std::optional<State> state_;
};

// `prepaint(bounds, window) -> State` and `paint(bounds, State&, window)`.
template <typename P, typename F>
auto canvas(P prepaint, F paint) {
  using State = std::invoke_result_t<P, Bounds, Window&>;
  return Canvas<State>(std::move(prepaint), std::move(paint));
}

}  // namespace halcyra::gui
