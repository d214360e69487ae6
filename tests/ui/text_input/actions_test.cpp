// The field's actions in the registry and the keys bound to them.

#include "ui/text_input/actions.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace halcyra::ui::text_input {
namespace {

// The bare action names; the registry keys each one under the "text_input::" prefix.
const char* const ACTION_NAMES[] = {
    "Backspace",
    "Delete",
    "Left",
    "Right",
    "SelectLeft",
    "SelectRight",
    "SelectAll",
    "Home",
    "End",
    "SelectToHome",
    "SelectToEnd",
    "WordLeft",
    "WordRight",
    "SelectWordLeft",
    "SelectWordRight",
    "DeleteWordLeft",
    "DeleteWordRight",
    "DeleteToHome",
    "DeleteToEnd",
    "ShowCharacterPalette",
    "Paste",
    "Cut",
    "Copy",
    "Clear",
};

// Each action must build from a null JSON value and from an object with an unrelated key, which
// shows the parameters are ignored. The built action must report the registry's name and type, and
// its clone must compare equal.
TEST(TextInputActions, AllAreRegisteredAndBuiltFromAnyJson) {
  for (const char* name : ACTION_NAMES) {
    const std::string full = std::string("text_input::") + name;
    const gui::ActionEntry* entry = gui::ActionRegistry::global().find(full);
    ASSERT_NE(entry, nullptr) << full;
    EXPECT_EQ(entry->documentation, std::nullopt) << full;
    for (const nlohmann::json& value : {nlohmann::json(), nlohmann::json{{"x", 1}}}) {
      auto built = gui::ActionRegistry::global().build(full, value);
      ASSERT_TRUE(built) << full;
      EXPECT_EQ((*built)->name(), full);
      EXPECT_EQ((*built)->type(), entry->type);
      EXPECT_TRUE((*built)->clone()->equals(**built)) << full;
    }
  }
  // Equality separates different actions, while two instances of the same action are equal.
  EXPECT_FALSE(Copy().equals(Cut()));
  EXPECT_TRUE(Copy().equals(Copy()));
}

// Only the parsed keystroke varies; the other two KeyInput fields stay empty, so matching depends
// on the keystroke alone.
gui::KeyInput key(std::string_view text) {
  return {gui::Keystroke::parse(text).value(), std::nullopt, {}};
}

// The two batches hold 15 and 16 bindings, 31 in all, which is the number of cases below.
TEST(TextInputBindings, EveryKeyReachesItsActionInsideTheField) {
  gui::Keymap keymap;
  const auto batches = key_bindings();
  EXPECT_EQ(batches[0].size(), 15u);
  EXPECT_EQ(batches[1].size(), 16u);
  for (const auto& batch : batches) ASSERT_TRUE(keymap.add(batch));

  struct Case {
    const char* keystroke;
    const char* action;
  };
  const Case cases[] = {
      {"backspace", "Backspace"},
      {"delete", "Delete"},
      {"left", "Left"},
      {"right", "Right"},
      {"shift-left", "SelectLeft"},
      {"shift-right", "SelectRight"},
      {"home", "Home"},
      {"end", "End"},
      {"up", "Home"},
      {"down", "End"},
      {"shift-home", "SelectToHome"},
      {"shift-up", "SelectToHome"},
      {"shift-end", "SelectToEnd"},
      {"shift-down", "SelectToEnd"},
      {"escape", "Clear"},
      {"ctrl-a", "SelectAll"},
      {"ctrl-v", "Paste"},
      {"ctrl-c", "Copy"},
      {"ctrl-x", "Cut"},
      {"ctrl-left", "WordLeft"},
      {"ctrl-right", "WordRight"},
      {"ctrl-shift-left", "SelectWordLeft"},
      {"ctrl-shift-right", "SelectWordRight"},
      {"ctrl-backspace", "DeleteWordLeft"},
      {"ctrl-delete", "DeleteWordRight"},
      {"ctrl-shift-backspace", "DeleteToHome"},
      {"ctrl-shift-delete", "DeleteToEnd"},
      {"ctrl-k", "DeleteToEnd"},
      {"shift-insert", "Paste"},
      {"ctrl-insert", "Copy"},
      {"shift-delete", "Cut"},
  };
  // The context stack runs from outer to inner: the stations view, then the field's own
  // KEY_CONTEXT.
  const gui::KeyContext field = gui::KeyContext::parse("Halcyra stations").value();
  const gui::KeyContext inner = gui::KeyContext::parse(KEY_CONTEXT).value();
  const std::vector<gui::KeyContext> inside{field, inner};
  for (const Case& c : cases) {
    auto found = keymap.matches(key(c.keystroke), inside);
    // Exactly one match means no two bindings in the batches claim the same keystroke inside the
    // field.
    ASSERT_EQ(found.size(), 1u) << c.keystroke;
    EXPECT_EQ(found[0]->action->name(), std::string("text_input::") + c.action) << c.keystroke;
    // With only the outer context on the stack nothing matches, so every binding needs the field's
    // context.
    EXPECT_TRUE(keymap.matches(key(c.keystroke), std::span(&field, 1)).empty()) << c.keystroke;
  }
}

}  // namespace
}  // namespace halcyra::ui::text_input
