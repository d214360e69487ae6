#pragma once
// The field's 24 editing actions, registered as "text_input::<Name>" when the program loads,
// and its key bindings in the key context "TextInput".

#include <array>
#include <vector>

#include "gui/input/keymap.h"
#include "gui/runtime/action.h"
#include "gui/runtime/context.h"

namespace halcyra::ui::text_input {

#define HALCYRA_TEXT_INPUT_ACTION(Name)                       \
  struct Name : gui::UnitAction<Name> {                       \
    static constexpr const char* NAME = "text_input::" #Name; \
  };                                                          \
  HALCYRA_REGISTER_ACTION(Name)

HALCYRA_TEXT_INPUT_ACTION(Backspace);
HALCYRA_TEXT_INPUT_ACTION(Delete);
HALCYRA_TEXT_INPUT_ACTION(Left);
HALCYRA_TEXT_INPUT_ACTION(Right);
HALCYRA_TEXT_INPUT_ACTION(SelectLeft);
HALCYRA_TEXT_INPUT_ACTION(SelectRight);
HALCYRA_TEXT_INPUT_ACTION(SelectAll);
HALCYRA_TEXT_INPUT_ACTION(Home);
HALCYRA_TEXT_INPUT_ACTION(End);
HALCYRA_TEXT_INPUT_ACTION(SelectToHome);
HALCYRA_TEXT_INPUT_ACTION(SelectToEnd);
HALCYRA_TEXT_INPUT_ACTION(WordLeft);
HALCYRA_TEXT_INPUT_ACTION(WordRight);
HALCYRA_TEXT_INPUT_ACTION(SelectWordLeft);
HALCYRA_TEXT_INPUT_ACTION(SelectWordRight);
HALCYRA_TEXT_INPUT_ACTION(DeleteWordLeft);
HALCYRA_TEXT_INPUT_ACTION(DeleteWordRight);
HALCYRA_TEXT_INPUT_ACTION(DeleteToHome);
HALCYRA_TEXT_INPUT_ACTION(DeleteToEnd);
HALCYRA_TEXT_INPUT_ACTION(ShowCharacterPalette);
HALCYRA_TEXT_INPUT_ACTION(Paste);
HALCYRA_TEXT_INPUT_ACTION(Cut);
HALCYRA_TEXT_INPUT_ACTION(Copy);
HALCYRA_TEXT_INPUT_ACTION(Clear);

#undef HALCYRA_TEXT_INPUT_ACTION

// The key context the field declares and its bindings apply in.
inline constexpr const char* KEY_CONTEXT = "TextInput";

// The field's 31 bindings in the order they are added: a batch of 15, then one of 16 with
// the desktop's Ctrl combinations (select all, clipboard, word and line-part edits) and the
// older clipboard keys.
std::array<std::vector<gui::BindingSpec>, 2> key_bindings();
// Adds both batches to the application's key map; a binding it refuses ends the program.
void bind_keys(gui::AppContext& cx);

}  // namespace halcyra::ui::text_input
