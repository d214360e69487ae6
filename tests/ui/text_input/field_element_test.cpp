// The field drawn offscreen in a test window: placeholder, caret, selection, the composing
// underline, the geometry its paint stores, and the mouse through the window's dispatch.

#include "ui/text_input/field_element.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <optional>
#include <string>
#include <vector>

#include "field_window.h"
#include "ui/text_input/actions.h"

namespace halcyra::ui::text_input {
namespace {

using testing::PLACEHOLDER;
const TextInputColors& COLORS = testing::WINDOW_COLORS;

class TextElementTest : public testing::FieldWindowTest {
 protected:
  QColor pixel(float x, float y) {
    return w.driver().image().pixelColor(static_cast<int>(x), static_cast<int>(y));
  }
  // Pixels between white and `color` (antialiased or whole) from x to x + width, per row.
  std::vector<int> tinted_per_row(gui::Hsla color, float x, float width) {
    const QColor want = gui::to_qcolor(color);
    const gui::Bounds b = bounds();
    std::vector<int> rows;
    for (int py = static_cast<int>(b.top()); py < static_cast<int>(b.bottom()); ++py) {
      int n = 0;
      for (int px = static_cast<int>(x); px < static_cast<int>(x + width); ++px)
        n += tinted(pixel(static_cast<float>(px), static_cast<float>(py)), want);
      rows.push_back(n);
    }
    return rows;
  }
  int count(gui::Hsla color, float x, float width) {
    int n = 0;
    for (int row : tinted_per_row(color, x, width)) n += row;
    return n;
  }
  // Rows with at least one such pixel.
  int rows_with(gui::Hsla color, float x, float width) {
    int n = 0;
    for (int row : tinted_per_row(color, x, width)) n += row > 0;
    return n;
  }
  int count_in_field(gui::Hsla color) { return count(color, bounds().left(), 260); }
  // The pixel columns the caret covers over the field's whole height.
  std::vector<int> caret_columns() {
    std::vector<int> columns;
    for (int px = 0; px < 300; ++px)
      if (rows_with(COLORS.cursor_color, static_cast<float>(px), 1) ==
          static_cast<int>(bounds().size.height))
        columns.push_back(px);
    return columns;
  }
  // Whether `p` is `color` laid over white at a coverage of at least a quarter.
  static bool tinted(QColor p, QColor color) {
    const int pc[] = {p.red(), p.green(), p.blue()};
    const int cc[] = {color.red(), color.green(), color.blue()};
    int strongest = 0;
    for (int i = 1; i < 3; ++i)
      if (255 - cc[i] > 255 - cc[strongest]) strongest = i;
    const float t =
        static_cast<float>(255 - pc[strongest]) / static_cast<float>(255 - cc[strongest]);
    if (t < 0.25f || t > 1.05f) return false;
    for (int i = 0; i < 3; ++i)
      if (std::abs(static_cast<float>(pc[i]) - (255 - (255 - cc[i]) * t)) > 12) return false;
    return true;
  }
};

TEST_F(TextElementTest, TheElementIsOneLineAcrossItsParent) {
  show("radio");
  EXPECT_EQ(bounds().size.width, 200);
  EXPECT_EQ(bounds().size.height, w.window().line_height());
  EXPECT_EQ(w.element("field").text, "radio");
  w.move_to(bounds().center());
  EXPECT_EQ(w.driver().cursor(), gui::Cursor::Text);
  EXPECT_EQ(state().last_bounds, bounds());
  ASSERT_NE(state().last_layout, nullptr);
  EXPECT_EQ(state().last_layout->text(), "radio");
}

TEST_F(TextElementTest, AnEmptyFieldShowsThePlaceholderAndACaretOnlyWhenFocused) {
  show("");
  EXPECT_EQ(w.element("field").text, PLACEHOLDER);
  EXPECT_GT(count_in_field(COLORS.placeholder_color), 20);
  EXPECT_EQ(count_in_field(COLORS.text_color), 0);
  EXPECT_EQ(count_in_field(COLORS.cursor_color), 0);

  focus();
  // A caret 1.5 points wide at the left edge, over the field's whole height.
  const gui::Bounds b = bounds();
  EXPECT_EQ(rows_with(COLORS.cursor_color, b.left(), 2), static_cast<int>(b.size.height));
  EXPECT_EQ(count(COLORS.cursor_color, b.left() + 2, 250), 0);
  EXPECT_GT(count_in_field(COLORS.placeholder_color), 20);
}

TEST_F(TextElementTest, TheCaretStandsAtTheCursorOffset) {
  show("jazz");
  focus();
  const float end = x_of(4);
  EXPECT_EQ(rows_with(COLORS.cursor_color, end, 2), static_cast<int>(bounds().size.height));
  edit([](TextInput& t, gui::Context<TextInput>& cx) { t.move_to(1, cx); });
  EXPECT_EQ(count(COLORS.cursor_color, end, 2), 0);
  EXPECT_EQ(rows_with(COLORS.cursor_color, x_of(1), 2), static_cast<int>(bounds().size.height));
  EXPECT_GT(count_in_field(COLORS.text_color), 20);
}

TEST_F(TextElementTest, ASelectionIsDrawnWithoutACaretFocusedOrNot) {
  show("one two");
  edit([](TextInput& t, gui::Context<TextInput>& cx) { t.select_all(cx); });
  for (bool focused : {false, true}) {
    if (focused) focus();
    const gui::Bounds b = bounds();
    const float end = x_of(7);
    // Above the letters the selection shows through from the left edge to the end.
    EXPECT_EQ(pixel(b.left() + 0.5f, b.top() + 0.5f), gui::to_qcolor(COLORS.selection_color));
    EXPECT_EQ(pixel(end - 1, b.top() + 0.5f), gui::to_qcolor(COLORS.selection_color));
    EXPECT_EQ(pixel(end + 2, b.top() + 0.5f), QColor(Qt::white));
    EXPECT_EQ(count_in_field(COLORS.cursor_color), 0) << focused;
    EXPECT_GT(count_in_field(COLORS.text_color), 20) << "the text lies over the selection";
  }
}

TEST_F(TextElementTest, NewColoursShowAtTheNextPaint) {
  show("jazz");
  const gui::Hsla green = gui::rgb(0x00c000);
  field->update(app.cx(),
                [&](TextInput& t, gui::Context<TextInput>&) { t.colors.text_color = green; });
  root->update(app.cx(), [](testing::Root&, gui::Context<testing::Root>& cx) { cx.notify(); });
  ASSERT_TRUE(w.tick());
  EXPECT_EQ(count_in_field(COLORS.text_color), 0);
  EXPECT_GT(count_in_field(green), 20);
}

TEST_F(TextElementTest, ComposedTextIsUnderlinedUntilCommitted) {
  show("ab");
  edit([](TextInput& t, gui::Context<TextInput>& cx) {
    t.replace_and_mark_text_in_range(std::nullopt, "c", std::nullopt, cx);
  });
  auto runs = state().last_layout->runs();
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].len, 2u);
  EXPECT_EQ(runs[0].underline, std::nullopt);
  EXPECT_EQ(runs[0].color, COLORS.text_color);
  EXPECT_EQ(runs[1].len, 1u);
  EXPECT_EQ(runs[1].underline, (gui::Underline{COLORS.text_color, 1, false}));
  EXPECT_EQ(runs[1].background, std::nullopt);

