#pragma once
// A text field entity in a test application with Qt, counting the `Changed` it emits.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

#include "gui/testing/app/test_app.h"
#include "ui/text_input/text_input.h"

namespace halcyra::ui::text_input::testing {

// A combining acute accent: "e" + ACUTE is one grapheme of three bytes.
inline const std::string ACUTE = "\xcc\x81";

inline const TextInputColors TEST_COLORS{
    .text_color = gui::rgb(0x202020),
    .placeholder_color = gui::rgb(0x909090),
    .cursor_color = gui::rgb(0x0050ff),
    .selection_color = gui::rgb(0xffd080),
};

class FieldTest : public ::testing::Test {
 protected:
  // A field holding `text` with the caret at the end.
  void make(std::string text, std::string placeholder = "Search stations or countries") {
    field.emplace(app.cx().new_entity<TextInput>(
        [&] { return TextInput(std::move(text), std::move(placeholder), TEST_COLORS); }));
    changes = 0;
    subscription = app.cx().subscribe<Changed>(
        *field, [this](gui::Entity<TextInput>, const Changed&, gui::AppContext&) { ++changes; });
  }
  // Runs `fn(TextInput&, Context&)` as one update and delivers its effects.
  template <typename F>
  decltype(auto) edit(F&& fn) {
    return field->update(app.cx(), std::forward<F>(fn));
  }
  const TextInput& state() { return field->read(app.cx()); }
  const std::string& text() { return *state().content; }
  void select(ByteRange range, bool reversed = false) {
    edit([&](TextInput& t, gui::Context<TextInput>&) {
      t.selected_range = range;
      t.selection_reversed = reversed;
    });
  }

  gui::TestApp app{gui::TestApp::Platform::QtGui};
  std::optional<gui::Entity<TextInput>> field;
  gui::Subscription subscription;
  int changes = 0;
};

}  // namespace halcyra::ui::text_input::testing
