#pragma once
// The single-line text field: its text, caret and selection, the text an input method is
// composing, and the geometry of its last paint. It edits through its 24 actions, the mouse,
// the clipboard and the input methods, and emits `Changed` after every replacement of its
// text, also one that leaves the text as it was. Main thread only.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "gui/elements/color.h"
#include "gui/elements/element.h"
#include "gui/elements/text.h"
#include "gui/input/focus.h"
#include "gui/input/input_method.h"
#include "gui/runtime/context.h"
#include "gui/runtime/geometry.h"
#include "ui/text_input/text_offsets.h"

namespace halcyra::gui {
class Window;
}

namespace halcyra::ui::text_input {

struct TextInputColors {
  gui::Hsla text_color;
  gui::Hsla placeholder_color;
  gui::Hsla cursor_color;
  gui::Hsla selection_color;
};

// Emitted after every replacement of the field's text.
struct Changed {};

// The field keeps at most this many characters (code points): a text given to it at its
// creation is cut to it, and an insertion is cut to what still fits. Far more than a search
// needs, and few enough that every edit and paint stays quick.
inline constexpr std::size_t MAX_CHARS = 4000;

class TextInput {
 public:
  // The caret at the end of `content` (cut to MAX_CHARS); a new focus handle.
  TextInput(std::string content, std::string placeholder, TextInputColors colors);

  // Never null; every edit replaces it whole, so a reader may keep what it read.
  std::shared_ptr<const std::string> content;
  std::string placeholder;
  gui::FocusHandle focus_handle;
  ByteRange selected_range;
  bool selection_reversed = false;  // the caret is at the start of the selection
  std::optional<ByteRange> marked_range;
  std::shared_ptr<const gui::ShapedLine> last_layout;
  std::optional<gui::Bounds> last_bounds;
  // How far the last paint moved the line left of `last_bounds` to keep the caret inside.
  float scroll_x = 0;
  bool is_selecting = false;
  // The owner may replace these at any time; the next paint uses them.
  TextInputColors colors;

  // A full-width container in the key context "TextInput" that tracks the focus handle,
  // shows the I-beam cursor, answers the field's actions and the left mouse button, and
  // holds the field's `TextElement`.
  gui::AnyElement render(gui::Window& window, gui::Context<TextInput>& cx);

  // Empties the field and forgets its geometry; emits `Changed` and repaints.
  void reset(gui::Context<TextInput>& cx);

  // The one edit besides `reset`: replaces `range` (UTF-16), else the marked text, else the
  // selection, by `text`, with the caret after it; emits `Changed` and repaints.
  void replace_text_in_range(std::optional<gui::Utf16Range> range, std::string_view text,
                             gui::Context<TextInput>& cx);

  gui::Utf16Range range_to_utf16(ByteRange range) const;
  ByteRange range_from_utf16(gui::Utf16Range range) const;

  std::size_t previous_boundary(std::size_t offset) const;
  std::size_t next_boundary(std::size_t offset) const;
  std::size_t previous_word_start(std::size_t offset) const;
  std::size_t next_word_end(std::size_t offset) const;

  // The caret end of the selection.
  std::size_t cursor_offset() const;
  // Collapses the selection at `offset`.
  void move_to(std::size_t offset, gui::Context<TextInput>& cx);
  // Moves the caret end of the selection to `offset`, keeping the other end as the anchor.
  void select_to(std::size_t offset, gui::Context<TextInput>& cx);
  // The caret offset for a window point, measured on the last painted line.
  std::size_t index_for_mouse_position(gui::Point position) const;

  // ---- action handlers
  void backspace(gui::Context<TextInput>& cx);
  void delete_forward(gui::Context<TextInput>& cx);
  void left(gui::Context<TextInput>& cx);
  void right(gui::Context<TextInput>& cx);
  void select_left(gui::Context<TextInput>& cx);
  void select_right(gui::Context<TextInput>& cx);
  void select_all(gui::Context<TextInput>& cx);
  void home(gui::Context<TextInput>& cx);
  void end(gui::Context<TextInput>& cx);
  void select_to_home(gui::Context<TextInput>& cx);
  void select_to_end(gui::Context<TextInput>& cx);
  void word_left(gui::Context<TextInput>& cx);
  void word_right(gui::Context<TextInput>& cx);
  void select_word_left(gui::Context<TextInput>& cx);
  void select_word_right(gui::Context<TextInput>& cx);
  void delete_word_left(gui::Context<TextInput>& cx);
  void delete_word_right(gui::Context<TextInput>& cx);
  void delete_to_home(gui::Context<TextInput>& cx);
  void delete_to_end(gui::Context<TextInput>& cx);
  // The desktop has no character palette to show: nothing happens.
  static void show_character_palette();
  // Line feeds of the clipboard text become spaces.
  void paste(gui::Context<TextInput>& cx);
  void cut(gui::Context<TextInput>& cx);
  void copy() const;
  // Resets a field with text; false (unhandled) for an empty one, so the keystroke can go
  // on to an enclosing binding.
  bool clear(gui::Context<TextInput>& cx);

  // ---- mouse
  // Takes the focus and starts a drag selection; with Shift it extends the selection.
  void on_mouse_down(gui::Point position, bool shift, gui::Window& window,
                     gui::Context<TextInput>& cx);
  void on_mouse_move(gui::Point position, gui::Context<TextInput>& cx);
  void on_mouse_up();

  // ---- input methods (UTF-16 ranges)
  std::optional<std::string> text_for_range(gui::Utf16Range range, gui::Utf16Range* actual) const;
  gui::Utf16Selection selected_text_range() const;
  std::optional<gui::Utf16Range> marked_text_range() const;
  void unmark_text();
  // Composed text, marked afterwards; `selected` counts in UTF-16 units within `text`.
  void replace_and_mark_text_in_range(std::optional<gui::Utf16Range> range, std::string_view text,
                                      std::optional<gui::Utf16Range> selected,
                                      gui::Context<TextInput>& cx);
  // `range` on the last painted line, spanning the height of `element_bounds`.
  std::optional<gui::Bounds> bounds_for_range(gui::Utf16Range range,
                                              gui::Bounds element_bounds) const;
  // The UTF-16 index under a point of the last painted line, when it shows the content.
  std::optional<std::size_t> character_index_for_point(gui::Point point) const;

 private:
  ByteRange range_to_replace(std::optional<gui::Utf16Range> range) const;
  // Makes `content` a new string with `range` replaced by `text`.
  // `text` cut to what fits in place of `replaced` within MAX_CHARS.
  std::string_view fitting(ByteRange replaced, std::string_view text) const;
  void splice(ByteRange range, std::string_view text);
  // Emits `Changed`, then asks for a repaint.
  void changed(gui::Context<TextInput>& cx);
  // Widens a collapsed selection to `offset`, then deletes the selection.
  void delete_towards(std::size_t offset, gui::Context<TextInput>& cx);
  std::size_t length() const { return content->size(); }
};

}  // namespace halcyra::ui::text_input
