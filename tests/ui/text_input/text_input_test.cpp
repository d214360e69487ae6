// The field's model: editing actions, caret and selection, clipboard, mouse, input methods.

#include "ui/text_input/text_input.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <string>
#include <vector>

#include "field_fixture.h"
#include "gui/desktop/clipboard.h"
#include "gui/elements/window.h"
#include "gui/testing/testing.h"

namespace halcyra::ui::text_input {
namespace {

using testing::ACUTE;
using testing::FieldTest;
using Handler = void (TextInput::*)(gui::Context<TextInput>&);

// The tests treat FLAG_FR as one eight-byte cluster: backspace at 9 in "a" + FLAG_FR leaves "a".
const std::string FLAG_FR = "\xf0\x9f\x87\xab\xf0\x9f\x87\xb7";
// The tests treat GRIN as four bytes and two UTF-16 units, so "a" after it starts at byte 4 and
// UTF-16 unit 2.
const std::string GRIN = "\xf0\x9f\x98\x80";

// When `reversed` is true, the caret is at range.start and the anchor at range.end. Otherwise the
// caret is at the end.
struct Selection {
  ByteRange range;
  bool reversed = false;
};

// A new field has no layout or bounds until it is painted, and the index queries below depend on
// both.
TEST_F(FieldTest, ANewFieldHasItsCaretAtTheEnd) {
  make("jazz");
  EXPECT_EQ(state().selected_range, (ByteRange{4, 4}));
  EXPECT_FALSE(state().selection_reversed);
  EXPECT_EQ(state().marked_range, std::nullopt);
  EXPECT_EQ(state().last_layout, nullptr);
  EXPECT_EQ(state().last_bounds, std::nullopt);
  EXPECT_FALSE(state().is_selecting);
  edit([](TextInput& t, gui::Context<TextInput>& cx) { t.backspace(cx); });
  EXPECT_EQ(text(), "jaz");
  // `changes` counts Changed since make, which resets it to 0 and subscribes again for each new
  // field.
  EXPECT_EQ(changes, 1);
}

// Every delete action emits one Changed, whether or not it removed anything.
TEST_F(FieldTest, DeleteActionsRemoveTheSelectionOrWidenTheCaretFirst) {
  struct Case {
    const char* name;
    std::string text;
    Selection before;
    Handler action;
    std::string after;
    std::size_t caret;
  };
  // Each row gives a selection and one delete action. A non-empty selection is deleted by itself.
  // For example, delete_to_end on "abcdef" with {1,3} removes only "bc", giving "adef". An empty
  // caret first widens by a cluster, a word or to an edge: "hello, " at 7 with delete_word_left
  // removes everything back to 0.
  const Case cases[] = {
      {"backspace in an empty field", "", {{0, 0}}, &TextInput::backspace, "", 0},
      {"backspace at the start", "abc", {{0, 0}}, &TextInput::backspace, "abc", 0},
      {"backspace over a combining accent",
       "cafe" + ACUTE,
       {{6, 6}},
       &TextInput::backspace,
       "caf",
       3},
      {"backspace over a flag", "a" + FLAG_FR, {{9, 9}}, &TextInput::backspace, "a", 1},
      {"delete before a combining accent",
       "e" + ACUTE + "x",
       {{0, 0}},
       &TextInput::delete_forward,
       "x",
       0},
      {"delete at the end", "abc", {{3, 3}}, &TextInput::delete_forward, "abc", 3},
      {"backspace with a selection", "abcdef", {{1, 4}}, &TextInput::backspace, "aef", 1},
      {"delete with a reversed selection",
       "abcdef",
       {{1, 4}, true},
       &TextInput::delete_forward,
       "aef",
       1},
      {"delete word left", "hello, world", {{12, 12}}, &TextInput::delete_word_left, "hello, ", 7},
      {"delete word left over punctuation",
       "hello, ",
       {{7, 7}},
       &TextInput::delete_word_left,
       "",
       0},
      {"delete word right over hyphens",
       "foo -- bar",
       {{3, 3}},
       &TextInput::delete_word_right,
       "foo",
       3},
      {"delete to home", "abcdef", {{3, 3}}, &TextInput::delete_to_home, "def", 0},
      {"delete to end", "abcdef", {{3, 3}}, &TextInput::delete_to_end, "abc", 3},
      {"delete to end with a selection", "abcdef", {{1, 3}}, &TextInput::delete_to_end, "adef", 1},
      {"delete word left with a selection",
       "one two",
       {{5, 6}},
       &TextInput::delete_word_left,
       "one to",
       5},
  };
  for (const Case& c : cases) {
    make(c.text);
    select(c.before.range, c.before.reversed);
    // The row's action is a pointer to a member and is called on the field inside one update.
    edit([&](TextInput& t, gui::Context<TextInput>& cx) { (t.*c.action)(cx); });
    EXPECT_EQ(text(), c.after) << c.name;
    EXPECT_EQ(state().selected_range, (ByteRange{c.caret, c.caret})) << c.name;
    // Even a deletion that removes nothing, such as backspace at the start, counts exactly one
    // Changed.
    EXPECT_EQ(changes, 1) << c.name;
  }
}

TEST_F(FieldTest, DeletingRemovesTheMarkedTextBeforeTheSelection) {
  make("abcdef");
  // The marked range {4,6} and the selection {1,2} are set directly, without going through an
  // input method.
  edit([](TextInput& t, gui::Context<TextInput>&) {
    t.marked_range = ByteRange{4, 6};
    t.selected_range = {1, 2};
  });
  edit([](TextInput& t, gui::Context<TextInput>& cx) { t.backspace(cx); });
  // Only the marked "ef" is removed; the selected "b" stays. The caret goes to 4, where the marked
  // text began.
  EXPECT_EQ(text(), "abcd");
  EXPECT_EQ(state().selected_range, (ByteRange{4, 4}));
  EXPECT_EQ(state().marked_range, std::nullopt);
}

// Each row starts from `before` and runs `actions` in turn; no movement changes the text.
TEST_F(FieldTest, CaretAndSelectionMoves) {
  struct Case {
    const char* name;
    std::string text;
    Selection before;
    std::vector<std::pair<Handler, Selection>> steps;
  };
  // Each step gives the selection expected after its action. In "select words", the anchor stays
  // at 5 while the caret moves: to 7, then to 13, then back to 8. Then 8 goes to word start 4,
  // which crosses the anchor and gives {4,5} reversed.
  const Case cases[] = {
      {"word left stops at word starts",
       "hello, world",
       {{12, 12}},
       {{&TextInput::word_left, {{7, 7}}},
        {&TextInput::word_left, {{0, 0}}},
        {&TextInput::word_left, {{0, 0}}}}},
      {"word right skips what is no word",
       "foo -- bar",
       {{0, 0}},
       {{&TextInput::word_right, {{3, 3}}}, {&TextInput::word_right, {{10, 10}}}}},
      {"right collapses a selection to its end",
       "one two three",
       {{4, 7}},
       {{&TextInput::right, {{7, 7}}}}},
      {"word right starts from the caret end",
       "one two three",
       {{4, 7}},
       {{&TextInput::word_right, {{13, 13}, false}}}},
      {"left collapses a reversed selection to its start",
       "one two three",
       {{4, 7}, true},
       {{&TextInput::left, {{4, 4}, true}}}},
      {"word left starts from the caret end",
       "one two three",
       {{4, 7}, true},
       {{&TextInput::word_left, {{0, 0}, true}}}},
      {"word right from a reversed selection starts at its start",
       "one two three",
       {{4, 7}, true},
       {{&TextInput::word_right, {{7, 7}, true}}}},
      {"left and right step over clusters",
       "a" + FLAG_FR + "b",
       {{0, 0}},
       {{&TextInput::right, {{1, 1}}},
        {&TextInput::right, {{9, 9}}},
        {&TextInput::left, {{1, 1}}},
        {&TextInput::left, {{0, 0}}},
        {&TextInput::left, {{0, 0}}}}},
      {"the anchor stays while the caret crosses it",
       "abc",
       {{1, 1}},
       {{&TextInput::select_right, {{1, 2}}},
        {&TextInput::select_left, {{1, 1}}},
        {&TextInput::select_left, {{0, 1}, true}},
        {&TextInput::select_right, {{1, 1}, true}},
        {&TextInput::select_right, {{1, 2}, false}}}},
      {"select left takes a whole cluster",
       "cafe" + ACUTE,
       {{6, 6}},
       {{&TextInput::select_left, {{3, 6}, true}}}},
      {"home and end",
       "radio",
       {{2, 2}},
       {{&TextInput::home, {{0, 0}}}, {&TextInput::end, {{5, 5}}}}},
      {"select to home and end from the same anchor",
       "radio",
       {{2, 2}},
       {{&TextInput::select_to_home, {{0, 2}, true}},
        {&TextInput::select_to_end, {{2, 5}, false}}}},
      {"select all from a reversed selection",
       "radio",
       {{1, 3}, true},
       {{&TextInput::select_all, {{0, 5}, false}}}},
      {"select words",
       "one two three",
       {{5, 5}},
       {{&TextInput::select_word_right, {{5, 7}}},
        {&TextInput::select_word_right, {{5, 13}}},
        {&TextInput::select_word_left, {{5, 8}}},
        {&TextInput::select_word_left, {{4, 5}, true}},
        {&TextInput::select_word_left, {{0, 5}, true}}}},
  };
  for (const Case& c : cases) {
    make(c.text);
    select(c.before.range, c.before.reversed);
    int step = 0;
    for (const auto& [action, expected] : c.steps) {
      edit([&](TextInput& t, gui::Context<TextInput>& cx) { (t.*action)(cx); });
      EXPECT_EQ(state().selected_range, expected.range) << c.name << ", step " << step;
      EXPECT_EQ(state().selection_reversed, expected.reversed) << c.name << ", step " << step;
      ++step;
    }
    // No movement changes the text or emits Changed, so the count stays 0.
    EXPECT_EQ(text(), c.text) << c.name;
    EXPECT_EQ(changes, 0) << c.name;
  }
}

TEST_F(FieldTest, MovesAskForARepaint) {
  make("abc");
  int notified = 0;
  // observe counts notify calls, meaning repaint requests, as distinct from Changed.
  auto observed =
      app.cx().observe(*field, [&](gui::Entity<TextInput>, gui::AppContext&) { ++notified; });
  edit([](TextInput& t, gui::Context<TextInput>& cx) { t.left(cx); });
  EXPECT_EQ(notified, 1);
  edit([](TextInput& t, gui::Context<TextInput>& cx) { t.select_all(cx); });
  EXPECT_EQ(notified, 2);
  // Opening the character palette asks for no repaint, so the count stays at 2.
  edit([](TextInput& t, gui::Context<TextInput>&) { t.show_character_palette(); });
  EXPECT_EQ(notified, 2);
}

class ClipboardTest : public FieldTest {
 protected:
  // Clearing in both SetUp and TearDown keeps rows from seeing a clipboard left by another test.
  void SetUp() override { QGuiApplication::clipboard()->clear(); }
  void TearDown() override { QGuiApplication::clipboard()->clear(); }
};

TEST_F(ClipboardTest, PasteTurnsLineFeedsIntoSpaces) {
  struct Case {
    std::string clipboard;
    std::string text;
    Selection before;
    std::string after;
    std::size_t caret;
  };
  // Only "\n" becomes a space; "\r" is kept as is. "a\r\nb" becomes "a\r b" with the caret at 4,
  // and "\n\n" at 1 in "xy" gives "x  y" with the caret at 3. An empty clipboard text still
  // replaces the selection and emits.
  const Case cases[] = {
      {"a\nb", "", {{0, 0}}, "a b", 3},      {"a\r\nb", "", {{0, 0}}, "a\r b", 4},
      {"\n\n", "xy", {{1, 1}}, "x  y", 3},   {"new", "old text", {{0, 3}, true}, "new text", 3},
      {"", "old text", {{0, 4}}, "text", 0},  // empty text deletes the selection
  };
  for (const Case& c : cases) {
    make(c.text);
    select(c.before.range, c.before.reversed);
    gui::desktop::write_to_clipboard(c.clipboard);
    edit([](TextInput& t, gui::Context<TextInput>& cx) { t.paste(cx); });
    EXPECT_EQ(text(), c.after) << c.clipboard;
    EXPECT_EQ(state().selected_range, (ByteRange{c.caret, c.caret})) << c.clipboard;
    EXPECT_EQ(changes, 1) << c.clipboard;
  }
}

// A pasted megabyte would make every later key and paint slow: the field keeps MAX_CHARS.
TEST_F(ClipboardTest, TheFieldKeepsAtMostMaxCharsOfWhatIsPastedOrTyped) {
  const std::string e_acute = "\xc3\xa9";  // two bytes, one character
  std::string huge;
  // `huge` holds 2 * MAX_CHARS characters, twice the limit, so the cut is always visible.
  for (std::size_t i = 0; i < 2 * MAX_CHARS; ++i) huge += e_acute;
  make("ab");
  select({1, 1});
  gui::desktop::write_to_clipboard(huge);
  edit([](TextInput& t, gui::Context<TextInput>& cx) { t.paste(cx); });
  // The field already holds 2 characters, so the paste keeps MAX_CHARS - 2 of them, at 2 bytes
  // each. If MAX_CHARS were 10, 8 characters (16 bytes) would go in between "a" and "b".
  const std::size_t fitted = 2 * (MAX_CHARS - 2);
  EXPECT_EQ(text(), "a" + huge.substr(0, fitted) + "b");
  EXPECT_EQ(state().selected_range, (ByteRange{1 + fitted, 1 + fitted}));
  EXPECT_EQ(changes, 1);

  // Full: typing adds nothing, replacing a selection takes as much as it frees.
  edit([](TextInput& t, gui::Context<TextInput>& cx) {
    // With the field at the limit, typing "x" adds nothing, so the byte size stays at 2 + fitted.
    t.replace_text_in_range(std::nullopt, "x", cx);
  });
  EXPECT_EQ(text().size(), 2 + fitted);
  select({0, 3});  // "a" and one é
  edit([](TextInput& t, gui::Context<TextInput>& cx) {
    // The selection frees two characters ("a" and one é), so only "xy" of the three-character
    // "xyz" fits. The marked range covers just those two bytes, {0,2}.
    t.replace_and_mark_text_in_range(std::nullopt, "xyz", std::nullopt, cx);
  });
  EXPECT_EQ(text().substr(0, 4), "xy" + e_acute);
  EXPECT_EQ(state().marked_range, (ByteRange{0, 2}));

  make(huge);
  // The constructor also enforces the limit: it keeps the first MAX_CHARS characters, which is 2 *
  // MAX_CHARS bytes here.
  EXPECT_EQ(text(), huge.substr(0, 2 * MAX_CHARS));
}

TEST_F(ClipboardTest, PasteReplacesTheMarkedText) {
  make("abXY");
  edit([](TextInput& t, gui::Context<TextInput>&) { t.marked_range = ByteRange{2, 4}; });
  gui::desktop::write_to_clipboard("cd");
  edit([](TextInput& t, gui::Context<TextInput>& cx) { t.paste(cx); });
  EXPECT_EQ(text(), "abcd");
  EXPECT_EQ(state().marked_range, std::nullopt);
}

TEST_F(ClipboardTest, AClipboardWithoutTextPastesNothing) {
  make("radio");
  // The clipboard takes ownership of the QMimeData passed to setMimeData. The data holds an image
  // type and no text.
  auto* data = new QMimeData;
  data->setData("image/png", QByteArray("\x89PNG", 4));
  QGuiApplication::clipboard()->setMimeData(data);
  edit([](TextInput& t, gui::Context<TextInput>& cx) { t.paste(cx); });
  QGuiApplication::clipboard()->clear();
  edit([](TextInput& t, gui::Context<TextInput>& cx) { t.paste(cx); });
  EXPECT_EQ(text(), "radio");
  // Neither a non-text clipboard nor an empty one changes the text or emits. This differs from
  // pasting an empty text, which deletes the selection and emits.
  EXPECT_EQ(changes, 0);
}

TEST_F(ClipboardTest, CutAndCopyNeedASelection) {
  make("one two");
  gui::desktop::write_to_clipboard("kept");
  edit([](TextInput& t, gui::Context<TextInput>& cx) {
    // With only a caret selected, copy leaves "kept" on the clipboard, and cut neither writes nor
    // edits.
    t.copy();
    t.cut(cx);
  });
  EXPECT_EQ(gui::desktop::read_from_clipboard(), "kept");
  EXPECT_EQ(text(), "one two");
  EXPECT_EQ(changes, 0);

  select({4, 7}, true);
  // A reversed selection copies the same bytes as a forward one.
  edit([](TextInput& t, gui::Context<TextInput>&) { t.copy(); });
  EXPECT_EQ(gui::desktop::read_from_clipboard(), "two");
  EXPECT_EQ(text(), "one two");
  select({0, 3});
  edit([](TextInput& t, gui::Context<TextInput>& cx) { t.cut(cx); });
  EXPECT_EQ(gui::desktop::read_from_clipboard(), "one");
  EXPECT_EQ(text(), " two");
  EXPECT_EQ(state().selected_range, (ByteRange{0, 0}));
  EXPECT_EQ(changes, 1);
}

TEST_F(FieldTest, ResetEmptiesTheFieldAndAlwaysEmits) {
  make("");
  // Reset emits one Changed even when the field is already empty.
  edit([](TextInput& t, gui::Context<TextInput>& cx) { t.reset(cx); });
  EXPECT_EQ(changes, 1);

  make("jazz");
  edit([](TextInput& t, gui::Context<TextInput>&) {
    t.selected_range = {0, 2};
    t.selection_reversed = true;
    t.marked_range = ByteRange{2, 4};
    t.last_bounds = gui::Bounds{{0, 0}, {100, 20}};
    t.is_selecting = true;
  });
  // `content` is a shared pointer, so this holds the text as it was before the reset.
  auto old = state().content;
  edit([](TextInput& t, gui::Context<TextInput>& cx) { t.reset(cx); });
  EXPECT_EQ(text(), "");
  EXPECT_EQ(*old, "jazz");  // what a reader kept stays as it was
  EXPECT_EQ(state().selected_range, (ByteRange{0, 0}));
  EXPECT_FALSE(state().selection_reversed);
  EXPECT_EQ(state().marked_range, std::nullopt);
  EXPECT_EQ(state().last_bounds, std::nullopt);
  EXPECT_FALSE(state().is_selecting);
  EXPECT_EQ(changes, 1);
}

TEST_F(FieldTest, ClearResetsAFieldWithTextAndLeavesAnEmptyOneUnhandled) {
  make("jazz");
  // edit returns the lambda's value, so clear's bool comes through. It is true when there was text
  // to remove and false on an empty field, which then emits nothing.
  EXPECT_TRUE(edit([](TextInput& t, gui::Context<TextInput>& cx) { return t.clear(cx); }));
  EXPECT_EQ(text(), "");
  EXPECT_EQ(changes, 1);
  EXPECT_FALSE(edit([](TextInput& t, gui::Context<TextInput>& cx) { return t.clear(cx); }));
  EXPECT_EQ(changes, 1);
}

TEST_F(FieldTest, ReplaceTextInRange) {
  struct Case {
    const char* name;
    std::string text;
    Selection before;
    std::optional<ByteRange> marked;
    std::optional<gui::Utf16Range> range;
    std::string with;
    std::string after;
    Selection selection;
  };
  // A given UTF-16 range is used even when marked text exists. In "a range inside the emoji widens
  // to its end", {1,3} becomes bytes {4,5}, so "a" is replaced and the marked {5,6} is not.
  // Without a range, the marked text is replaced, or else the selection. A no-op still emits.
  const Case cases[] = {
      {"typing at the caret", "ab", {{1, 1}}, {}, {}, "x", "axb", {{2, 2}}},
      {"typing over a reversed selection keeps the flag",
       "abcd",
       {{1, 3}, true},
       {},
       {},
       "x",
       "axd",
       {{2, 2}, true}},
      {"committing replaces the marked text",
       "abcd",
       {{0, 0}},
       ByteRange{2, 4},
       {},
       "Z",
       "abZ",
       {{3, 3}}},
      {"a UTF-16 range after an emoji",
       GRIN + "ab",
       {{0, 0}},
       {},
       gui::Utf16Range{2, 3},
       "x",
       GRIN + "xb",
       {{5, 5}}},
      {"a range inside the emoji widens to its end",
       GRIN + "ab",
       {{0, 0}},
       ByteRange{5, 6},
       gui::Utf16Range{1, 3},
       "x",
       GRIN + "xb",
       {{5, 5}}},
      {"a no-op replacement", "abc", {{3, 3}}, {}, {}, "", "abc", {{3, 3}}},
  };
  for (const Case& c : cases) {
    make(c.text);
    select(c.before.range, c.before.reversed);
    edit([&](TextInput& t, gui::Context<TextInput>& cx) {
      t.marked_range = c.marked;
      t.replace_text_in_range(c.range, c.with, cx);
    });
    EXPECT_EQ(text(), c.after) << c.name;
    EXPECT_EQ(state().selected_range, c.selection.range) << c.name;
    EXPECT_EQ(state().selection_reversed, c.selection.reversed) << c.name;
    // After a replacement, no text is left marked in any row.
    EXPECT_EQ(state().marked_range, std::nullopt) << c.name;
    EXPECT_EQ(changes, 1) << c.name;
  }
}

TEST_F(FieldTest, Utf16RangesAroundCharactersOutsideTheBmp) {
  make(GRIN + "a");
  // UTF-16 unit 1 falls inside GRIN and moves to its end, byte 4. Bytes {0,5} are GRIN plus "a",
  // which is 3 UTF-16 units.
  EXPECT_EQ(state().range_from_utf16({1, 1}), (ByteRange{4, 4}));
  EXPECT_EQ(state().range_to_utf16({0, 5}), (gui::Utf16Range{0, 3}));
  make("");
  // On empty text, any out-of-range request clamps to {0,0}, in either direction.
  EXPECT_EQ(state().range_from_utf16({2, 5}), (ByteRange{0, 0}));
  EXPECT_EQ(state().range_to_utf16({1, 3}), (gui::Utf16Range{0, 0}));
}

TEST_F(FieldTest, ComposingMarksTheNewText) {
  struct Case {
    const char* name;
    std::string text;
    Selection before;
    std::optional<ByteRange> marked;
    std::optional<gui::Utf16Range> range;
    std::string with;
    std::optional<gui::Utf16Range> selected;
    std::string after;
    std::optional<ByteRange> marked_after;
    ByteRange selection;
  };
  // `selected` is a UTF-16 range relative to the start of the new text. In the first row, the six
  // new bytes replace the marked {2,4}, which gives marked {2,8}. UTF-16 {2,2} is after both of
  // the new characters, so the caret is at byte 8. In the last row, GRIN replaces "z" at {4,5},
  // which gives marked {4,8} and the caret at 4 + 4 = 8.
  const Case cases[] = {
      {"replacing the marked letters",
       "xyab",
       {{4, 4}},
       ByteRange{2, 4},
       {},
       "\xe6\x97\xa5\xe6\x9c\xac",
       gui::Utf16Range{2, 2},
       "xy\xe6\x97\xa5\xe6\x9c\xac",
       ByteRange{2, 8},
       {8, 8}},
      {"a selection inside the composed text",
       "ab",
       {{2, 2}},
       {},
       {},
       "\xe3\x81\xab\xe3\x81\xbb",
       gui::Utf16Range{1, 1},
       "ab\xe3\x81\xab\xe3\x81\xbb",
       ByteRange{2, 8},
       {5, 5}},
      {"without a selected range the caret goes after it",
       "ab",
       {{1, 1}},
       {},
       {},
       "Q",
       {},
       "aQb",
       ByteRange{1, 2},
       {2, 2}},
      {"empty composed text removes the marked text",
       "abcd",
       {{4, 4}},
       ByteRange{1, 3},
       {},
       "",
       {},
       "ad",
       {},
       {1, 1}},
      {"a UTF-16 range beside an emoji",
       GRIN + "z",
       {{5, 5}},
       {},
       gui::Utf16Range{2, 3},
       GRIN,
       gui::Utf16Range{2, 2},
       GRIN + GRIN,
       ByteRange{4, 8},
       {8, 8}},
  };
  for (const Case& c : cases) {
    make(c.text);
    select(c.before.range, c.before.reversed);
    edit([&](TextInput& t, gui::Context<TextInput>& cx) {
      t.marked_range = c.marked;
      t.replace_and_mark_text_in_range(c.range, c.with, c.selected, cx);
    });
    EXPECT_EQ(text(), c.after) << c.name;
    EXPECT_EQ(state().marked_range, c.marked_after) << c.name;
    EXPECT_EQ(state().selected_range, c.selection) << c.name;
    EXPECT_EQ(changes, 1) << c.name;
  }
}

TEST_F(FieldTest, InputMethodQueriesSpeakUtf16) {
  make("a" + GRIN + "bc");
  select({1, 5}, true);
  edit([](TextInput& t, gui::Context<TextInput>&) { t.marked_range = ByteRange{5, 7}; });
  gui::Utf16Selection selection = state().selected_text_range();
  // The selection in bytes, {1,5}, covers GRIN, which is UTF-16 {1,3}. The marked bytes {5,7},
  // "bc", become {3,5}.
  EXPECT_EQ(selection.range, (gui::Utf16Range{1, 3}));
  EXPECT_TRUE(selection.reversed);
  EXPECT_EQ(state().marked_text_range(), (gui::Utf16Range{3, 5}));

  gui::Utf16Range actual;
  // An end past the text is clamped to 5. `actual` reports the range that was really read.
  EXPECT_EQ(state().text_for_range({3, 99}, &actual), "bc");
  EXPECT_EQ(actual, (gui::Utf16Range{3, 5}));
  // A start of 2 falls inside GRIN and moves forward to 3, so only "b" is returned.
  EXPECT_EQ(state().text_for_range({2, 4}, &actual), "b");  // from inside the emoji
  EXPECT_EQ(actual, (gui::Utf16Range{3, 4}));

  edit([](TextInput& t, gui::Context<TextInput>&) { t.unmark_text(); });
  EXPECT_EQ(state().marked_text_range(), std::nullopt);
  // Unmarking and the queries emit no Changed.
  EXPECT_EQ(changes, 0);
}

// The mouse and the geometry queries measure on a line shaped with the test font.
class GeometryTest : public FieldTest {
 protected:
  static constexpr gui::Bounds BOUNDS{{10, 20}, {200, 18}};

