#pragma once
// Qt's key presses in the binding notation: modifiers, the key's name ("left", "backspace",
// "f5", ",", "a"), the printable text, and the key that the same physical key gives in the
// US layout, so that bindings also answer under a non-Latin layout.

#include <QKeyEvent>
#include <cstdint>
#include <optional>
#include <string>

#include "gui/input/keymap.h"

namespace halcyra::gui {

// None for a press of a modifier alone, or of a key the notation has no name for.
std::optional<KeyInput> key_input(const QKeyEvent& event);

// The printable key ("a", "1", ",") of an XKB keycode (the native scan code of X11 and
// Wayland key events) in the US layout; none for other keys or when no keymap loads.
std::optional<std::string> us_layout_key(std::uint32_t keycode);

}  // namespace halcyra::gui
