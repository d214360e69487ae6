/*
 * Turns Qt key events into KeyInput. A key gets a name (a named key such as "left" or "f5",
 * otherwise its lower-cased character), the modifier flags, the typed text, and, when it differs
 * from that name, the name the same physical key has on a US layout. The US-layout name is looked
 * up from the native scan code through an XKB keymap that is compiled once, on first use, and
 * shared by every later call.
 */
#include "gui/input/key_event_qt.h"

#include <xkbcommon/xkbcommon.h>

#include <memory>

namespace halcyra::gui {
namespace {

// Deleters that let unique_ptr release the XKB objects by dropping their references.
struct ContextFree {
  void operator()(xkb_context* c) const { xkb_context_unref(c); }
};
struct KeymapFree {
  void operator()(xkb_keymap* k) const { xkb_keymap_unref(k); }
};

// Built once, on first use; null when the XKB data is missing.
xkb_keymap* us_keymap() {
  // A static local, so the lambda runs once; the context is unreferenced when the lambda returns
  // and only the keymap is kept.
  static const auto keymap = [] {
    std::unique_ptr<xkb_context, ContextFree> context(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
    std::unique_ptr<xkb_keymap, KeymapFree> map;
    if (!context) return map;
    // Rules, model and layout, with an empty variant and no options.
    xkb_rule_names names{"evdev", "pc105", "us", "", ""};
    map.reset(xkb_keymap_new_from_names(context.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS));
    return map;
  }();
  return keymap.get();
}

std::string lower_ascii(char32_t c) {
  // Only A to Z are lowered; every caller passes a printable ASCII value here.
  if (c >= 'A' && c <= 'Z') c = c - 'A' + 'a';
  return std::string(1, static_cast<char>(c));
}

std::optional<std::string> named_key(int key) {
  switch (key) {
    case Qt::Key_Backspace:
      return "backspace";
    case Qt::Key_Delete:
      return "delete";
    case Qt::Key_Left:
      return "left";
    case Qt::Key_Right:
      return "right";
    case Qt::Key_Up:
      return "up";
    case Qt::Key_Down:
      return "down";
    case Qt::Key_Home:
      return "home";
    case Qt::Key_End:
      return "end";
    case Qt::Key_PageUp:
      return "pageup";
    case Qt::Key_PageDown:
      return "pagedown";
    case Qt::Key_Escape:
      return "escape";
    case Qt::Key_Space:
      return "space";
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return "enter";
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      return "tab";
    case Qt::Key_Insert:
      return "insert";
    case Qt::Key_Menu:
      return "menu";
    default:
      break;
  }
  // F1 to F24 have consecutive Qt codes, so Key_F5 gives "f5".
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return "f" + std::to_string(key - Qt::Key_F1 + 1);
  return std::nullopt;
}

// The name of a key that types a character: ASCII lower-cased, others as the lower-case
// character itself.
std::optional<std::string> character_key(int key) {
  // Printable ASCII other than space; space already has its own name.
  if (key > 0x20 && key < 0x7f) return lower_ascii(static_cast<char32_t>(key));
  // Rejects the C1 control range and values past the last Unicode code point.
  if (key < 0xa0 || key > 0x10ffff) return std::nullopt;
  QString character = QString::fromUcs4(reinterpret_cast<const char32_t*>(&key), 1);
  return character.toLower().toStdString();
}

}  // namespace

std::optional<std::string> us_layout_key(std::uint32_t keycode) {
  xkb_keymap* keymap = us_keymap();
  if (!keymap || keycode < xkb_keymap_min_keycode(keymap) ||
      keycode > xkb_keymap_max_keycode(keymap))
    return std::nullopt;
  const xkb_keysym_t* syms = nullptr;
  // Level 0 of layout 0 gives the unshifted symbol; a key with no symbols there gets no name.
  if (xkb_keymap_key_get_syms_by_level(keymap, keycode, 0, 0, &syms) < 1) return std::nullopt;
  std::uint32_t c = xkb_keysym_to_utf32(syms[0]);
  // Only printable ASCII other than space is kept, so keys whose symbol is, for example, Return or
  // a letter outside ASCII give nothing.
  if (c <= 0x20 || c >= 0x7f) return std::nullopt;
  return lower_ascii(c);
}

std::optional<KeyInput> key_input(const QKeyEvent& event) {
  const int key = event.key();
  std::optional<std::string> name = named_key(key);
  if (!name) name = character_key(key);
  // A key that is neither named nor a character, such as Shift pressed alone, produces no input.
  if (!name) return std::nullopt;
  KeyInput input;
  Qt::KeyboardModifiers m = event.modifiers();
  input.keystroke.modifiers.control = m.testFlag(Qt::ControlModifier);
  input.keystroke.modifiers.alt = m.testFlag(Qt::AltModifier);
  input.keystroke.modifiers.shift = m.testFlag(Qt::ShiftModifier);
  // Qt's Meta modifier becomes the platform modifier.
  input.keystroke.modifiers.platform = m.testFlag(Qt::MetaModifier);
  input.keystroke.key = std::move(*name);
  input.text = event.text().toStdString();
  // latin_key is set only when the US-layout name differs, as when a non-Latin layout types a
  // letter on the key that a US layout maps to "a".
  if (auto latin = us_layout_key(event.nativeScanCode()); latin && *latin != input.keystroke.key)
    input.latin_key = std::move(latin);
  return input;
}

}  // namespace halcyra::gui