  edit([](TextInput& t, gui::Context<TextInput>& cx) {
    t.replace_and_mark_text_in_range(gui::Utf16Range{0, 1}, "x", std::nullopt, cx);
  });
  runs = state().last_layout->runs();  // marked at the start: no empty leading run
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_TRUE(runs[0].underline.has_value());

  edit([](TextInput& t, gui::Context<TextInput>& cx) { t.replace_text_in_range({}, "Z", cx); });
  EXPECT_EQ(state().last_layout->text(), "Zbc");
  runs = state().last_layout->runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].underline, std::nullopt);
}

TEST_F(TextElementTest, DraggingSelectsAndAReleaseAnywhereEndsIt) {
  show("one two three");
  const float y = bounds().center().y;
  w.press({x_of(4), y});
  w.tick();
  EXPECT_TRUE(w.window().interaction().is_focused(state().focus_handle));
  EXPECT_EQ(state().selected_range, (ByteRange{4, 4}));
  w.move_to({x_of(1), y}, gui::MouseButton::Left);
  w.tick();
  EXPECT_EQ(state().selected_range, (ByteRange{1, 4}));
  EXPECT_TRUE(state().selection_reversed);
  w.move_to({x_of(7), y}, gui::MouseButton::Left);
  // A release outside the field ends the drag too.
  w.release({x_of(7), 55});
  w.tick();
  EXPECT_FALSE(state().is_selecting);
  EXPECT_EQ(state().selected_range, (ByteRange{4, 7}));
  w.move_to({x_of(12), y});
  w.tick();
  EXPECT_EQ(state().selected_range, (ByteRange{4, 7}));
}

