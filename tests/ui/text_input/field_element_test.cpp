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

}  // namespace
}  // namespace halcyra::ui::text_input
