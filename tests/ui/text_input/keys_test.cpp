// Keys, typed text and input-method events reaching a focused field through the window, and
// "escape" falling through to the enclosing binding when the field is empty.

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <string>
#include <vector>

#include "field_fixture.h"
#include "field_window.h"
#include "gui/desktop/clipboard.h"
#include "gui/input/dispatch.h"
#include "gui/input/input_method_qt.h"
#include "ui/text_input/actions.h"

namespace halcyra::ui::text_input {
namespace {

using testing::ACUTE;
using testing::ShowPlayer;

class KeysTest : public testing::FieldWindowTest {
 protected:
  // SetUp first installs the field's own bindings from actions.h, then adds "escape" as ShowPlayer
  // in the "Halcyra" context that Root declares. An escape the focused field passes on can then
  // reach Root's on_action and raise shown_player. The ASSERT fails the setup if the second
  // binding is refused.
  void SetUp() override {
    bind_keys(app.cx());
    ASSERT_TRUE(gui::bind_keys(app.cx(), {{"escape", std::make_shared<ShowPlayer>(), "Halcyra"}}));
    // The Qt clipboard is shared by the whole process, so it is emptied before and after each
    // test; otherwise a copy in one test could feed a paste in the next.
    QGuiApplication::clipboard()->clear();
  }
  void TearDown() override { QGuiApplication::clipboard()->clear(); }

