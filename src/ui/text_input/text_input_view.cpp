#include "gui/div.h"
#include "gui/window.h"
#include "ui/text_input/actions.h"
#include "ui/text_input/text_element.h"
#include "ui/text_input/text_input.h"

namespace halcyra::ui::text_input {
namespace {

// Runs `fn(TextInput&, Context<TextInput>&)` on the field while it exists.
template <typename F>
auto on_field(gui::WeakEntity<TextInput> field, F fn) {
  return [field = std::move(field), fn = std::move(fn)](const auto& event, gui::Window& window,
                                                        gui::AppContext& cx) {
    field.update(cx,
                 [&](TextInput& t, gui::Context<TextInput>& tcx) { fn(t, event, window, tcx); });
  };
}

void release(TextInput& t, const gui::MouseUpEvent&, gui::Window&, gui::Context<TextInput>&) {
  t.on_mouse_up();
}

}  // namespace

gui::AnyElement TextInput::render(gui::Window&, gui::Context<TextInput>& cx) {
  const gui::WeakEntity<TextInput> self = cx.weak_entity();
  return gui::div()
      .flex()
      .w_full()
      .cursor(gui::Cursor::Text)
      .track_focus(focus_handle)
      .on_mouse_down(gui::MouseButton::Left,
                     on_field(self,
                              [](TextInput& t, const gui::MouseDownEvent& event,
                                 gui::Window& window, gui::Context<TextInput>& tcx) {
                                t.on_mouse_down(event.position, event.shift, window, tcx);
                              }))
      .on_mouse_up(gui::MouseButton::Left, on_field(self, release))
      .on_mouse_up_out(gui::MouseButton::Left, on_field(self, release))
      .on_mouse_move(on_field(
          self, [](TextInput& t, const gui::MouseMoveEvent& event, gui::Window&,
                   gui::Context<TextInput>& tcx) { t.on_mouse_move(event.position, tcx); }))
      .child(TextElement(cx.entity(), cx));
}

}  // namespace halcyra::ui::text_input
