/*
 * Implements the model of a single-line text field. The content is an immutable shared string,
 * replaced whole on each edit and capped at MAX_CHARS characters. The selection is a pair of byte
 * offsets whose moving end is picked by selection_reversed, and an optional marked range holds
 * text an input method is composing. Keyboard actions funnel into move_to, select_to and
 * delete_towards; content edits go through changed, which emits Changed and notifies, while pure
 * cursor moves only notify. Mouse and input-method queries read the line, bounds and scroll stored
 * by the last paint and translate between byte and UTF-16 offsets.
 */
#include "ui/text_input/text_input.h"

#include <algorithm>
#include <utility>

#include "gui/desktop/clipboard.h"
#include "gui/elements/window.h"
#include "text/text.h"

namespace halcyra::ui::text_input {

namespace {

// Counts UTF-8 code points by skipping continuation bytes (10xxxxxx): "é" is two bytes and counts
// once.
std::size_t count_chars(std::string_view text) {
  return std::size_t(std::ranges::count_if(
      text, [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

}  // namespace

// The initial text is truncated to MAX_CHARS characters and the caret is placed at its end.
TextInput::TextInput(std::string text, std::string placeholder, TextInputColors colors)
    : content(std::make_shared<const std::string>(text::first_chars(text, MAX_CHARS))),
      placeholder(std::move(placeholder)),
      selected_range{content->size(), content->size()},
      colors(colors) {}

// Emits Changed even when the field was already empty; clear checks for that case first.
void TextInput::reset(gui::Context<TextInput>& cx) {
  content = std::make_shared<const std::string>();
  selection_reversed = false;
  marked_range.reset();
  selected_range = {};
  last_layout.reset();
  last_bounds.reset();
  scroll_x = 0;
  is_selecting = false;
  changed(cx);
}

// Replaces the given UTF-16 range, else the mark, else the selection, keeps only as much of `text`
// as fits, puts the caret after it and ends any mark. Example: "abcdefg" with selection {2, 5} and
// "X" gives "abXfg" with the caret at 3.
void TextInput::replace_text_in_range(std::optional<gui::Utf16Range> range, std::string_view text,
                                      gui::Context<TextInput>& cx) {
  const ByteRange replaced = range_to_replace(range);
  text = fitting(replaced, text);
  splice(replaced, text);
  const std::size_t caret = replaced.start + text.size();
  selected_range = {caret, caret};
  marked_range.reset();
  changed(cx);
}

gui::Utf16Range TextInput::range_to_utf16(ByteRange range) const {
  return {utf16_from_byte(*content, range.start), utf16_from_byte(*content, range.end)};
}

ByteRange TextInput::range_from_utf16(gui::Utf16Range range) const {
  // A reversed range is put in order first, so start never exceeds end.
  auto [start, end] = std::minmax(range.start, range.end);
  return {byte_from_utf16(*content, start), byte_from_utf16(*content, end)};
}

std::size_t TextInput::previous_boundary(std::size_t offset) const {
  return previous_grapheme_start(*content, offset);
}

std::size_t TextInput::next_boundary(std::size_t offset) const {
  return next_grapheme_start(*content, offset);
}

std::size_t TextInput::previous_word_start(std::size_t offset) const {
  return text_input::previous_word_start(*content, offset);
}

std::size_t TextInput::next_word_end(std::size_t offset) const {
  return text_input::next_word_end(*content, offset);
}

std::size_t TextInput::cursor_offset() const {
  // The cursor is the moving end: start after the selection was extended back past its anchor,
  // else end.
  return selection_reversed ? selected_range.start : selected_range.end;
}

void TextInput::move_to(std::size_t offset, gui::Context<TextInput>& cx) {
  selected_range = {offset, offset};
  cx.notify();
}

// Only the cursor end moves; if it crosses the anchor, the ends swap and the direction flips.
// Example: {3, 5} not reversed, select_to(1) gives {1, 3} reversed with the cursor at 1.
void TextInput::select_to(std::size_t offset, gui::Context<TextInput>& cx) {
  (selection_reversed ? selected_range.start : selected_range.end) = offset;
  if (selected_range.end < selected_range.start) {
    std::swap(selected_range.start, selected_range.end);
    selection_reversed = !selection_reversed;
  }
  cx.notify();
}

// Above the line gives 0 and below it gives the end. Otherwise x is taken in line coordinates
// (scroll added back) and matched to the first glyph at or right of it, or to the glyph before
// when x is nearer that one. Past every glyph gives the line's length.
std::size_t TextInput::index_for_mouse_position(gui::Point position) const {
  if (content->empty() || !last_bounds || !last_layout) return 0;
  if (position.y < last_bounds->top()) return 0;
  if (position.y > last_bounds->bottom()) return length();
  const float x = position.x - last_bounds->left() + scroll_x;
  std::size_t previous_index = 0;
  float previous_x = 0;
  std::size_t index = last_layout->text().size();
  bool reached = false;
  for (const gui::ShapedGlyph& glyph : last_layout->glyphs()) {
    if (glyph.x >= x) {
      index = glyph.x - x < x - previous_x ? glyph.index : previous_index;
      reached = true;
      break;
    }
    previous_index = glyph.index;
    previous_x = glyph.x;
  }
  // A one-byte line that x passes falls to 0 or 1 depending on which half of the line x lies in.
  if (!reached && last_layout->text().size() == 1) index = x > last_layout->width() / 2 ? 1 : 0;
  // The line may show an older text than the content (a press before the next paint).
  return clamp_to_character(*content, index);
}

void TextInput::backspace(gui::Context<TextInput>& cx) {
  // Deletes the selection when there is one, else the grapheme before the caret.
  delete_towards(previous_boundary(cursor_offset()), cx);
}

void TextInput::delete_forward(gui::Context<TextInput>& cx) {
  delete_towards(next_boundary(cursor_offset()), cx);
}

void TextInput::left(gui::Context<TextInput>& cx) {
  // A selection collapses to its start; only an empty selection steps back a grapheme.
  move_to(selected_range.empty() ? previous_boundary(cursor_offset()) : selected_range.start, cx);
}

void TextInput::right(gui::Context<TextInput>& cx) {
  move_to(selected_range.empty() ? next_boundary(selected_range.end) : selected_range.end, cx);
}

void TextInput::select_left(gui::Context<TextInput>& cx) {
  select_to(previous_boundary(cursor_offset()), cx);
}

void TextInput::select_right(gui::Context<TextInput>& cx) {
  select_to(next_boundary(cursor_offset()), cx);
}

void TextInput::select_all(gui::Context<TextInput>& cx) {
  // The anchor is set at 0 and then extended, leaving the cursor at the end.
  move_to(0, cx);
  select_to(length(), cx);
}

void TextInput::home(gui::Context<TextInput>& cx) {
  move_to(0, cx);
}

void TextInput::end(gui::Context<TextInput>& cx) {
  move_to(length(), cx);
}

void TextInput::select_to_home(gui::Context<TextInput>& cx) {
  select_to(0, cx);
}

void TextInput::select_to_end(gui::Context<TextInput>& cx) {
  select_to(length(), cx);
}

void TextInput::word_left(gui::Context<TextInput>& cx) {
  move_to(previous_word_start(cursor_offset()), cx);
}

void TextInput::word_right(gui::Context<TextInput>& cx) {
  move_to(next_word_end(cursor_offset()), cx);
}

void TextInput::select_word_left(gui::Context<TextInput>& cx) {
  select_to(previous_word_start(cursor_offset()), cx);
}

void TextInput::select_word_right(gui::Context<TextInput>& cx) {
  select_to(next_word_end(cursor_offset()), cx);
}

void TextInput::delete_word_left(gui::Context<TextInput>& cx) {
  delete_towards(previous_word_start(cursor_offset()), cx);
}

void TextInput::delete_word_right(gui::Context<TextInput>& cx) {
  delete_towards(next_word_end(cursor_offset()), cx);
}

void TextInput::delete_to_home(gui::Context<TextInput>& cx) {
  delete_towards(0, cx);
}

void TextInput::delete_to_end(gui::Context<TextInput>& cx) {
  delete_towards(length(), cx);
}

void TextInput::show_character_palette() {}

void TextInput::paste(gui::Context<TextInput>& cx) {
  std::optional<std::string> text = gui::desktop::read_from_clipboard();
  if (!text) return;
  // Newlines become spaces because the field holds one line; the text replaces the mark or
  // selection and is cut to fit, and an empty clipboard read changes nothing.
  std::ranges::replace(*text, '\n', ' ');
  replace_text_in_range(std::nullopt, *text, cx);
}

void TextInput::cut(gui::Context<TextInput>& cx) {
  if (selected_range.empty()) return;
  // Copy runs before the deletion, while the selection still spans the text.
  copy();
  replace_text_in_range(std::nullopt, "", cx);
}

void TextInput::copy() const {
  if (selected_range.empty()) return;
  gui::desktop::write_to_clipboard(
      std::string_view(*content).substr(selected_range.start, selected_range.length()));
}

bool TextInput::clear(gui::Context<TextInput>& cx) {
  // Returns whether anything was removed; an empty field neither resets nor emits.
  if (content->empty()) return false;
  reset(cx);
  return true;
}

void TextInput::on_mouse_down(gui::Point position, bool shift, gui::Window& window,
                              gui::Context<TextInput>& cx) {
  // The press takes focus and starts a drag; with shift held, the current anchor stays and the
  // cursor end moves.
  window.interaction().focus(focus_handle);
  is_selecting = true;
  const std::size_t index = index_for_mouse_position(position);
  if (shift) {
    select_to(index, cx);
  } else {
    move_to(index, cx);
  }
}

void TextInput::on_mouse_move(gui::Point position, gui::Context<TextInput>& cx) {
  // Only presses that started on the field, until the button is released, extend the selection.
  if (is_selecting) select_to(index_for_mouse_position(position), cx);
}

void TextInput::on_mouse_up() {
  is_selecting = false;
}

std::optional<std::string> TextInput::text_for_range(gui::Utf16Range range,
                                                     gui::Utf16Range* actual) const {
  // The UTF-16 range is ordered and converted to bytes, and `actual` receives those bytes
  // converted back to UTF-16.
  const ByteRange bytes = range_from_utf16(range);
  if (actual) *actual = range_to_utf16(bytes);
  return content->substr(bytes.start, bytes.length());
}

gui::Utf16Selection TextInput::selected_text_range() const {
  return {range_to_utf16(selected_range), selection_reversed};
}

std::optional<gui::Utf16Range> TextInput::marked_text_range() const {
  if (!marked_range) return std::nullopt;
  return range_to_utf16(*marked_range);
}

void TextInput::unmark_text() {
  marked_range.reset();
}

// Inserts composed text and marks it, with no mark left when the text is empty. `selected` is in
// UTF-16 relative to the inserted text and is shifted to content bytes. Example: inserting "にほ" (6
// bytes) at 2 with selected {1, 1} gives mark {2, 8} and caret 5.
void TextInput::replace_and_mark_text_in_range(std::optional<gui::Utf16Range> range,
                                               std::string_view text,
                                               std::optional<gui::Utf16Range> selected,
                                               gui::Context<TextInput>& cx) {
  const ByteRange replaced = range_to_replace(range);
  text = fitting(replaced, text);
  splice(replaced, text);
  const std::size_t start = replaced.start;
  marked_range.reset();
  if (!text.empty()) marked_range = ByteRange{start, start + text.size()};
  if (selected) {
    auto [from, to] = std::minmax(selected->start, selected->end);
    selected_range = {start + byte_from_utf16(text, from), start + byte_from_utf16(text, to)};
  } else {
    selected_range = {start + text.size(), start + text.size()};
  }
  changed(cx);
}

std::optional<gui::Bounds> TextInput::bounds_for_range(gui::Utf16Range range,
                                                       gui::Bounds element_bounds) const {
  // Gives none before the first paint; the rectangle spans the element's height and is shifted by
  // the stored scroll.
  if (!last_layout) return std::nullopt;
  const ByteRange bytes = range_from_utf16(range);
  const float origin = element_bounds.left() - scroll_x;
  const float left = origin + last_layout->x_for_index(bytes.start);
  const float right = origin + last_layout->x_for_index(bytes.end);
  return gui::Bounds{{left, element_bounds.top()}, {right - left, element_bounds.size.height}};
}

std::optional<std::size_t> TextInput::character_index_for_point(gui::Point point) const {
  if (!last_bounds || !last_bounds->contains(point)) return std::nullopt;
  // A line shaped from older content would give wrong indices, so a mismatch gives none, as do
  // points outside the bounds or right of the line's end.
  if (!last_layout || last_layout->text() != *content) return std::nullopt;
  const float x = point.x - last_bounds->left() + scroll_x;
  if (x >= last_layout->width()) return std::nullopt;
  return utf16_from_byte(*content, last_layout->index_for_x(x));
}

ByteRange TextInput::range_to_replace(std::optional<gui::Utf16Range> range) const {
  if (range) return range_from_utf16(*range);
  // An explicit range wins, then the mark, then the selection.
  return marked_range.value_or(selected_range);
}

std::string_view TextInput::fitting(ByteRange replaced, std::string_view text) const {
  const std::string_view all = *content;
  // Characters kept outside the replaced span set the budget: with MAX_CHARS - 2 characters and a
  // replaced span of 1, three characters of `text` fit.
  const std::size_t kept =
      count_chars(all) - count_chars(all.substr(replaced.start, replaced.length()));
  return text::first_chars(text, kept >= MAX_CHARS ? 0 : MAX_CHARS - kept);
}

void TextInput::splice(ByteRange range, std::string_view text) {
  std::string next;
  next.reserve(length() - range.length() + text.size());
  next.append(*content, 0, range.start).append(text).append(*content, range.end);
  // A new string replaces the shared pointer, so anything still holding the old content keeps
  // seeing it unchanged.
  content = std::make_shared<const std::string>(std::move(next));
}

void TextInput::changed(gui::Context<TextInput>& cx) {
  cx.emit(Changed{});
  cx.notify();
}

void TextInput::delete_towards(std::size_t offset, gui::Context<TextInput>& cx) {
  // Without a selection, the span from the caret to `offset` in either direction is selected
  // first. The removal then follows range_to_replace, so a present mark is removed instead.
  if (selected_range.empty()) select_to(offset, cx);
  replace_text_in_range(std::nullopt, "", cx);
}

}  // namespace halcyra::ui::text_input
