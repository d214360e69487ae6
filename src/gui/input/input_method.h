#pragma once
// The interface between a focused text element and the platform's input methods. Ranges here
// are UTF-16 code-unit ranges; everything inside the program speaks UTF-8.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "gui/runtime/geometry.h"

namespace halcyra::gui {

struct Utf16Range {
  size_t start = 0;
  size_t end = 0;
  friend bool operator==(const Utf16Range&, const Utf16Range&) = default;
};

struct Utf16Selection {
  Utf16Range range;
  bool reversed = false;  // the caret is at the start
  friend bool operator==(const Utf16Selection&, const Utf16Selection&) = default;
};

class InputHandler {
 public:
  virtual ~InputHandler() = default;
  // The text of `range`; `actual` receives the range really used (clipped to the text).
  virtual std::optional<std::string> text_for_range(Utf16Range range, Utf16Range* actual) = 0;
  virtual std::optional<Utf16Selection> selected_text_range() = 0;
  virtual std::optional<Utf16Range> marked_text_range() = 0;
  virtual void unmark_text() = 0;
  // Committed text; without a range it replaces the marked text, else the selection.
  virtual void replace_text_in_range(std::optional<Utf16Range> range, std::string_view text) = 0;
  // Composed text, marked afterwards; `selected` counts within the new text.
  virtual void replace_and_mark_text_in_range(std::optional<Utf16Range> range,
                                              std::string_view text,
                                              std::optional<Utf16Range> selected) = 0;
  // Window coordinates of `range` on the last painted line.
  virtual std::optional<Bounds> bounds_for_range(Utf16Range range) = 0;
  virtual std::optional<size_t> character_index_for_point(Point point) = 0;
};

}  // namespace halcyra::gui
