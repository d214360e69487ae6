#pragma once
// A text field drawn in an offscreen test window, inside a root that declares the key
// context "Halcyra" and answers `ShowPlayer`, as the program's root view does.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

#include "gui/elements/div.h"
#include "gui/elements/view.h"
#include "gui/runtime/action.h"
#include "gui/testing/app/test_app.h"
#include "gui/testing/test_window.h"
#include "ui/text_input/text_input.h"

namespace halcyra::ui::text_input::testing {

struct ShowPlayer : gui::UnitAction<ShowPlayer> {
  static constexpr const char* NAME = "text_input_test::ShowPlayer";
};

// Hues that no antialiased edge of another of them on white passes through.
inline const TextInputColors WINDOW_COLORS{
    .text_color = gui::rgb(0xc00000),
    .placeholder_color = gui::rgb(0x00a000),
    .cursor_color = gui::rgb(0x0000ff),
    .selection_color = gui::rgb(0xffe000),
};
inline constexpr const char* PLACEHOLDER = "Search stations or countries";

struct Root {
  gui::Entity<TextInput> field;
  int shown_player = 0;
  gui::AnyElement render(gui::Window&, gui::Context<Root>& cx) {
    const gui::WeakEntity<Root> self = cx.weak_entity();
    return gui::div()
        .id("root")
        .key_context("Halcyra")
        .on_action<ShowPlayer>([self](const ShowPlayer&, gui::Window&, gui::AppContext& cx) {
          self.update(cx, [](Root& r, gui::Context<Root>&) { ++r.shown_player; });
        })
        .size_full()
        .bg(gui::white())
        .p(10)
        .text_size(16)
        .child(gui::div().id("field").w(200).child(gui::AnyView(field, cx)));
  }
};

class FieldWindowTest : public ::testing::Test {
 protected:
  void show(std::string text) {
    field.emplace(app.cx().new_entity<TextInput>(
        [&] { return TextInput(std::move(text), PLACEHOLDER, WINDOW_COLORS); }));
    root.emplace(app.cx().new_entity<Root>([&] { return Root{*field}; }));
    w.show(gui::AnyView(*root, app.cx()));
    ASSERT_TRUE(w.tick());
  }
  // Runs `fn(TextInput&, Context&)` on the field and draws the frame it causes.
  template <typename F>
  void edit(F&& fn) {
    field->update(app.cx(), std::forward<F>(fn));
    w.tick();
  }
  void focus() {
    w.window().interaction().focus(state().focus_handle);
    w.tick();
  }
  const TextInput& state() { return field->read(app.cx()); }
  const std::string& text() { return *state().content; }
  gui::Bounds bounds() { return w.bounds("field"); }
  // The window x of a byte offset on the painted line.
  float x_of(std::size_t offset) {
    return bounds().left() - state().scroll_x + state().last_layout->x_for_index(offset);
  }

  gui::TestApp app{gui::TestApp::Platform::QtGui};
  gui::testing::TestWindow w{app.cx(), {300, 60}};
  std::optional<gui::Entity<TextInput>> field;
  std::optional<gui::Entity<Root>> root;
};

}  // namespace halcyra::ui::text_input::testing