  // A press of `keystroke`; a one-character key that has no modifier types itself.
  gui::KeyOutcome press(const std::string& keystroke) {
    // Only a keystroke of exactly one byte, such as "x", also carries its text. "ctrl-v",
    // "backspace" or "escape" carry none and can act only through a binding.
    const bool types = keystroke.size() == 1;
    gui::KeyOutcome outcome = w.key(keystroke, types ? keystroke : std::string());
    // The outcome is taken before the tick, and the tick draws the frame so later reads see the
    // updated state and layout.
    w.tick();
    return outcome;
  }
  int shown_player() { return root->read(app.cx()).shown_player; }
};

TEST_F(KeysTest, KeysEditTheFocusedField) {
  struct Case {
    std::string text;
    ByteRange selection;
    bool reversed;
    std::vector<std::string> keys;
    std::string after;
    ByteRange selection_after;
    bool reversed_after;
  };
  // Each row gives the text, the selection and its reversed flag, the keys to press, and the
  // expected text, selection and flag. For example, "one two" with the caret at 7: ctrl-shift-left
  // selects {4,7} reversed, ctrl-c copies "two", and home puts the caret at 0 and keeps the flag.
  // ctrl-v then inserts three bytes, giving "twoone two" with the caret at 3.
  const Case cases[] = {
      {"jazz", {4, 4}, false, {"backspace"}, "jaz", {3, 3}, true},
      {"cafe" + ACUTE, {6, 6}, false, {"backspace"}, "caf", {3, 3}, true},
      {"ab", {2, 2}, false, {"left", "x", "y"}, "axyb", {3, 3}, false},
      {"", {0, 0}, false, {"o", "k"}, "ok", {2, 2}, false},
      {"hello, world", {12, 12}, false, {"ctrl-left"}, "hello, world", {7, 7}, false},
      {"hello, world",
       {12, 12},
       false,
       {"ctrl-left", "ctrl-left", "ctrl-left"},
       "hello, world",
       {0, 0},
       false},
      {"foo -- bar", {0, 0}, false, {"ctrl-right", "ctrl-right"}, "foo -- bar", {10, 10}, false},
      {"one two three", {4, 7}, false, {"right"}, "one two three", {7, 7}, false},
      {"one two three", {4, 7}, false, {"ctrl-right"}, "one two three", {13, 13}, false},
      {"one two three", {4, 7}, true, {"left"}, "one two three", {4, 4}, true},
      {"one two three", {4, 7}, true, {"ctrl-left"}, "one two three", {0, 0}, true},
      {"radio", {2, 2}, false, {"up"}, "radio", {0, 0}, false},
      {"radio", {2, 2}, false, {"down"}, "radio", {5, 5}, false},
      {"radio", {2, 2}, false, {"shift-up"}, "radio", {0, 2}, true},
      {"radio", {2, 2}, false, {"shift-down"}, "radio", {2, 5}, false},
      {"radio", {2, 2}, false, {"home", "shift-right"}, "radio", {0, 1}, false},
      {"radio", {2, 2}, false, {"ctrl-a"}, "radio", {0, 5}, false},
      {"abcdef", {1, 3}, false, {"ctrl-shift-delete"}, "adef", {1, 1}, false},
      {"abcdef", {3, 3}, false, {"ctrl-shift-delete"}, "abc", {3, 3}, false},
      {"abcdef", {3, 3}, false, {"ctrl-shift-backspace"}, "def", {0, 0}, true},
      {"one two", {7, 7}, false, {"ctrl-backspace"}, "one ", {4, 4}, true},
      {"one two", {0, 0}, false, {"ctrl-delete"}, " two", {0, 0}, false},
      {"one two",
       {7, 7},
       false,
       {"ctrl-shift-left", "ctrl-c", "home", "ctrl-v"},
       "twoone two",
       {3, 3},
       true},
      {"one two", {7, 7}, false, {"ctrl-shift-left", "ctrl-x", "end"}, "one ", {4, 4}, true},
      {"abcdef", {2, 2}, false, {"ctrl-k"}, "ab", {2, 2}, false},
      {"one two",
       {7, 7},
       false,
       {"ctrl-shift-left", "ctrl-insert", "home", "shift-insert"},
       "twoone two",
       {3, 3},
       true},
      {"one two", {7, 7}, false, {"ctrl-shift-left", "shift-delete", "end"}, "one ", {4, 4}, true},
      {"one two", {3, 3}, false, {"ctrl-shift-right", "ctrl-shift-left"}, "one two", {3, 4}, false},
  };
  for (const Case& c : cases) {
    // show builds a new field and Root for each row and shows them in the same window, so no state
    // carries over from the row before.
    show(c.text);
    // The selection is set before focus so that the first key press already starts from it.
    edit([&](TextInput& t, gui::Context<TextInput>&) {
      t.selected_range = c.selection;
      t.selection_reversed = c.reversed;
    });
    focus();
    std::string keys;
    for (const std::string& key : c.keys) {
      keys += key + " ";
      // Every key in every row must be handled, by a binding or as typed text; the accumulated
      // `keys` string tells which press in the sequence failed.
      EXPECT_NE(press(key), gui::KeyOutcome::Ignored) << keys;
    }
    EXPECT_EQ(text(), c.after) << keys;
    EXPECT_EQ(state().selected_range, c.selection_after) << c.text << ": " << keys;
    EXPECT_EQ(state().selection_reversed, c.reversed_after) << c.text << ": " << keys;
  }
}

// The first escape empties "jazz" and emits one Changed without reaching Root. The second finds
// the field empty, so it falls through to ShowPlayer and emits no further Changed.
TEST_F(KeysTest, EscapeEmptiesTheFieldThenFallsThrough) {
  show("jazz");
  focus();
  int changes = 0;
  auto counted = app.cx().subscribe<Changed>(
      *field, [&](gui::Entity<TextInput>, const Changed&, gui::AppContext&) { ++changes; });
  EXPECT_EQ(press("escape"), gui::KeyOutcome::Handled);
  EXPECT_EQ(text(), "");
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(shown_player(), 0);
  EXPECT_EQ(press("escape"), gui::KeyOutcome::Handled);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(shown_player(), 1);
}

// Without focus, backspace and "x" are ignored and the text stays the same. Escape is still
// handled, because the Root binding answers it and raises shown_player to 1.
TEST_F(KeysTest, AnUnfocusedFieldHearsNoKeys) {
  show("jazz");
  EXPECT_EQ(press("backspace"), gui::KeyOutcome::Ignored);
  EXPECT_EQ(press("x"), gui::KeyOutcome::Ignored);
  EXPECT_EQ(press("escape"), gui::KeyOutcome::Handled);
  EXPECT_EQ(text(), "jazz");
  EXPECT_EQ(shown_player(), 1);
}

TEST_F(KeysTest, PastingALineFeedThroughTheKeys) {
  show("");
  focus();
  gui::desktop::write_to_clipboard("a\nb");
  press("ctrl-v");
  EXPECT_EQ(text(), "a b");
}

// A click at the centre of the field is enough to give it focus, so the following backspace edits
// the text.
TEST_F(KeysTest, APressFocusesTheFieldForTheKeys) {
  show("jazz");
  w.click(w.center("field"));
  EXPECT_TRUE(w.window().interaction().is_focused(state().focus_handle));
  press("backspace");
  EXPECT_NE(text(), "jazz");
}

// Qt input-method events are sent straight to the window's input handler, which exists only while
// a field has focus (checked at the start of the first test below).
class InputMethodTest : public KeysTest {
 protected:
  void send(const QString& preedit, const QString& commit, int cursor = -1) {
    QList<QInputMethodEvent::Attribute> attributes;
    // A Cursor attribute of length 1 places the caret `cursor` UTF-16 units into the preedit. With
    // -1, no attribute is added.
    if (cursor >= 0) attributes.append({QInputMethodEvent::Cursor, cursor, 1, {}});
    QInputMethodEvent event(preedit, attributes);
    if (!commit.isEmpty()) event.setCommitString(commit);
    // with_input_handler returns false when no handler exists, so the ASSERT stops the test
    // instead of sending nothing.
    ASSERT_TRUE(w.driver().with_input_handler(
        [&](gui::InputHandler& handler) { gui::apply_input_method_event(handler, event); }));
    w.tick();
  }
  QVariant query(Qt::InputMethodQuery q) {
    QVariant answer;
    // When no handler exists, the call returns false and the answer stays an empty QVariant.
    w.driver().with_input_handler(
        [&](gui::InputHandler& handler) { answer = gui::input_method_query(handler, q); });
    return answer;
  }
};

TEST_F(InputMethodTest, ComposedTextIsMarkedThenCommitted) {
  show("ab");
  EXPECT_FALSE(w.driver().with_input_handler([](gui::InputHandler&) {}));  // not focused
  focus();
  // The three-byte preedit is added at caret 2 and marked as {2,5}. A cursor of 1 is after its
  // single UTF-16 unit, which is byte 5.
  send("\xe3\x81\xab", "", 1);  // に
  EXPECT_EQ(text(), "ab\xe3\x81\xab");
  EXPECT_EQ(state().marked_range, (ByteRange{2, 5}));
  // The layout splits into two runs: the plain "ab", and the marked text, which carries an
  // underline.
  ASSERT_EQ(state().last_layout->runs().size(), 2u);
  EXPECT_TRUE(state().last_layout->runs()[1].underline.has_value());

  // The caret rectangle the input method places its window by: on the caret, field high.
  const QRectF caret = query(Qt::ImCursorRectangle).toRectF();
  // The caret is at byte 5, the end of the marked text. Its rectangle spans the field's full
  // height, not just the glyph height.
  EXPECT_NEAR(caret.left(), x_of(5), 0.01);
  EXPECT_NEAR(caret.top(), bounds().top(), 0.01);
  EXPECT_NEAR(caret.height(), bounds().size.height, 0.01);

  send("", "\xe6\x97\xa5");  // 日
  EXPECT_EQ(text(), "ab\xe6\x97\xa5");
  EXPECT_EQ(state().marked_range, std::nullopt);
  // The commit replaces the marked text and leaves the caret after it at byte 5. Qt counts the
  // same position as 3 UTF-16 units ("a", "b" and one unit).
  EXPECT_EQ(state().selected_range, (ByteRange{5, 5}));
  EXPECT_EQ(state().last_layout->runs().size(), 1u);
  EXPECT_EQ(query(Qt::ImCursorPosition).toInt(), 3);
  EXPECT_EQ(query(Qt::ImSurroundingText).toString(), QString::fromUtf8("ab\xe6\x97\xa5"));
}

TEST_F(InputMethodTest, AnEmptyPreeditRemovesTheMarkedText) {
  show("ab");
  focus();
  send("xy", "", 2);
  ASSERT_EQ(text(), "abxy");
  // An empty preedit with no commit removes "xy" and puts the caret back at 2, where the marked
  // text began.
  send("", "");
  EXPECT_EQ(text(), "ab");
  EXPECT_EQ(state().marked_range, std::nullopt);
  EXPECT_EQ(state().selected_range, (ByteRange{2, 2}));
}

}  // namespace
}  // namespace halcyra::ui::text_input
