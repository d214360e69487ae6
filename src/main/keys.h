#pragma once
// The application's key bindings, after the text field's and the station list's own.

#include <array>
#include <vector>

#include "gui/input/keymap.h"
#include "gui/runtime/context.h"

namespace halcyra::shell {

// The key contexts the root view declares: every tab, and the player tab alone.
inline constexpr const char* ROOT_CONTEXT = "Halcyra";
inline constexpr const char* PLAYER_TAB_CONTEXT = "Halcyra && player";

// The application's two batches, in the order they are added.
std::array<std::vector<gui::BindingSpec>, 2> key_bindings();

// Adds the text field's and the station list's bindings, then the application's; a refused
// binding ends the program.
void bind_keys(gui::AppContext& cx);

}  // namespace halcyra::shell
