/*
 * Shared helpers for the input tests: five unit actions with distinct names, a `context` parser
 * that fails the test on bad text, and two InputHandler implementations. TypedText only appends
 * committed text and answers every query with nothing. Field keeps a QString with a selection,
 * direction flag and optional marked range, all in UTF-16 offsets. Its edits resolve their target
 * as explicit range, then marked text, then selection, and it reports a fixed 10-point-per-unit
 * geometry. InputLeaf is a fixed-size element that registers a handler with the window for a focus
 * handle each time it paints.
 */
#pragma once
// Input handlers for tests, and a leaf element that registers one while it paints.

#include <gtest/gtest.h>

#include <QString>
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "gui/elements/element.h"
#include "gui/elements/style.h"
#include "gui/elements/window.h"
#include "gui/input/focus.h"
#include "gui/input/input_method.h"
#include "gui/input/key_context.h"
#include "gui/runtime/action.h"

namespace halcyra::gui::testing {

// The actions the dispatch tests bind.
struct Clear : UnitAction<Clear> {
  static constexpr const char* NAME = "test::Clear";
};
struct ShowPlayer : UnitAction<ShowPlayer> {
  static constexpr const char* NAME = "test::ShowPlayer";
};
struct Toggle : UnitAction<Toggle> {
  static constexpr const char* NAME = "test::Toggle";
};
struct Home : UnitAction<Home> {
  static constexpr const char* NAME = "test::Home";
};
struct Quit : UnitAction<Quit> {
  static constexpr const char* NAME = "test::Quit";
};

// A key context from its text; a text that does not parse fails the test.
inline KeyContext context(std::string_view text) {
  // A failed parse records a nonfatal failure and returns an empty KeyContext, so the calling test
  // keeps running.
  auto parsed = KeyContext::parse(text);
  EXPECT_TRUE(parsed) << text;
  return parsed.value_or(KeyContext{});
}

// Records the committed text it receives and answers nothing else.
class TypedText : public InputHandler {
 public:
  std::string typed;
  std::optional<std::string> text_for_range(Utf16Range, Utf16Range*) override { return {}; }
  std::optional<Utf16Selection> selected_text_range() override { return {}; }
  std::optional<Utf16Range> marked_text_range() override { return {}; }
  void unmark_text() override {}
  // The range is ignored, so successive commits simply concatenate, which is what the dispatch
  // tests compare.
  void replace_text_in_range(std::optional<Utf16Range>, std::string_view text) override {
    typed += text;
  }
  void replace_and_mark_text_in_range(std::optional<Utf16Range>, std::string_view,
                                      std::optional<Utf16Range>) override {}
  std::optional<Bounds> bounds_for_range(Utf16Range) override { return {}; }
  std::optional<size_t> character_index_for_point(Point) override { return {}; }
};

// A field over UTF-16 text, enough to observe what the bridge asks of a handler.
class Field : public InputHandler {
 public:
  QString text;
  Utf16Range selection;
  bool reversed = false;
  std::optional<Utf16Range> marked;

  // Both ends are clamped to the text length, and the clamped range is reported through `actual`
  // when given. For example, on "ab" the range {1,9} becomes {1,2} and returns "b".
  std::optional<std::string> text_for_range(Utf16Range range, Utf16Range* actual) override {
    Utf16Range used{std::min<size_t>(range.start, text.size()),
                    std::min<size_t>(range.end, text.size())};
    if (actual) *actual = used;
    return text.mid(used.start, used.end - used.start).toStdString();
  }
  std::optional<Utf16Selection> selected_text_range() override {
    return Utf16Selection{selection, reversed};
  }
  std::optional<Utf16Range> marked_text_range() override { return marked; }
  void unmark_text() override { marked.reset(); }
  // A commit replaces its target, puts a collapsed caret after the inserted text and drops any
  // marked range.
  void replace_text_in_range(std::optional<Utf16Range> range, std::string_view with) override {
    size_t end = replace(range, with);
    selection = {end, end};
    marked.reset();
  }
  void replace_and_mark_text_in_range(std::optional<Utf16Range> range, std::string_view with,
                                      std::optional<Utf16Range> selected) override {
    size_t start = target(range).start;
    size_t end = replace(range, with);
    marked = end > start ? std::optional(Utf16Range{start, end}) : std::nullopt;
    selection = selected ? Utf16Range{start + selected->start, start + selected->end}
                         : Utf16Range{end, end};
  }
  // Fake geometry: each UTF-16 unit is 10 points wide, at y 4 and 20 high. A caret at 1 gives the
  // rectangle (10, 4, 0, 20).
  std::optional<Bounds> bounds_for_range(Utf16Range range) override {
    return Bounds{{10.f * range.start, 4}, {10.f * (range.end - range.start), 20}};
  }
  std::optional<size_t> character_index_for_point(Point) override { return {}; }

 private:
  // An explicit range wins, then the marked text, then the current selection.
  Utf16Range target(std::optional<Utf16Range> range) const {
    return range ? *range : marked ? *marked : selection;
  }
  // The UTF-8 input is converted to QString first so that offsets count UTF-16 units. The returned
  // end is start plus the inserted length, so "😀" advances it by 2.
  size_t replace(std::optional<Utf16Range> range, std::string_view with) {
    Utf16Range r = target(range);
    QString inserted = QString::fromUtf8(with.data(), static_cast<qsizetype>(with.size()));
    text.replace(r.start, r.end - r.start, inserted);
    return r.start + inserted.size();
  }
};

// A 100 by 20 point leaf that registers `input` for `handle` while it paints.
class InputLeaf : public Element {
 public:
  InputLeaf(FocusHandle handle, std::shared_ptr<InputHandler> input)
      : handle_(handle), input_(std::move(input)) {}
  // A fixed 100 by 20 point box with no children.
  LayoutId request_layout(Window& window) override {
    Style style;
    style.layout.width = 100;
    style.layout.height = 20;
    return window.request_layout(style, {});
  }
  void prepaint(Bounds, Window&) override {}
  // The handler is registered only during paint, so the window knows it once a frame has been
  // drawn; the platform fixture waits for one.
  void paint(Bounds, Window& window) override { window.handle_input(handle_, input_); }

 private:
  FocusHandle handle_;
  std::shared_ptr<InputHandler> input_;
};

}  // namespace halcyra::gui::testing