  // The line is shaped with the test font at size 14 and stored as the field's last layout and
  // bounds, as if a paint had happened, with no window involved.
  void paint_line(std::string shown) {
    system.set_system_font_family(gui::testing::TEST_FONT_FAMILY);
    gui::TextRun run{shown.size(), gui::Font{}, gui::black(), std::nullopt, std::nullopt};
    line = system.shape_line(shown, 14, std::span(&run, 1));
    edit([&](TextInput& t, gui::Context<TextInput>&) {
      t.last_layout = line;
      t.last_bounds = BOUNDS;
    });
  }
  // The window x of the glyph at `i`.
  float glyph_x(std::size_t i) const { return BOUNDS.left() + line->glyphs()[i].x; }

  gui::TextSystem system;
  std::shared_ptr<const gui::ShapedLine> line;
};

TEST_F(GeometryTest, IndexForMousePosition) {
  make("radio");
  paint_line("radio");
  const float mid_y = BOUNDS.center().y;
  const float gap = glyph_x(2) - glyph_x(1);
  struct Case {
    const char* name;
    gui::Point at;
    std::size_t index;
  };
  // A point above the field maps to the start and a point below it to the end. The bottom edge
  // still counts as inside. A point exactly halfway between two glyph starts goes to the earlier
  // index.
  const Case cases[] = {
      {"above the top", {glyph_x(3), BOUNDS.top() - 0.5f}, 0},
      {"below the bottom", {glyph_x(1), BOUNDS.bottom() + 0.5f}, 5},
      {"on the bottom edge", {glyph_x(1), BOUNDS.bottom()}, 1},
      {"left of the field", {0, mid_y}, 0},
      {"just before a glyph", {glyph_x(2) - gap * 0.2f, mid_y}, 2},
      {"just after a glyph", {glyph_x(1) + gap * 0.2f, mid_y}, 1},
      {"halfway goes to the earlier glyph", {(glyph_x(1) + glyph_x(2)) / 2, mid_y}, 1},
      {"beyond the last glyph's start", {glyph_x(4) + 1, mid_y}, 5},
  };
  for (const Case& c : cases) EXPECT_EQ(state().index_for_mouse_position(c.at), c.index) << c.name;
}

TEST_F(GeometryTest, ALineOfOneCharacterSplitsAtItsMiddle) {
  make("W");
  paint_line("W");
  const float mid_y = BOUNDS.center().y;
  // With one glyph, the split is at half the line width: 40% maps to 0 and 60% maps to 1.
  EXPECT_EQ(state().index_for_mouse_position({BOUNDS.left() + line->width() * 0.4f, mid_y}), 0u);
  EXPECT_EQ(state().index_for_mouse_position({BOUNDS.left() + line->width() * 0.6f, mid_y}), 1u);
}

TEST_F(GeometryTest, WithoutGeometryOrTextTheMouseFindsTheStart) {
  make("radio");
  // With no layout painted yet, any point maps to 0.
  EXPECT_EQ(state().index_for_mouse_position({500, 500}), 0u);
  make("");
  paint_line("Search stations or countries");
  // When the painted line is the placeholder, the text is empty, so the only index is 0.
  EXPECT_EQ(state().index_for_mouse_position({BOUNDS.right(), BOUNDS.center().y}), 0u);
}

TEST_F(GeometryTest, AnOlderLineStillGivesACharacterBoundary) {
  make(GRIN);
  paint_line("abcdef");  // painted before the text changed
  const std::size_t index = state().index_for_mouse_position({glyph_x(2), BOUNDS.center().y});
  // The layout is older than the text, but the result must still be a boundary of GRIN, 0 or 4,
  // never a byte inside it.
  EXPECT_TRUE(index == 0 || index == GRIN.size()) << index;
}

TEST_F(GeometryTest, PressingFocusesAndDraggingSelects) {
  gui::Window window(gui::WindowOptions{});
  make("one two three");
  paint_line("one two three");
  const float y = BOUNDS.center().y;
  edit([&](TextInput& t, gui::Context<TextInput>& cx) {
    // A press without shift focuses the field in `window`, starts a drag and puts the caret at 4.
    t.on_mouse_down({glyph_x(4), y}, false, window, cx);
  });
  EXPECT_TRUE(window.interaction().is_focused(state().focus_handle));
  EXPECT_TRUE(state().is_selecting);
  EXPECT_EQ(state().selected_range, (ByteRange{4, 4}));

  edit([&](TextInput& t, gui::Context<TextInput>& cx) { t.on_mouse_move({glyph_x(1), y}, cx); });
  // The drag keeps the anchor at 4. Moving left of it reverses the selection, and moving right of
  // it gives a forward selection.
  EXPECT_EQ(state().selected_range, (ByteRange{1, 4}));
  EXPECT_TRUE(state().selection_reversed);
  edit([&](TextInput& t, gui::Context<TextInput>& cx) { t.on_mouse_move({glyph_x(9), y}, cx); });
  EXPECT_EQ(state().selected_range, (ByteRange{4, 9}));
  EXPECT_FALSE(state().selection_reversed);

  edit([](TextInput& t, gui::Context<TextInput>&) { t.on_mouse_up(); });
  EXPECT_FALSE(state().is_selecting);
  // After mouse up, moves no longer change the selection. Neither pressing nor dragging emits
  // Changed.
  edit([&](TextInput& t, gui::Context<TextInput>& cx) { t.on_mouse_move({glyph_x(0), y}, cx); });
  EXPECT_EQ(state().selected_range, (ByteRange{4, 9}));
  EXPECT_EQ(changes, 0);
}

TEST_F(GeometryTest, AShiftPressBeyondTheAnchorExchangesTheEnds) {
  gui::Window window(gui::WindowOptions{});
  make("one two three");
  paint_line("one two three");
  select({4, 7});
  const float y = BOUNDS.center().y;
  edit([&](TextInput& t, gui::Context<TextInput>& cx) {
    // With shift, the anchor is the far end of the current selection: the start 4, since {4,7} is
    // forward. The caret goes to 2, which gives {2,4} reversed.
    t.on_mouse_down({glyph_x(2), y}, true, window, cx);
  });
  EXPECT_EQ(state().selected_range, (ByteRange{2, 4}));
  EXPECT_TRUE(state().selection_reversed);
}

TEST_F(GeometryTest, CharacterIndexForPoint) {
  make("a" + GRIN + "bc");
  paint_line("a" + GRIN + "bc");
  const float y = BOUNDS.center().y;
  struct Case {
    const char* name;
    gui::Point at;
    std::optional<std::size_t> index;
  };
  // These indices are in UTF-16 units. Just after GRIN's glyph the index is 3, because GRIN counts
  // two units. Points right of the text, left of the field or below it give no index. The top edge
  // still counts.
  const Case cases[] = {
      {"the left edge", {BOUNDS.left(), y}, 0},
      {"on the emoji", {glyph_x(1) + 1, y}, 1},
      {"after the emoji counts two units", {glyph_x(2) + 1, y}, 3},
      {"the last glyph", {glyph_x(3) + 0.5f, y}, 4},
      {"right of the text", {BOUNDS.left() + line->width() + 1, y}, std::nullopt},
      {"left of the field", {BOUNDS.left() - 1, y}, std::nullopt},
      {"below the field", {glyph_x(1), BOUNDS.bottom() + 1}, std::nullopt},
      {"the top edge", {glyph_x(1), BOUNDS.top()}, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(state().character_index_for_point(c.at), c.index) << c.name;
}

TEST_F(GeometryTest, NoCharacterIndexWhileThePlaceholderShowsOrTheTextMoved) {
  make("");
  paint_line("Search stations or countries");
  // While the placeholder shows, no point gives a character index.
  EXPECT_EQ(state().character_index_for_point({glyph_x(1), BOUNDS.center().y}), std::nullopt);
  make("abc");
  paint_line("abc");
  edit([](TextInput& t, gui::Context<TextInput>& cx) { t.replace_text_in_range({}, "d", cx); });
  // The text now differs from the painted "abc", so the layout is stale and the query gives no
  // index.
  EXPECT_EQ(state().character_index_for_point({glyph_x(1), BOUNDS.center().y}), std::nullopt);
}

TEST_F(GeometryTest, BoundsForRange) {
  make("a" + GRIN + "bc");
  const gui::Bounds element{{30, 40}, {150, 22}};
  // Before any paint there is no layout, so no bounds can be given.
  EXPECT_EQ(state().bounds_for_range({0, 1}, element), std::nullopt);  // before the first paint
  paint_line("a" + GRIN + "bc");
  const float start = line->glyphs()[1].x, end = line->glyphs()[2].x;
  // The range is in UTF-16 units: {1,3} is GRIN, so x runs from glyph 1 to glyph 2. x is shifted
  // by the element's left edge, and the top and height come from the element.
  EXPECT_EQ(state().bounds_for_range({1, 3}, element),
            (gui::Bounds{{30 + start, 40}, {end - start, 22}}));
  // Inside the emoji widens to its end; past the text gives the line's width.
  EXPECT_EQ(state().bounds_for_range({2, 9}, element),
            (gui::Bounds{{30 + end, 40}, {line->width() - end, 22}}));
  edit([](TextInput& t, gui::Context<TextInput>& cx) { t.reset(cx); });
  // After a reset there is no layout, so there are no bounds to report.
  EXPECT_EQ(state().bounds_for_range({0, 0}, element), std::nullopt);
}

}  // namespace
}  // namespace halcyra::ui::text_input
