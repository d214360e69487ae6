// Text shaping on the pinned test font: glyph byte indices, caret positions, truncation
// with "…" and the laid-out text of elements.

#include "gui/elements/text.h"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "gui/elements/canvas.h"
#include "gui/elements/div.h"
#include "gui/testing/testing.h"

namespace halcyra::gui {
namespace {

using testing::OffscreenRender;

TextRun plain(std::size_t len) {
  return {len, Font{testing::TEST_FONT_FAMILY, 400, false}, black(), std::nullopt, std::nullopt};
}

std::shared_ptr<const ShapedLine> shape(TextSystem& system, std::string_view text,
                                        float size = 13) {
  TextRun run = plain(text.size());
  return system.shape_line(text, size, std::span(&run, 1));
}

std::vector<std::size_t> indices(const ShapedLine& line) {
  std::vector<std::size_t> out;
  for (const ShapedGlyph& g : line.glyphs()) out.push_back(g.index);
  return out;
}

TEST(Text, TheTestFontIsPinned) {
  TextSystem system;
  system.set_system_font_family(testing::TEST_FONT_FAMILY);
  QFontInfo info(system.qfont(Font{}, 13));
  EXPECT_EQ(info.family().toStdString(), "DejaVu Sans");
  // The advance widths of DejaVu Sans at 13 pixels, unhinted.
  EXPECT_NEAR(shape(system, "Hello, world")->width(), 76.953f, 0.01f);
}

TEST(Text, GlyphsCarryUtf8ByteIndicesOfTheirClusters) {
  TextSystem system;
  struct Case {
    const char* text;
    std::vector<std::size_t> expected;
  };
  const Case cases[] = {
      {"abc", {0, 1, 2}},
      // ñ is two bytes; e with a combining acute is one cluster of three bytes.
      {"An\xcc\x83"
       "e\xcc\x81!",
       {0, 1, 4, 7}},
      {"\xc3\xb1"
       "e",
       {0, 2}},
      // Cyrillic letters are two bytes each.
      {"\xd0\x96\xd1\x83\xd0\xba", {0, 2, 4}},
      // Hebrew, right to left: indices stay in text order.
      {"\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d", {0, 2, 4, 6}},
      // A character outside the Basic Multilingual Plane: four bytes, two UTF-16 units.
      {"a\xf0\x9f\x98\x80"
       "b",
       {0, 1, 5}},
      // Invalid bytes count one by one.
      {"a\xff"
       "b",
       {0, 1, 2}},
  };
  for (const Case& c : cases) EXPECT_EQ(indices(*shape(system, c.text)), c.expected) << c.text;
}

// A long line is measured piece by piece, in time linear in its length; the positions are
// those Qt gives each cursor position on the drawn line.
TEST(Text, ALongLineHasTheGlyphPositionsOfTheDrawnLine) {
  TextSystem system;
  std::string text;
  for (int i = 0; text.size() < 3000; ++i)
    text += i % 7 == 0 ? "e\xcc\x81 " : i % 5 == 0 ? "\xf0\x9f\x98\x80" : "AVfi";
  auto line = shape(system, text);
  ASSERT_GT(line->glyphs().size(), 1000u);
  for (const ShapedGlyph& g : line->glyphs())
    ASSERT_NEAR(g.x, line->caret_x(g.index), 0.01f) << "at byte " << g.index;
}

// Measured position by position on the drawn line this took minutes; it takes a second or
// two now.
TEST(Text, AMegabyteLineIsMeasuredWhole) {
  TextSystem system;
  const std::string text(1 << 20, 'a');
  auto line = shape(system, text);
  ASSERT_EQ(line->glyphs().size(), text.size());
  EXPECT_NEAR(line->glyphs().back().x, line->caret_x(text.size() - 1), 0.5f);
}

TEST(Text, PositionsAndIndicesOnALine) {
  TextSystem system;
  auto line = shape(system,
                    "ab\xc3\xb1"
                    "d");
  float a = shape(system, "a")->width();
  float ab = shape(system, "ab")->width();
  EXPECT_NEAR(line->x_for_index(0), 0, 0.01f);
  EXPECT_NEAR(line->x_for_index(1), a, 0.3f);
  // Inside ñ: the next cluster's start.
  EXPECT_NEAR(line->x_for_index(3), line->x_for_index(4), 0.01f);
  EXPECT_FLOAT_EQ(line->x_for_index(99), line->width());
  EXPECT_NEAR(line->caret_x(2), ab, 0.3f);
  EXPECT_EQ(line->index_for_x(-5), 0u);
  EXPECT_EQ(line->index_for_x(ab + 0.1f), 2u);
  EXPECT_EQ(line->index_for_x(line->width() + 10), 4u);
}

TEST(Text, CaretOfAByteOffsetRunsRightToLeftInHebrew) {
  TextSystem system;
  auto line = shape(system, "\xd7\xa9\xd7\x9c\xd7\x95");
  EXPECT_NEAR(line->caret_x(0), line->width(), 0.01f);
  EXPECT_GT(line->caret_x(2), line->caret_x(4));
  EXPECT_GT(line->caret_x(4), line->caret_x(6) - 0.01f);
}

TEST(Text, TruncationCutsAtGraphemeBoundariesWithAnEllipsis) {
  TextSystem system;
  TextRun style = plain(0);
  std::string accents;
  for (int i = 0; i < 20; ++i) accents += "e\xcc\x81";  // 3 bytes per cluster
  auto full = system.truncate_line(accents, 13, style, 1000);
  EXPECT_FALSE(full.cut);
  EXPECT_EQ(full.line->text(), accents);

  auto cut = system.truncate_line(accents, 13, style, 50);
  ASSERT_TRUE(cut.cut);
  const std::string& text = cut.line->text();
  ASSERT_TRUE(text.ends_with("\xe2\x80\xa6"));
  std::size_t kept = text.size() - 3;
  EXPECT_GT(kept, 0u);
  EXPECT_EQ(kept % 3, 0u);
  EXPECT_LE(cut.line->width(), 50.01f);
  EXPECT_EQ(text.substr(0, kept), accents.substr(0, kept));

  // Too narrow even for one letter: the ellipsis alone.
  EXPECT_EQ(system.truncate_line("Radio", 13, style, 1).line->text(), "\xe2\x80\xa6");
}

// A title of megabytes is cut as its start is: only about what can fit is shaped, so the cut
// costs what a short text's does (the whole text would take seconds).
TEST(Text, TruncationShapesOnlyAboutWhatCanFit) {
  using Clock = std::chrono::steady_clock;
  TextSystem system;
  TextRun style = plain(0);
  std::string words;
  while (words.size() < 4'000'000) words += "Artist \xe2\x80\x94 Song title e\xcc\x81 ";
  // Marks of no width between the letters make the first guess at the start too short.
  std::string marks = "Song ";
  for (int i = 0; i < 3000; ++i) marks += "\xcc\x81";
  marks += " the rest of the title, wide enough to be cut";

  for (const std::string* text : {&words, &marks}) {
    const auto started = Clock::now();
    auto cut = system.truncate_line(*text, 13, style, 150);
    const auto took = Clock::now() - started;
    ASSERT_TRUE(cut.cut);
    EXPECT_LE(cut.line->width(), 150.01f);
    const std::string& shown = cut.line->text();
    ASSERT_TRUE(shown.ends_with("\xe2\x80\xa6"));
    EXPECT_EQ(text->substr(0, shown.size() - 3), shown.substr(0, shown.size() - 3));
    EXPECT_GT(shown.size(), 10u);
    EXPECT_LT(took, std::chrono::seconds(2)) << "the whole text was shaped";
  }
  // Short texts that fit come back whole and uncut.
  auto whole = system.truncate_line("Radio", 13, style, 150);
  EXPECT_FALSE(whole.cut);
  EXPECT_EQ(whole.line->text(), "Radio");
}

TEST(Text, TheCacheKeepsTextUpToItsLimitThenWhatIsUsedOrHeld) {
  TextSystem system;
  // Held, as a tree kept for later frames holds its text.
  auto held = shape(system, "held");
  shape(system, "unheld");
  for (int frame = 0; frame < 5; ++frame) system.end_frame();
  EXPECT_EQ(system.cached_count(), 2u);
  EXPECT_EQ(shape(system, "held"), held);

  for (std::size_t i = 0; i < TextSystem::CACHE_LIMIT; ++i)
    shape(system, "filler " + std::to_string(i));
  for (int frame = 0; frame < 3; ++frame) system.end_frame();
  EXPECT_EQ(system.cached_count(), 1u);
  EXPECT_EQ(shape(system, "held"), held);
}

TEST(Text, ElementsReportTheirTextAsLaidOut) {
  OffscreenRender r({200, 100});
  const std::string name = "Radio Paradise Main Mix from the Californian coast";
  r.render(div()
               .flex()
               .flex_col()
               .size_full()
               .text_size(13)
               .child(div().id("cut").w(120).truncate().child(name))
               .child(div().id("whole").w(120).truncate().child("FM4"))
               .child(div().id("wrapped").w(120).child(name)));
  EXPECT_TRUE(r.element("cut").text_cut);
  EXPECT_TRUE(r.text("cut").ends_with("\xe2\x80\xa6"));
  EXPECT_TRUE(name.starts_with(r.text("cut").substr(0, r.text("cut").size() - 3)));
  EXPECT_FALSE(r.element("whole").text_cut);
  EXPECT_EQ(r.text("whole"), "FM4");
  EXPECT_EQ(r.text("wrapped"), name);
  EXPECT_FLOAT_EQ(r.bounds("cut").size.height, 13 * 1.25f);
  EXPECT_GT(r.bounds("wrapped").size.height, 2 * 13 * 1.25f - 0.01f);
}

TEST(Text, AColumnAroundCutTextNeedsMinimumWidthZeroToShrinkInARow) {
  OffscreenRender r({200, 40});
  // The column's automatic minimum is its content's width: the whole line.
  auto row = [](bool min_zero) {
    Div column = div().id("column").flex().flex_col().flex_1();
    if (min_zero) column.min_w(0);
    return div()
        .flex()
        .flex_row()
        .w(200)
        .child(std::move(column).child(
            div().id("name").truncate().child("A station name that is far too long for the row")))
        .child(div().w(40).flex_shrink_0());
  };
  r.render(row(false));
  EXPECT_FALSE(r.element("name").text_cut);
  EXPECT_GT(r.bounds("column").size.width, 200);
  r.render(row(true));
  EXPECT_TRUE(r.element("name").text_cut);
  EXPECT_FLOAT_EQ(r.bounds("column").size.width, 160);
  EXPECT_FLOAT_EQ(r.bounds("name").size.width, 160);
}

TEST(Text, ARunCanBeUnderlinedInItsOwnColour) {
  OffscreenRender r({100, 30});
  std::shared_ptr<const ShapedLine> line;
  r.render(canvas(
               [&line](Bounds, Window& window) {
                 // "ab" plain, "cd" marked: a straight underline of 1 point in the run's colour.
                 TextRun runs[] = {plain(2), plain(2)};
                 runs[1].color = rgb(0xff0000);
                 runs[1].underline = Underline{std::nullopt, 1, false};
                 line = window.text_system().shape_line("abcd", 20, runs);
                 return line;
               },
               [](Bounds bounds, std::shared_ptr<const ShapedLine>& shaped, Window& window) {
                 window.paint_line(*shaped, bounds.origin, 30);
               })
               .size_full());
  ASSERT_TRUE(line);
  float start = line->x_for_index(2), end = line->width();
  // Below the baseline ("abcd" has no descenders) only the underline can be red.
  float baseline = (30 - line->ascent() - line->descent()) / 2 + line->ascent();
  int underline_rows = 0;
  for (float y = std::floor(baseline) + 0.5f; y < 30; y += 1) {
    QColor marked = r.pixel({(start + end) / 2, y});
    if (marked.red() > 200 && marked.green() < 60 && marked.alpha() > 60) ++underline_rows;
    EXPECT_LT(r.pixel({start / 2, y}).alpha(), 10) << "the plain run has no underline at y " << y;
  }
  EXPECT_GE(underline_rows, 1);
  EXPECT_LE(underline_rows, 2);
}

TEST(Text, TextInOtherColoursSharesItsShapingAndPaintsInEach) {
  OffscreenRender r({100, 90});
  std::vector<std::shared_ptr<const ShapedLine>> lines;
  r.render(
      canvas(
          [&lines](Bounds, Window& window) {
            TextRun red = plain(4), blue = plain(4);
            red.color = rgb(0xff0000);
            blue.color = rgb(0x0000ff);
            TextRun halves[] = {red, blue};
            halves[0].len = halves[1].len = 2;
            TextSystem& system = window.text_system();
            lines = {system.shape_line("HHHH", 20, std::span(&red, 1)),
                     system.shape_line("HHHH", 20, std::span(&blue, 1)),
                     system.shape_line("HHHH", 20, halves)};
            return lines;
          },
          [](Bounds bounds, std::vector<std::shared_ptr<const ShapedLine>>& shaped,
             Window& window) {
            for (std::size_t i = 0; i < shaped.size(); ++i)
              window.paint_line(*shaped[i], {bounds.origin.x, bounds.origin.y + 30.0f * i}, 30);
          })
          .size_full());
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0]->glyphs().data(), lines[1]->glyphs().data());
  EXPECT_NE(lines[0]->fingerprint(), lines[1]->fingerprint());

