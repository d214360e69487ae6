/*
 * Drives the Qt input-method bridge with synthetic events and checks what it asks of a handler.
 * FieldWindow hands each QInputMethodEvent to apply_input_method_event and answers every requested
 * bit of an InputMethodQuery through input_method_query, both against its Field. Field keeps
 * UTF-16 text, a selection and an optional marked range: a preedit replaces the marked text and
 * stays marked, while a commit replaces it and unmarks. The fixture sends events with
 * QCoreApplication::sendEvent and then inspects the field directly or queries it back.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QInputMethodQueryEvent>
#include <QWindow>

#include "gui/input_method_qt.h"
#include "gui/test_app.h"

namespace halcyra::gui {
namespace {

// A field over UTF-16 text, enough to observe what the bridge asks of a handler.
class Field : public InputHandler {
 public:
  QString text;
  Utf16Range selection;
  bool reversed = false;
  std::optional<Utf16Range> marked;

  // Clamps both ends to the text length and reports the clamped range through actual; on "ab", the
  // range {1,9} becomes {1,2} and returns "b".
  std::optional<std::string> text_for_range(Utf16Range range, Utf16Range* actual) override {
    Utf16Range used{std::min<size_t>(range.start, text.size()),
                    std::min<size_t>(range.end, text.size())};
    if (actual) *actual = used;
    return text.mid(used.start, used.end - used.start).toStdString();
  }
  std::optional<Utf16Selection> selected_text_range() override {
    // reversed puts the caret at the range start: {1,4} reversed is queried as cursor 1 and anchor
    // 4.
    return Utf16Selection{selection, reversed};
  }
  std::optional<Utf16Range> marked_text_range() override { return marked; }
  void unmark_text() override { marked.reset(); }
  void replace_text_in_range(std::optional<Utf16Range> range, std::string_view with) override {
    size_t end = replace(range, with);
    selection = {end, end};
    marked.reset();
  }
  // start is read before replacing because replace changes the text; selected is relative to
  // start, so a preedit at 2 with selected {1,1} gives the selection {3,3}.
  void replace_and_mark_text_in_range(std::optional<Utf16Range> range, std::string_view with,
                                      std::optional<Utf16Range> selected) override {
    size_t start = target(range).start;
    size_t end = replace(range, with);
    // An empty replacement leaves nothing marked, which is how an empty preedit removes the
    // earlier one.
    marked = end > start ? std::optional(Utf16Range{start, end}) : std::nullopt;
    selection = selected ? Utf16Range{start + selected->start, start + selected->end}
                         : Utf16Range{end, end};
  }
  // A fixed layout of 10 per UTF-16 unit, with top 4 and height 20: a caret at 1 gives QRectF(10,
  // 4, 0, 20).
  std::optional<Bounds> bounds_for_range(Utf16Range range) override {
    return Bounds{{10.f * range.start, 4}, {10.f * (range.end - range.start), 20}};
  }
  std::optional<size_t> character_index_for_point(Point) override { return {}; }

 private:
  // An explicit range comes first, then the marked text, then the selection.
  Utf16Range target(std::optional<Utf16Range> range) const {
    return range ? *range : marked ? *marked : selection;
  }
  // Returns the UTF-16 index just past the inserted text; an emoji adds two units.
  size_t replace(std::optional<Utf16Range> range, std::string_view with) {
    Utf16Range r = target(range);
    QString inserted = QString::fromUtf8(with.data(), static_cast<qsizetype>(with.size()));
    text.replace(r.start, r.end - r.start, inserted);
    return r.start + inserted.size();
  }
};

// An offscreen window whose focused element is the field.
class FieldWindow : public QWindow {
 public:
  Field field;

 protected:
  bool event(QEvent* e) override {
    if (e->type() == QEvent::InputMethod) {
      apply_input_method_event(field, *static_cast<QInputMethodEvent*>(e));
      return true;
    }
    if (e->type() == QEvent::InputMethodQuery) {
      auto* query = static_cast<QInputMethodQueryEvent*>(e);
      // Each set bit of the query mask is answered separately through the bridge.
      for (int bit = 0; bit < 32; ++bit) {
        auto q = static_cast<Qt::InputMethodQuery>(1u << bit);
        if (query->queries() & q) query->setValue(q, input_method_query(field, q));
      }
      query->accept();
      return true;
    }
    return QWindow::event(e);
  }
};

class InputMethodTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window.resize(200, 40);
    window.show();
    set_text("ab");
  }
  void set_text(const QString& text) {
    window.field.text = text;
    // Collapses the caret at the end of the text and drops any mark.
    window.field.selection = {static_cast<size_t>(text.size()), static_cast<size_t>(text.size())};
    window.field.marked.reset();
  }
  // A cursor of 0 or more adds a Cursor attribute inside the preedit; from and length give a
  // replacement range relative to the caret.
  void send(const QString& preedit, const QString& commit, int cursor = -1, int from = 0,
            int length = 0) {
    QList<QInputMethodEvent::Attribute> attributes;
    if (cursor >= 0) attributes.append({QInputMethodEvent::Cursor, cursor, 1, {}});
    QInputMethodEvent event(preedit, attributes);
    // A pure preedit event carries no commit string.
    if (!commit.isEmpty() || from || length) event.setCommitString(commit, from, length);
    QCoreApplication::sendEvent(&window, &event);
  }
  QVariant query(Qt::InputMethodQuery q) {
    QInputMethodQueryEvent event(q);
    QCoreApplication::sendEvent(&window, &event);
    return event.value(q);
  }

  // Declared before window so that the application exists before the QWindow is built.
  TestApp app{TestApp::Platform::QtGui};
  FieldWindow window;
  Field& field = window.field;
};

TEST_F(InputMethodTest, APreeditIsShownMarkedAndThenCommitted) {
  send("に", "", 1);
  EXPECT_EQ(field.text, "abに");
  EXPECT_EQ(field.marked, (Utf16Range{2, 3}));
  EXPECT_EQ(field.selection, (Utf16Range{3, 3}));
  // The new preedit replaces the marked に, and the caret stays at 2 + 1.
  send("にほ", "", 1);  // the cursor inside the preedit
  EXPECT_EQ(field.text, "abにほ");
  EXPECT_EQ(field.selection, (Utf16Range{3, 3}));
  send("", "日本");
  EXPECT_EQ(field.text, "ab日本");
  EXPECT_EQ(field.marked, std::nullopt);
  EXPECT_EQ(field.selection, (Utf16Range{4, 4}));
}

TEST_F(InputMethodTest, AnEmptyPreeditRemovesTheMarkedText) {
  send("xy", "", 2);
  ASSERT_EQ(field.text, "abxy");
  send("", "");
  EXPECT_EQ(field.text, "ab");
  EXPECT_EQ(field.marked, std::nullopt);
  EXPECT_EQ(field.selection, (Utf16Range{2, 2}));
}

// From the caret at 5, a from of -2 and a length of 2 cover "lo", which is replaced by "p".
TEST_F(InputMethodTest, AReplacementRangeIsCountedFromTheCaret) {
  set_text("hello");
  send("", "p", -1, -2, 2);
  EXPECT_EQ(field.text, "help");
  EXPECT_EQ(field.selection, (Utf16Range{4, 4}));
}

TEST_F(InputMethodTest, RangesAroundCharactersOutsideTheBmpAreUtf16Units) {
  set_text(QString::fromUtf8("😀a"));
  // 😀 takes two UTF-16 units, so the caret after "😀a" is at 3.
  EXPECT_EQ(query(Qt::ImCursorPosition).toInt(), 3);
  send(QString::fromUtf8("😀"), "", 2);
  EXPECT_EQ(field.marked, (Utf16Range{3, 5}));
  EXPECT_EQ(query(Qt::ImCursorPosition).toInt(), 5);
  EXPECT_EQ(query(Qt::ImSurroundingText).toString(), QString::fromUtf8("😀a😀"));
  send("", "");
  // Replace the leading emoji (two units) from the caret at 3.
  send("", "b", -1, -3, 2);
  EXPECT_EQ(field.text, "ba");
  EXPECT_EQ(query(Qt::ImCursorPosition).toInt(), 1);
}

TEST_F(InputMethodTest, QueriesAnswerFromTheHandler) {
  set_text("radio");
  field.selection = {1, 4};
  field.reversed = true;
  EXPECT_TRUE(query(Qt::ImEnabled).toBool());
  EXPECT_EQ(query(Qt::ImCursorPosition).toInt(), 1);
  EXPECT_EQ(query(Qt::ImAnchorPosition).toInt(), 4);
  EXPECT_EQ(query(Qt::ImCurrentSelection).toString(), "adi");
  // The reversed selection puts the caret at 1, so the rectangle is zero-width at x 10.
  EXPECT_EQ(query(Qt::ImCursorRectangle).toRectF(), QRectF(10, 4, 0, 20));
}

}  // namespace
}  // namespace halcyra::gui