TEST_F(TextElementTest, AShiftPressExtendsTheSelection) {
  show("one two three");
  const float y = bounds().center().y;
  w.click({x_of(8), y});
  w.driver().dispatch(gui::MouseDownEvent{{x_of(3), y}, gui::MouseButton::Left, 1, true});
  w.release({x_of(3), y});
  w.tick();
  EXPECT_EQ(state().selected_range, (ByteRange{3, 8}));
  EXPECT_TRUE(state().selection_reversed);
}

TEST_F(TextElementTest, PressesAboveAndBelowGoToTheEnds) {
  show("one two three");
  const gui::Bounds b = bounds();
  // The container may be taller than the line: presses above and below the line itself.
  field->update(app.cx(), [&](TextInput& t, gui::Context<TextInput>& cx) {
    t.on_mouse_down({x_of(5), b.bottom() + 3}, false, w.window(), cx);
  });
  EXPECT_EQ(state().selected_range, (ByteRange{13, 13}));
  field->update(app.cx(), [&](TextInput& t, gui::Context<TextInput>& cx) {
    t.on_mouse_down({x_of(5), b.top() - 3}, false, w.window(), cx);
  });
  EXPECT_EQ(state().selected_range, (ByteRange{0, 0}));
}

TEST_F(TextElementTest, ALongLineScrollsToKeepTheCaretInsideAndHomeBringsTheStartBack) {
  bind_keys(app.cx());
  show("");
  focus();
  const gui::Bounds b = bounds();
  const auto caret_inside = [&] {
    const std::vector<int> caret = caret_columns();
    ASSERT_FALSE(caret.empty());
    EXPECT_GE(caret.front(), static_cast<int>(b.left()));
    EXPECT_LT(caret.back(), static_cast<int>(b.right()));
  };
  for (int i = 0; i < 80; ++i) {
    SCOPED_TRACE(i);
    const std::string letter(1, static_cast<char>('a' + i % 26));
    ASSERT_EQ(w.key(letter, letter), gui::KeyOutcome::Typed);
    w.tick();
    caret_inside();
    // The line is cut at the field's edges.
    EXPECT_EQ(count(COLORS.text_color, 0, b.left()), 0);
    EXPECT_EQ(count(COLORS.text_color, b.right(), 300 - b.right()), 0);
  }
  ASSERT_GT(state().last_layout->width(), 2 * b.size.width);
  // The end of the text stands just before the caret at the right edge.
  EXPECT_GE(caret_columns().front(), static_cast<int>(b.right()) - 3);
  EXPECT_GT(count(COLORS.text_color, b.right() - 20, 18), 10);
  // The input method's caret rectangle is where the caret shows.
  std::optional<gui::Bounds> rect;
  ASSERT_TRUE(w.driver().with_input_handler([&](gui::InputHandler& h) {
    rect = h.bounds_for_range({80, 80});
  }));
  ASSERT_TRUE(rect.has_value());
  EXPECT_NEAR(rect->left(), static_cast<float>(caret_columns().front()), 1.5f);
  // A press finds the letter drawn under the pointer.
  w.click(b.center());
  EXPECT_NEAR(x_of(state().cursor_offset()), b.center().x, 6);
  caret_inside();

  EXPECT_EQ(w.key("home"), gui::KeyOutcome::Handled);
  w.tick();
  EXPECT_LE(caret_columns().front(), static_cast<int>(b.left()) + 1);
  EXPECT_GT(count(COLORS.text_color, b.left(), 10), 5);  // the first letter is back
  EXPECT_EQ(w.key("end"), gui::KeyOutcome::Handled);
  w.tick();
  caret_inside();
  // Deleting till the text fits brings its start back to the left edge.
  for (int i = 0; i < 65; ++i) w.key("backspace");
  w.tick();
  caret_inside();
  EXPECT_LT(state().last_layout->width(), b.size.width);
  EXPECT_GT(count(COLORS.text_color, b.left(), 10), 5);
}

}  // namespace
}  // namespace halcyra::ui::text_input