  // The red and the blue pixels of line `i` between `x0` and `x1`.
  auto ink = [&](std::size_t i, float x0, float x1) {
    std::pair<int, int> red_blue;
    for (float y = 30.0f * i + 0.5f; y < 30.0f * (i + 1); y += 1) {
      for (float x = x0 + 0.5f; x < x1; x += 1) {
        QColor c = r.pixel({x, y});
        if (c.alpha() < 128) continue;
        red_blue.first += c.red() > 200 && c.blue() < 60;
        red_blue.second += c.blue() > 200 && c.red() < 60;
      }
    }
    return red_blue;
  };
  const float middle = lines[2]->x_for_index(2), end = lines[2]->width();
  EXPECT_GT(ink(0, 0, end).first, 20);
  EXPECT_EQ(ink(0, 0, end).second, 0);
  EXPECT_EQ(ink(1, 0, end).first, 0);
  EXPECT_GT(ink(1, 0, end).second, 20);
  EXPECT_GT(ink(2, 0, middle).first, 10);
  EXPECT_EQ(ink(2, 0, middle).second, 0);
  EXPECT_EQ(ink(2, middle, end).first, 0);
  EXPECT_GT(ink(2, middle, end).second, 10);
}

}  // namespace
}  // namespace halcyra::gui
