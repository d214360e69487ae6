#pragma once
// Keystrokes in the binding notation: modifiers and a key joined by "-" ("ctrl-shift-left",
// "alt-backspace", "secondary-,"). "secondary" is Ctrl here; "cmd" is the Super key.

#include <string>
#include <string_view>

#include "error/error.h"

namespace halcyra::gui {

struct Modifiers {
  bool control = false;
  bool alt = false;
  bool shift = false;
  bool platform = false;  // Super ("cmd")
  bool function = false;  // "fn"
  friend bool operator==(const Modifiers&, const Modifiers&) = default;
};

struct Keystroke {
  Modifiers modifiers;
  // Lower-case key name: "a", "1", ",", "left", "backspace", "space", "f5", ...
  std::string key;

  // Parses one keystroke; refuses unknown modifiers or keys with a message naming the text.
  static Result<Keystroke> parse(std::string_view text);
  // The notation parse accepts ("ctrl-shift-left").
  std::string text() const;
  friend bool operator==(const Keystroke&, const Keystroke&) = default;
};

}  // namespace halcyra::gui
