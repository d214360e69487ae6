/*
 * Builds the field's element tree: a container in the field's key context whose action and mouse
 * listeners each reach the field through a weak handle and forward to one of its methods, with the
 * painted TextElement as its only child. Listeners hold the weak handle, not the field, and go
 * through update to reach it. Only the Clear listener lets a keystroke go on: when the field
 * reports it unhandled, or update yields no value, the action propagates to enclosing bindings.
 */
#include "gui/elements/div.h"
#include "gui/elements/window.h"
#include "ui/text_input/actions.h"
#include "ui/text_input/field_element.h"
#include "ui/text_input/text_input.h"

namespace halcyra::ui::text_input {
namespace {

using Field = gui::WeakEntity<TextInput>;

// A listener that runs `fn(TextInput&, const Event&, Window&, Context&)` on the field.
template <typename F>
auto on_field(Field field, F fn) {
  // Captures field and fn by value, so the listener can be stored in the element and called any
  // number of times after on_field returns; the event type is deduced per listener.
  return [field = std::move(field), fn = std::move(fn)](const auto& event, gui::Window& window,
                                                        gui::AppContext& cx) {
    // update lends the field together with its own context, and fn gets that context rather than
    // the app context, so handlers can emit events on the field and ask for repaints.
    field.update(cx,
                 [&](TextInput& t, gui::Context<TextInput>& tcx) { fn(t, event, window, tcx); });
  };
}

// An action listener that calls one handler of the field.
template <void (TextInput::*Handler)(gui::Context<TextInput>&)>
auto handle(Field field) {
  // Handler is a template argument, so each action gets its own listener with the member call
  // fixed at compile time; the action value itself is ignored.
  return on_field(std::move(field), [](TextInput& t, const auto&, gui::Window&,
                                       gui::Context<TextInput>& tcx) { (t.*Handler)(tcx); });
}

// Used for both the release inside and the release outside the field, so a drag that ends beyond
// the field's bounds still reaches on_mouse_up.
void release(TextInput& t, const gui::MouseUpEvent&, gui::Window&, gui::Context<TextInput>&) {
  t.on_mouse_up();
}

}  // namespace

gui::AnyElement TextInput::render(gui::Window&, gui::Context<TextInput>& cx) {
  // A weak handle, so the listeners stored in the element tree do not keep the field alive.
  const Field self = cx.weak_entity();
  return gui::div()
      .flex()
      .w_full()
      .key_context(KEY_CONTEXT)
      .track_focus(focus_handle)
      .cursor(gui::Cursor::Text)
      .on_action<Backspace>(handle<&TextInput::backspace>(self))
      .on_action<Delete>(handle<&TextInput::delete_forward>(self))
      .on_action<Left>(handle<&TextInput::left>(self))
      .on_action<Right>(handle<&TextInput::right>(self))
      .on_action<SelectLeft>(handle<&TextInput::select_left>(self))
      .on_action<SelectRight>(handle<&TextInput::select_right>(self))
      .on_action<SelectAll>(handle<&TextInput::select_all>(self))
      .on_action<Home>(handle<&TextInput::home>(self))
      .on_action<End>(handle<&TextInput::end>(self))
      .on_action<SelectToHome>(handle<&TextInput::select_to_home>(self))
      .on_action<SelectToEnd>(handle<&TextInput::select_to_end>(self))
      .on_action<WordLeft>(handle<&TextInput::word_left>(self))
      .on_action<WordRight>(handle<&TextInput::word_right>(self))
      .on_action<SelectWordLeft>(handle<&TextInput::select_word_left>(self))
      .on_action<SelectWordRight>(handle<&TextInput::select_word_right>(self))
      .on_action<DeleteWordLeft>(handle<&TextInput::delete_word_left>(self))
      .on_action<DeleteWordRight>(handle<&TextInput::delete_word_right>(self))
      .on_action<DeleteToHome>(handle<&TextInput::delete_to_home>(self))
      .on_action<DeleteToEnd>(handle<&TextInput::delete_to_end>(self))
      .on_action<ShowCharacterPalette>(
          [](const ShowCharacterPalette&, gui::Window&, gui::AppContext&) {
            // The handler is static and needs no field, so this listener captures nothing.
            TextInput::show_character_palette();
          })
      .on_action<Paste>(handle<&TextInput::paste>(self))
      .on_action<Cut>(handle<&TextInput::cut>(self))
      .on_action<Copy>([self](const Copy&, gui::Window&, gui::AppContext& cx) {
        // copy is const and edits nothing, so the field's context goes unused.
        self.update(cx, [](TextInput& t, gui::Context<TextInput>&) { t.copy(); });
      })
      .on_action<Clear>(
          [self](const Clear&, gui::ActionContext& acx, gui::Window&, gui::AppContext& cx) {
            // update wraps the lambda's result in an optional; an empty optional counts as
            // unhandled below.
            const auto handled = self.update(
                cx, [](TextInput& t, gui::Context<TextInput>& tcx) { return t.clear(tcx); });
            // Lets an enclosing binding take the Clear keystroke when the field was already empty.
            if (!handled.value_or(false)) acx.propagate();
          })
      .on_mouse_down(gui::MouseButton::Left,
                     on_field(self,
                              [](TextInput& t, const gui::MouseDownEvent& event,
                                 gui::Window& window, gui::Context<TextInput>& tcx) {
                                // The event's Shift flag chooses between extending the selection
                                // and starting a new one; the window lets the field take focus.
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
