/*
 * Gives dispatch tests an input handler with no text model of its own, only the concatenation of
 * committed strings in typed; marking calls change nothing.
 */
#pragma once
// An input handler that records the committed text it receives and answers nothing else.

#include <string>

#include "gui/input_method.h"

namespace halcyra::gui::testing {

class TypedText : public InputHandler {
 public:
  std::string typed;
  std::optional<std::string> text_for_range(Utf16Range, Utf16Range*) override { return {}; }
  std::optional<Utf16Selection> selected_text_range() override { return {}; }
  std::optional<Utf16Range> marked_text_range() override { return {}; }
  void unmark_text() override {}
  // The range is ignored, so successive commits always append, and callers must clear typed
  // between cases.
  void replace_text_in_range(std::optional<Utf16Range>, std::string_view text) override {
    typed += text;
  }
  void replace_and_mark_text_in_range(std::optional<Utf16Range>, std::string_view,
                                      std::optional<Utf16Range>) override {}
  std::optional<Bounds> bounds_for_range(Utf16Range) override { return {}; }
  std::optional<size_t> character_index_for_point(Point) override { return {}; }
};

}  // namespace halcyra::gui::testing
