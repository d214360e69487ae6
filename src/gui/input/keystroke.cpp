/*
 * Converts between binding text and Keystroke. `parse` splits leading modifier words off at "-",
 * sets one flag for each, and checks the rest against the accepted key names. `text` writes the
 * modifiers in a fixed order, so parsing and printing gives a canonical form where "secondary"
 * becomes "ctrl-" and "super" becomes "cmd-".
 */
#include "gui/input/keystroke.h"

#include <algorithm>
#include <array>

namespace halcyra::gui {
namespace {

constexpr std::array NAMED_KEYS = {
    "backspace", "delete",   "left",   "right", "up",    "down", "home",   "end",
    "pageup",    "pagedown", "escape", "space", "enter", "tab",  "insert", "menu",
};

bool is_known_key(std::string_view key) {
  if (key.size() == 1) {
    unsigned char c = key[0];
    // A single character must be printable ASCII other than space; upper-case letters are refused,
    // so a letter key is always given in lower case.
    return c > 0x20 && c < 0x7f && !(c >= 'A' && c <= 'Z');
  }
  if (std::ranges::find(NAMED_KEYS, key) != NAMED_KEYS.end()) return true;
  // Function keys "f1" to "f24": one or two digits after 'f', so "f0", "f25" and "fx" fail, while
  // a lone "f" was already taken as a letter above.
  if (key.size() >= 2 && key.size() <= 3 && key[0] == 'f') {
    int n = 0;
    for (char c : key.substr(1)) {
      if (c < '0' || c > '9') return false;
      n = n * 10 + (c - '0');
    }
    return n >= 1 && n <= 24;
  }
  return false;
}

}  // namespace

Result<Keystroke> Keystroke::parse(std::string_view text) {
  auto refuse = [&](const std::string& why) {
    return fail(Error::other("invalid keystroke \"" + std::string(text) + "\": " + why));
  };
  if (text.empty()) return refuse("empty");
  if (text.find_first_of(" \t\n") != std::string_view::npos) return refuse("contains a space");
  Keystroke stroke;
  std::string_view rest = text;
  // A "-" at the start of the rest is the minus key, not a separator.
  for (size_t dash = rest.find('-'); dash != std::string_view::npos && dash > 0;
       dash = rest.find('-')) {
    std::string_view m = rest.substr(0, dash);
    // Example: "ctrl--" takes modifier "ctrl" and leaves "-", whose dash is at 0, so the loop ends
    // and the key is "-"; "ctrl-" leaves nothing and is refused as "no key".
    rest.remove_prefix(dash + 1);
    bool* flag = m == "ctrl" || m == "secondary" ? &stroke.modifiers.control
                 : m == "alt"                    ? &stroke.modifiers.alt
                 : m == "shift"                  ? &stroke.modifiers.shift
                 : m == "cmd" || m == "super"    ? &stroke.modifiers.platform
                 : m == "fn"                     ? &stroke.modifiers.function
                                                 : nullptr;
    if (!flag) return refuse("unknown modifier \"" + std::string(m) + "\"");
    // Two aliases of one modifier, as in "ctrl-secondary-a", set the same flag and are refused
    // here too.
    if (*flag) return refuse("modifier \"" + std::string(m) + "\" given twice");
    *flag = true;
  }
  std::string_view key = rest;
  if (key.empty()) return refuse("no key");
  if (!is_known_key(key)) return refuse("unknown key \"" + std::string(key) + "\"");
  stroke.key = std::string(key);
  return stroke;
}

std::string Keystroke::text() const {
  std::string out;
  // The order is fixed whatever the input order was, so "shift-ctrl-a" prints as "ctrl-shift-a".
  if (modifiers.control) out += "ctrl-";
  if (modifiers.alt) out += "alt-";
  if (modifiers.shift) out += "shift-";
  if (modifiers.platform) out += "cmd-";
  if (modifiers.function) out += "fn-";
  return out + key;
}

}  // namespace halcyra::gui
