// Painting, checked by pixel probes on offscreen frames.

#include "gui/elements/paint.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QThreadPool>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <numbers>
#include <optional>
#include <thread>
#include <vector>

#include "gui/elements/canvas.h"
#include "gui/elements/deferred.h"
#include "gui/elements/div.h"
#include "gui/elements/image.h"
#include "gui/elements/render_store.h"
#include "gui/elements/svg.h"
#include "gui/testing/testing.h"
#include "test_assets.h"

namespace halcyra::gui {
namespace {

using testing::OffscreenRender;

const Hsla RED = rgb(0xff0000);
const Hsla BLUE = rgb(0x0000ff);
const Hsla GREEN = rgb(0x00ff00);

std::shared_ptr<const AssetSource> assets() {
  return std::make_shared<testing::TestAssets>();
}

bool near(QColor c, int r, int g, int b, int a = 255, int tolerance = 3) {
  return std::abs(c.red() - r) <= tolerance && std::abs(c.green() - g) <= tolerance &&
         std::abs(c.blue() - b) <= tolerance && std::abs(c.alpha() - a) <= tolerance;
}

::testing::AssertionResult is(QColor c, int r, int g, int b, int a = 255, int tolerance = 3) {
  if (near(c, r, g, b, a, tolerance)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "pixel is (" << c.red() << ", " << c.green() << ", "
                                       << c.blue() << ", " << c.alpha() << ")";
}

TEST(Paint, RoundedQuadLeavesItsCornersTransparent) {
  OffscreenRender r({60, 60});
  r.render(div().child(div().id("q").mt(10).ml(10).w(40).h(40).rounded(12).bg(RED)));
  // The corner arc's centre is at (22, 22); this probe lies about 16.3 from it, beyond the radius
  // of 12, so nothing may be painted there.
  EXPECT_TRUE(is(r.pixel({10.5f, 10.5f}), 0, 0, 0, 0));
  // Same check at the bottom right corner: its arc is centred at (38, 38) and the probe is about
  // 14.8 away.
  EXPECT_TRUE(is(r.pixel({48.5f, 48.5f}), 0, 0, 0, 0));
  EXPECT_TRUE(is(r.pixel({30, 30}), 255, 0, 0));
  // The middle of the left edge, between the two left arcs, is on a straight side and so fully
  // covered.
  EXPECT_TRUE(is(r.pixel({10.5f, 30}), 255, 0, 0));
  EXPECT_TRUE(r.drawn("q"));
}

TEST(Paint, PillRadiusClampsToHalfTheShorterSide) {
  OffscreenRender r({100, 20});
  r.render(div().w(100).h(20).rounded_full().bg(RED));
  // Round ends: the corner is empty, the middle of the end is filled.
  EXPECT_TRUE(is(r.pixel({1, 1}), 0, 0, 0, 0));
  // Near the arc's outermost point, coverage can be partial, so this probe allows 60 levels.
  EXPECT_TRUE(is(r.pixel({1, 10}), 255, 0, 0, 255, 60));
  EXPECT_TRUE(is(r.pixel({50, 1}), 255, 0, 0));
}

// Probes at x = 1 and x = 38.5 fall in the 4-wide band at each side. The centre shows the white
// background. The recorded width stays 40, so the border does not grow the box.
TEST(Paint, BorderIsDrawnInsideTheBoxInItsColour) {
  OffscreenRender r({40, 40});
  r.render(div().id("b").size(40).border(4).border_color(BLUE).bg(white()));
  EXPECT_TRUE(is(r.pixel({1, 20}), 0, 0, 255));
  EXPECT_TRUE(is(r.pixel({38.5f, 20}), 0, 0, 255));
  EXPECT_TRUE(is(r.pixel({20, 20}), 255, 255, 255));
  EXPECT_EQ(r.element("b").border_color, BLUE);
  EXPECT_FLOAT_EQ(r.bounds("b").size.width, 40);
}

TEST(Paint, GradientRunsBetweenItsTwoEnds) {
  OffscreenRender r({100, 100});
  // At 180 degrees the gradient runs from the top edge (red, stop 0) to the bottom edge (blue,
  // stop 1). Halfway down, both channels sit near 128.
  r.render(div().size(100).bg(linear_gradient(180, {RED, 0}, {BLUE, 1})));
  EXPECT_TRUE(is(r.pixel({50, 0.2f}), 255, 0, 0, 255, 6));
  EXPECT_TRUE(is(r.pixel({50, 99.8f}), 0, 0, 255, 255, 6));
  QColor middle = r.pixel({50, 50});
  EXPECT_NEAR(middle.red(), 128, 8);
  EXPECT_NEAR(middle.blue(), 128, 8);
  // 0 degrees runs the other way, from the bottom edge up.
  r.render(div().size(100).bg(linear_gradient(0, {RED, 0}, {BLUE, 1})));
  EXPECT_TRUE(is(r.pixel({50, 99.8f}), 255, 0, 0, 255, 6));
  // A fade to transparent.
  r.render(div().size(100).bg(linear_gradient(180, {RED, 0}, {RED.alpha_times(0), 1})));
  EXPECT_LT(r.pixel({50, 99.8f}).alpha(), 6);
}

// Both icons come from one file. The first takes GREEN from its flex parent and the second
// overrides it with BLUE. The row places them at x 0–20 and 20–40.
TEST(Paint, IconsTakeTheTextColour) {
  OffscreenRender r({40, 20}, 1, assets());
  r.render(div()
               .flex()
               .text_color(GREEN)
               .child(svg().id("icon").path("icons/square.svg").size(20))
               .child(svg().path("icons/square.svg").size(20).text_color(BLUE)));
  EXPECT_TRUE(is(r.pixel({10, 10}), 0, 255, 0));
  EXPECT_TRUE(is(r.pixel({30, 10}), 0, 0, 255));
  // The inherited colour is also recorded on the element itself.
  EXPECT_EQ(r.element("icon").text_color, GREEN);
}

// A path the asset source cannot find and a file that does not parse both leave their 20 × 20
// slots transparent, without stopping the render.
TEST(Paint, MissingOrBrokenIconsDrawNothing) {
  OffscreenRender r({40, 20}, 1, assets());
  r.render(div()
               .flex()
               .text_color(GREEN)
               .child(svg().path("icons/missing.svg").size(20))
               .child(svg().path("icons/broken.svg").size(20)));
  EXPECT_TRUE(is(r.pixel({10, 10}), 0, 0, 0, 0));
  EXPECT_TRUE(is(r.pixel({30, 10}), 0, 0, 0, 0));
}

TEST(Paint, IconsRotateAndScaleAboutTheirCentre) {
  OffscreenRender r({20, 20}, 1, assets());
  // Untransformed, the icon fills only its left half.
  r.render(svg().path("icons/left-half.svg").size(20).text_color(RED));
  EXPECT_TRUE(is(r.pixel({5, 10}), 255, 0, 0));
  EXPECT_TRUE(is(r.pixel({15, 10}), 0, 0, 0, 0));
  r.render(svg()
               .path("icons/left-half.svg")
               .size(20)
               .text_color(RED)
               .with_transformation({static_cast<float>(std::numbers::pi), 1}));
  EXPECT_TRUE(is(r.pixel({5, 10}), 0, 0, 0, 0));
  EXPECT_TRUE(is(r.pixel({15, 10}), 255, 0, 0));
  // Scale 0.5 about the centre shrinks the 20 × 20 square to span 5–15, so (2, 2) is empty and
  // (10, 10) is filled.
  r.render(svg().path("icons/square.svg").size(20).text_color(RED).with_transformation({0, 0.5f}));
  EXPECT_TRUE(is(r.pixel({2, 2}), 0, 0, 0, 0));
  EXPECT_TRUE(is(r.pixel({10, 10}), 255, 0, 0));
}

// Black at 0.5 over white gives 255 · 0.5 ≈ 128. The nested box has 0.5 · 0.5 = 0.25, giving 255 ·
// 0.75 ≈ 191, and its recorded opacity is that product.
TEST(Paint, OpacityMultipliesDownTheTree) {
  OffscreenRender r({40, 20});
  r.render(div()
               .flex()
               .size_full()
               .bg(white())
               .child(div().id("half").size(20).opacity(0.5f).bg(black()))
               .child(div().opacity(0.5f).size(20).child(
                   div().id("quarter").size(20).opacity(0.5f).bg(black()))));
  EXPECT_TRUE(is(r.pixel({10, 10}), 128, 128, 128, 255, 2));
  EXPECT_TRUE(is(r.pixel({30, 10}), 191, 191, 191, 255, 2));
  EXPECT_FLOAT_EQ(r.element("quarter").opacity, 0.25f);
  EXPECT_FALSE(r.element("half").text_cut);
}

TEST(Paint, AClipCutsAChild) {
  OffscreenRender r({100, 100});
  // The 50 × 50 parent clips its children. "big" overflows it on both axes, and "outside" is laid
  // out after a 100-tall sibling, so it lands wholly beyond the clip.
  r.render(div()
               .w(50)
               .h(50)
               .overflow_hidden()
               .child(div().id("big").size(100).bg(RED))
               .child(div().id("outside").mt(10).h(10).bg(RED)));
  EXPECT_TRUE(is(r.pixel({25, 25}), 255, 0, 0));
  EXPECT_TRUE(is(r.pixel({75, 25}), 0, 0, 0, 0));
  EXPECT_TRUE(is(r.pixel({25, 75}), 0, 0, 0, 0));
  // visible_bounds is the part left after clipping, while bounds keeps the laid-out size. drawn is
  // true for a partly visible child and false for a fully clipped one.
  EXPECT_EQ(r.visible_bounds("big"), (Bounds{{0, 0}, {50, 50}}));
  EXPECT_EQ(r.bounds("big"), (Bounds{{0, 0}, {100, 100}}));
  EXPECT_TRUE(r.drawn("big"));
  EXPECT_FALSE(r.drawn("outside"));
}

TEST(Paint, OverflowHiddenOnOneAxisOnlyCutsThatAxis) {
  OffscreenRender r({100, 100});
  // Only the vertical overflow is hidden, so the child still shows at x = 75 but not at y = 75.
  r.render(div().w(50).h(50).overflow_y_hidden().child(div().w(100).h(100).bg(RED)));
  EXPECT_TRUE(is(r.pixel({75, 25}), 255, 0, 0));
  EXPECT_TRUE(is(r.pixel({25, 75}), 0, 0, 0, 0));
}

// A quad painted under a clip gives, inside the clip, the pixels it gives unclipped: clips
// deep inside the outline take a cheaper fill than those crossing an edge or a corner.
TEST(Paint, AClippedQuadPaintsWhatItPaintsUnclippedInsideTheClip) {
  // Each Quad is bounds, corner radii, background, border widths and border colour. The cases are:
  // a rounded solid fill at a fractional origin; a gradient with mixed radii, uneven borders and a
  // half-transparent border; and a square translucent fill on whole pixels.
  const Quad quads[] = {
      {{{10.25f, 8.5f}, {120, 70}}, {14, 14, 14, 14}, solid(RED), {}, {}},
      {{{10.25f, 8.5f}, {120, 70}},
       {0, 20, 0, 6},
       linear_gradient(135, {RED, 0}, {BLUE, 1}),
       {3, 1.5f, 3, 1.5f},
       GREEN.alpha_times(0.5f)},
      {{{10, 8}, {120, 70}}, {}, solid(BLUE.alpha_times(0.4f)), {}, {}},
  };

  const Bounds clips[] = {
      {{40, 30}, {30, 20}},       // deep inside
      {{12.5f, 30}, {20, 10}},    // inside the left border
      {{10, 10}, {20, 20}},       // over a rounded corner
      {{24.75f, 9.5f}, {8, 12}},  // beside a corner, clear of its arc
      {{100, 60}, {60, 40}},      // across the bottom right edge
      {{200, 100}, {10, 10}},     // outside
  };
  // Scale 1.5 puts quad and clip edges between device pixels.
  for (float scale : {1.0f, 1.5f}) {
    const QSize device(static_cast<int>(150 * scale), static_cast<int>(100 * scale));
    for (std::size_t qi = 0; qi < std::size(quads); ++qi) {
      // Each paint starts from a transparent image and a fresh RenderStore, so no cached mask
      // carries over between the clipped and unclipped runs. Opacity 0.8 is also set, so the
      // opacity path is exercised under each clip.
      auto paint = [&](std::optional<Bounds> clip) {
        QImage image(device, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter qpainter(&image);
        qpainter.scale(scale, scale);
        RenderStore store;
        Painter painter(qpainter, store, scale);
        painter.set_clip(clip);
        painter.set_opacity(0.8f);
        painter.quad(quads[qi]);
        return image;
      };
      const QImage whole = paint(std::nullopt);
      // Qt's own gradients differ by a level or two under another clip, whatever the fill.
      const int tolerance = quads[qi].background->gradient ? 2 : 0;
      for (const Bounds& clip : clips) {
        const QImage clipped = paint(clip);
        // The clip is converted to device pixels, widened to whole pixels, then shrunk by one
        // pixel each side so the clip's own antialiased boundary is not compared. It is also cut
        // to the image. For example, {40, 30, 30, 20} at scale 1.5 becomes 60–104 by 45–74, then
        // 61–103 by 46–73. The clip at (200, 100) gives an empty rectangle and no comparisons.
        const QRect inside = QRectF(clip.origin.x * scale, clip.origin.y * scale,
                                    clip.size.width * scale, clip.size.height * scale)
                                 .toAlignedRect()
                                 .adjusted(1, 1, -1, -1) &
                             whole.rect();
        // Counts pixels where any channel of the clipped paint strays from the unclipped one by
        // more than the tolerance.
        int differing = 0;
        for (int y = inside.top(); y <= inside.bottom(); ++y)
          for (int x = inside.left(); x <= inside.right(); ++x)
            differing += !near(clipped.pixelColor(x, y), whole.pixelColor(x, y).red(),
                               whole.pixelColor(x, y).green(), whole.pixelColor(x, y).blue(),
                               whole.pixelColor(x, y).alpha(), tolerance);
        EXPECT_EQ(differing, 0) << "quad " << qi << ", scale " << scale << ", clip at "
                                << clip.origin.x << "," << clip.origin.y;
      }
    }
  }
}

TEST(Paint, ShadowsAreBlurredAroundTheBoxAndCached) {
  OffscreenRender r({100, 100});
  auto tree = [] {
    // Padding 30 places the 40 × 40 box at 30–70 on both axes. The shadow has blur 12 and no
    // offset.
    return div().p(30).child(
        div().size(40).bg(white()).shadow({{black().alpha_times(0.5f), {0, 0}, 12, 0}}));
  };
  r.render(tree());
  // Probes sit 2, 10 and 28 units left of the box's edge. The alpha must fall with distance and
  // reach zero well before the window edge.
  QColor near_edge = r.pixel({28, 50}), far = r.pixel({20, 50}), outside = r.pixel({2, 50});
  EXPECT_GT(near_edge.alpha(), far.alpha());
  EXPECT_GT(far.alpha(), 0);
  EXPECT_EQ(outside.alpha(), 0);
  // Rendering the same tree again must reuse the stored mask rather than add another.
  std::size_t entries = r.window().render_store().entry_count();
  r.render(tree());
  EXPECT_EQ(r.window().render_store().entry_count(), entries);
  // The small preset: faint, one point down.
  r.render(div().p(30).child(div().size(40).bg(white()).shadow_sm()));
  // A downward offset puts more shadow just below the box (y 70.5) than just above it (y 29.5).
  EXPECT_GT(r.pixel({50, 70.5f}).alpha(), r.pixel({50, 29.5f}).alpha());
}

TEST(Paint, AShadowsEdgeFallsOffAsAGaussianBlurs) {
  // The key holds sigma in tenths, so 15, 60 and 160 mean sigmas of 1.5, 6 and 16. shadow writes
  // the width of transparent border it added around the box into margin.
  for (int sigma_tenths : {15, 60, 160}) {
    const float sigma = static_cast<float>(sigma_tenths) / 10;
    RenderStore store;
    int margin = 0;
    const QImage& mask = store.shadow({.width = 120,
                                       .height = 120,
                                       .radii = {},
                                       .sigma_tenths = sigma_tenths,
                                       .rgba = 0xffffffff},
                                      margin);
    const int middle = mask.height() / 2;
    // Across the box's left edge, the alpha an exact Gaussian blur gives: 255 Φ(-d / σ).
    for (int x = 0; x < margin + static_cast<int>(3 * sigma) && x < mask.width(); ++x) {
      // d is the pixel centre's distance outside the box edge, negative inside. For σ = 1.5, the
      // first inside pixel (d = −0.5) expects 255 · 0.5 · erfc(−0.236) ≈ 161.
      const double d = margin - (x + 0.5);
      const double expected = 255 * 0.5 * std::erfc(d / (sigma * std::numbers::sqrt2));
      EXPECT_NEAR(qAlpha(mask.pixel(x, middle)), expected, 5)
          << "sigma " << sigma << " at " << x << " of margin " << margin;
    }
  }
}

TEST(Paint, TheStoreKeepsWhatItDrewWithinItsBudgetAndDropsWhatIsUnusedBeyondIt) {
  RenderStore store;
  int margin = 0;
  // A side × side box with no radii and a sigma of 4.
  auto square = [](int side) { return RenderStore::ShadowKey{side, side, {}, 40, 0xff000000}; };
  store.shadow(square(40), margin);
  // A small mask left unused for five frames is still kept, because the store stays within its
  // budget.
  for (int frame = 0; frame < 5; ++frame) store.end_frame();
  EXPECT_EQ(store.entry_count(), 1u);
  // Over 8 MiB in one mask: then nothing unused stays.
  store.shadow(square(1500), margin);
  // Two frames without use are enough for the store, now beyond its budget, to drop both masks.
  store.end_frame();
  store.end_frame();
  EXPECT_EQ(store.entry_count(), 0u);
}

std::shared_ptr<const RenderImage> red_blue_image() {
  // 20 × 10 pixels, the left half red, the right half blue, as straight BGRA bytes.
  std::vector<std::uint8_t> bytes;
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 20; ++x) {
      // In BGRA order this is blue 0, green 0, red 255, alpha 255. From column 10 onward, blue and
      // red swap.
      std::uint8_t pixel[] = {0, 0, 255, 255};
      if (x >= 10) pixel[0] = 255, pixel[2] = 0;
      bytes.insert(bytes.end(), pixel, pixel + 4);
    }
  return RenderImage::from_bgra(20, 10, bytes);
}

TEST(Paint, ImagesCoverTheirBoxWithRoundedCorners) {
  OffscreenRender r({40, 40});
  // A 20 × 10 picture in a 40 × 40 box: scaled to 80 × 40 and cut to its middle half.
  r.render(img(red_blue_image()).id("logo").size(40).rounded(10).object_fit(ObjectFit::Cover));
  EXPECT_TRUE(is(r.pixel({8, 20}), 255, 0, 0, 255, 40));
  EXPECT_TRUE(is(r.pixel({32, 20}), 0, 0, 255, 255, 40));
  EXPECT_TRUE(is(r.pixel({0.5f, 0.5f}), 0, 0, 0, 0));
  EXPECT_TRUE(r.drawn("logo"));
  // Opacity 0.5 over the transparent frame halves alpha to about 128.
  r.render(img(red_blue_image()).size(40).opacity(0.5f).object_fit(ObjectFit::Cover));
  EXPECT_NEAR(r.pixel({8, 20}).alpha(), 128, 3);
}

TEST(Paint, ReleasedImagesLeaveTheStore) {
  OffscreenRender r({40, 40});
  // The shared pointer is kept so its id can be released after the frame.
  auto picture = red_blue_image();
  r.render(img(picture).size(40).object_fit(ObjectFit::Cover));
  std::size_t with = r.window().render_store().entry_count();
  r.window().render_store().release_image(picture->id());
  // Its scaled copy and the picture drawn from it.
  EXPECT_EQ(r.window().render_store().entry_count(), with - 2);
}

TEST(Paint, CanvasPrepaintsWithItsFinalBoundsThenPaints) {
  OffscreenRender r({100, 100});
  Bounds seen;
  r.render(div().p(10).child(
      div().pl(15).child(canvas(
                             [&seen](Bounds bounds, Window&) {
                               seen = bounds;
                               return RED;
                             },
                             [](Bounds bounds, Hsla& color, Window& window) {
                               window.paint_quad({bounds, {}, solid(color), {}, {}});
                             })
                             .h(20))));
  EXPECT_EQ(seen, (Bounds{{25, 10}, {65, 20}}));
  EXPECT_TRUE(is(r.pixel({30, 15}), 255, 0, 0));
  // x = 20 lies in the padding, outside the canvas, so it stays empty.
  EXPECT_TRUE(is(r.pixel({20, 15}), 0, 0, 0, 0));
}

TEST(Paint, DeferredDrawingGoesOnTopInPriorityOrder) {
  OffscreenRender r({40, 40});
  // Deferred children are painted after the rest, higher priority over lower, even though red
  // comes later in the tree. (10, 10) is covered by all three boxes and shows blue. (25, 25) is
  // covered by green and red and shows green. (35, 35) is covered only by red.
  r.render(div()
               .relative()
               .size_full()
               .child(deferred(div().id("menu").absolute().size(20).bg(BLUE)).priority(2))
               .child(deferred(div().absolute().size(30).bg(GREEN)).priority(1))
               .child(div().absolute().size(40).bg(RED)));
  EXPECT_TRUE(is(r.pixel({10, 10}), 0, 0, 255));
  EXPECT_TRUE(is(r.pixel({25, 25}), 0, 255, 0));
  EXPECT_TRUE(is(r.pixel({35, 35}), 255, 0, 0));
  EXPECT_TRUE(r.drawn("menu"));
}

TEST(Paint, AnchoredPlacementStaysAMarginInsideTheWindow) {
  OffscreenRender r({200, 100});
  auto menu = [](Point at) {
    return div().size_full().child(
        deferred(anchored().position(at).snap_to_window_with_margin(8).child(
            div().id("menu").w(80).h(30).bg(BLUE))));
  };
  // The 80 × 30 menu fits at (20, 10), so it stays where it was placed.
  r.render(menu({20, 10}));
  EXPECT_EQ(r.bounds("menu"), (Bounds{{20, 10}, {80, 30}}));
  // At (190, 95) it would overflow, so it is pushed back to 200 − 8 − 80 = 112 and 100 − 8 − 30 =
  // 62.
  r.render(menu({190, 95}));
  EXPECT_EQ(r.bounds("menu"), (Bounds{{112, 62}, {80, 30}}));
  EXPECT_TRUE(is(r.pixel({150, 80}), 0, 0, 255));
  // A negative position is pulled in to the margin on both axes.
  r.render(menu({-50, -5}));
  EXPECT_EQ(r.bounds("menu").origin, (Point{8, 8}));
}

TEST(Paint, ScrollContainersMoveTheirChildrenByTheHandle) {
  OffscreenRender r({100, 100});
  ScrollHandle handle;
  auto list = [&handle] {
    // Ten rows of 40 in a 100-tall column give 400 of content, so the handle's maximum offset is
    // 300.
    Div column =
        div().id("list").flex().flex_col().size_full().overflow_y_scroll().track_scroll(handle);
    for (int i = 0; i < 10; ++i)
      column.child(div().id(ElementId("row", i)).h(40).flex_shrink_0().bg(i % 2 ? RED : BLUE));
    return column;
  };
  r.render(list());
  EXPECT_EQ(handle.max_offset(), (Point{0, 300}));
  // The offset is negative for content moved up. Row 1, laid out at 40, ends at −10, while
  // bounds_for_child reports its unscrolled origin. Row 1 is odd and so red, and it covers y = 5.
  // Row 9 at 360 − 50 = 310 is off screen and not painted.
  handle.set_offset({0, -50});
  r.render(list());
  EXPECT_EQ(r.bounds(ElementId("row", 1)).origin, (Point{0, -10}));
  EXPECT_EQ(handle.bounds_for_child(1)->origin, (Point{0, 40}));
  EXPECT_TRUE(is(r.pixel({50, 5}), 255, 0, 0));
  EXPECT_FALSE(r.drawn(ElementId("row", 9)));
  // An offset past the end is clamped to −300 by the next render, which brings row 9 to 60 and
  // onto the screen.
  handle.set_offset({0, -1000});
  r.render(list());
  EXPECT_EQ(handle.offset(), (Point{0, -300}));
  EXPECT_TRUE(r.drawn(ElementId("row", 9)));
}

TEST(Paint, SnapshotsAreWrittenAsPng) {
  // Device scale 2, so the 20 × 20 window is saved as a 40 × 40 image.
  OffscreenRender r({20, 20}, 2);
  r.render(div().size_full().bg(RED));
  std::string path =
      (std::filesystem::temp_directory_path() / "halcyra-snapshot-test.png").string();
  ASSERT_TRUE(r.save_png(path));
  QImage read(QString::fromStdString(path));
  // The file is removed right after reading, before any check can end the test.
  std::filesystem::remove(path);
  EXPECT_EQ(read.width(), 40);
  EXPECT_TRUE(is(read.pixelColor(39, 39), 255, 0, 0));
}

// A layer copied onto a frame gives the pixels that a smoothing painter gives, at whole
// and at fractional positions and at a device scale of 1 and 2.
TEST(Paint, BlitGivesTheSmoothPaintersPixels) {
  // A device scale, and the logical point where the layer's top-left corner lands, whole or
  // fractional.
  struct Case {
    qreal scale;
    QPointF at;
  };
  for (const Case c : {Case{1, {7, 3}}, Case{1, {7.5, 3.25}}, Case{2, {7, 3}}, Case{2, {7.5, 3}},
                       Case{2, {7.25, 3.75}}}) {
    // The layer is 40 × 30 logical units, with its device pixel ratio set to match the frame's.
    QImage layer(QSize(40, 30) * c.scale, QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(c.scale);
    // A fixed seed, so each run compares the same pixels.
    std::uint32_t noise = 12345;
    for (int y = 0; y < layer.height(); ++y)
      for (int x = 0; x < layer.width(); ++x) {
        noise = noise * 1664525 + 1013904223;
        // a comes from the top byte and v is scaled by a/255, so v never exceeds a.
        const int a = int(noise >> 24), v = int((noise >> 8) & 0xff) * a / 255;
        // Every colour channel stays at or below alpha, so each pixel is a valid premultiplied
        // value.
        layer.setPixel(x, y, qRgba(v, (v * 3) % (a + 1), a - v / 2 > 0 ? a - v / 2 : 0, a));
      }
    auto frame = [&](bool through_blit) {
      QImage target(QSize(60, 50) * c.scale, QImage::Format_ARGB32_Premultiplied);
      target.setDevicePixelRatio(c.scale);
      // An opaque backdrop, so blending errors in the layer's translucent pixels show up in the
      // result.
      target.fill(QColor(30, 120, 200));
      QPainter qpainter(&target);
      RenderStore store;
      Painter painter(qpainter, store, float(c.scale));
      if (through_blit) {
        painter.blit(c.at, layer);
      } else {
        // The reference is QPainter's own drawImage at the same point, on the same kind of
        // painter.
        qpainter.drawImage(c.at, layer);
      }
      qpainter.end();
      return target;
    };
    // QImage equality compares every pixel, so one level of difference anywhere fails the case.
    EXPECT_EQ(frame(true), frame(false))
        << "scale " << c.scale << " at " << c.at.x() << ", " << c.at.y();
  }
}

// What a whole-window frame paints large: a rounded picture, a shadowed card with a border,
// a translucent rounded fill, also clipped and faded, gradients, an opaque box, a large icon.
// The painter draws them from what it caches, 1:1, or in bands, on its own thread; Qt's own
// painting of the same (a texture brush, a scaled mask, a filled path, a scaled icon) is
// the reference.
struct LargePaint {
  // Shown in the scoped trace when a case fails.
  const char* name;
  // A clip given to the Painter before drawing; nullopt means no clip.
  std::optional<Bounds> clip;
  float opacity;
  // Draws the case through Painter.
  std::function<void(Painter&)> ours;
  // Draws the reference with plain QPainter, using the store only where the reference needs the
  // same cached source.
  std::function<void(QPainter&, RenderStore&, float scale)> qts;
};

// An opaque picture whose red rises left to right and green rises top to bottom, with noise in
// blue, so any misplaced or misscaled sample changes the pixels.
std::shared_ptr<const RenderImage> noise_picture(int width, int height) {
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  std::uint32_t noise = 777;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      noise = noise * 1664525 + 1013904223;
      image.setPixel(x, y, qRgb(x * 255 / width, y * 255 / height, int(noise >> 24)));
    }
  return RenderImage::from_qimage(std::move(image));
}

QRectF rect_of(Bounds b) {
  return {b.origin.x, b.origin.y, b.size.width, b.size.height};
}

std::vector<LargePaint> large_paints() {
  // Static, so the 500 × 400 picture is built once for every call and every case.
  static const auto picture = noise_picture(500, 400);
  const Bounds art{{35.5f, 60.25f}, {280, 280}};
  const Bounds card{{20, 300}, {310, 200}};
  const Bounds fill{{10.5f, 40}, {330, 480}};
  const BoxShadow shadow{black().alpha_times(0.3f), {0, 8}, 16, 0};
  const Hsla card_color = hsla(0, 0, 1, 0.6f), border_color = hsla(0, 0, 0.5f, 0.15f);
  const Hsla fill_color = hsla(0.6f, 0.8f, 0.5f, 0.35f);
  // The reference image draw. It uses one scale for both axes: the larger for Cover, the smaller
  // for Contain. It centres the result, paints it with a texture brush taken from the store's
  // scaled copy, and clips to the rounded box intersected with the picture's rectangle. For art,
  // 280/500 = 0.56 and 280/400 = 0.7, so Cover gives 350 × 280 at x = 35.5 − 35 = 0.5.
  auto cover_picture = [art](QPainter& p, RenderStore& store, float scale, ObjectFit fit,
                             Bounds box, float radius) {
    const float iw = float(picture->width()), ih = float(picture->height());
    float sx = box.size.width / iw, sy = box.size.height / ih;
    sx = sy = fit == ObjectFit::Cover ? std::max(sx, sy) : std::min(sx, sy);
    const QSizeF drawn(iw * sx, ih * sy);
    const QSize device(int(std::lround(drawn.width() * scale)),
                       int(std::lround(drawn.height() * scale)));
    const QPointF at(box.origin.x + (box.size.width - drawn.width()) / 2,
                     box.origin.y + (box.size.height - drawn.height()) / 2);
    // The brush samples the device-sized copy. The transform maps its device pixels back onto the
    // logical rectangle where the picture lands.
    QBrush texture(store.scaled(*picture, device));
    QTransform t;
    t.translate(at.x(), at.y());
    t.scale(drawn.width() / device.width(), drawn.height() / device.height());
    texture.setTransform(t);
    QPainterPath shape = rounded_rect_path(rect_of(box), Corners<float>::all(radius));
    // Needed for Contain, where the picture is smaller than the box: the 260 × 150 box draws 187.5
    // × 150 at x = 76.5, and only that part is filled.
    QPainterPath covered;
    covered.addRect(QRectF(at, drawn));
    p.fillPath(shape.intersected(covered), texture);
    (void)art;
  };
  // Reference for the card's shadow. It moves the card by the shadow offset and builds a key in
  // device pixels: sigma tenths are 16 / 2 · 10 = 80 at scale 1, or 120 at 1.5, and each radius
  // entry is 28 or 42. It then draws the stored mask widened by its margin, converted back to
  // logical units.
  auto card_shadow = [card, shadow](QPainter& p, RenderStore& store, float scale) {
    const Bounds shape{{card.origin.x + shadow.offset.x, card.origin.y + shadow.offset.y},
                       card.size};
    RenderStore::ShadowKey key{int(std::lround(shape.size.width * scale)),
                               int(std::lround(shape.size.height * scale)),
                               {int(std::lround(14 * scale * 2)), int(std::lround(14 * scale * 2)),
                                int(std::lround(14 * scale * 2)), int(std::lround(14 * scale * 2))},
                               int(std::lround(shadow.blur / 2 * scale * 10)),
                               to_qcolor(shadow.color).rgba()};
    int margin = 0;
    const QImage& mask = store.shadow(key, margin);
    const float m = float(margin) / scale;
    p.drawImage(QRectF(shape.origin.x - m, shape.origin.y - m, shape.size.width + 2 * m,
                       shape.size.height + 2 * m),
                mask);
  };
  // Fills a rounded rectangle. Then, for a positive border, it fills the band between it and a
  // copy inset by the border width, with the radius reduced by the same amount. The odd-even rule
  // leaves the inner area unpainted.
  auto rounded_box = [](QPainter& p, Bounds box, float radius, Hsla color, float border,
                        Hsla border_color) {
    const QRectF rect = rect_of(box);
    p.fillPath(rounded_rect_path(rect, Corners<float>::all(radius)), to_qcolor(color));
    if (border <= 0) return;
    QPainterPath ring = rounded_rect_path(rect, Corners<float>::all(radius));
    ring.addPath(rounded_rect_path(rect.adjusted(border, border, -border, -border),
                                   Corners<float>::all(radius - border)));
    ring.setFillRule(Qt::OddEvenFill);
    p.fillPath(ring, to_qcolor(border_color));
  };
  Quad card_quad{card, Corners<float>::all(14), solid(card_color), Edges<float>::all(1),
                 border_color};
  Quad fill_quad{fill, Corners<float>::all(16), solid(fill_color), {}, {}};
  const Fill backdrop =
      linear_gradient(160, {hsla(0.1f, 0.7f, 0.4f, 1), 0}, {hsla(0.7f, 0.6f, 0.2f, 0.5f), 1});
  Quad gradient_quad{fill, Corners<float>::all(16), backdrop, {}, {}};
  // Covers the whole 350 × 566 frame.
  Quad gradient_box{{{0, 0}, {350, 566}}, {}, backdrop, {}, {}};
  // A fractional origin, so the box's edges fall between pixels.
  Quad opaque_box{{{5.5f, 30.25f}, {300, 400}}, {}, solid(hsla(0.3f, 0.5f, 0.5f, 1)), {}, {}};
  // Static, like the picture, so every case shares one asset source.
  static const std::shared_ptr<const AssetSource> icons = assets();
  const Bounds icon{{30.5f, 50.25f}, {250, 250}};
  const Hsla icon_color = hsla(0.9f, 0.6f, 0.5f, 0.8f);
  return {
      {"rounded picture", std::nullopt, 1,
       [art](Painter& p) { p.image(art, Corners<float>::all(13), *picture, ObjectFit::Cover); },
       [=](QPainter& p, RenderStore& store, float scale) {
         cover_picture(p, store, scale, ObjectFit::Cover, art, 13);
       }},
      {"contained picture, faded", std::nullopt, 0.6f,
       [](Painter& p) {
         p.image({{40.25f, 100}, {260, 150}}, Corners<float>::all(8), *picture, ObjectFit::Contain);
       },
       [=](QPainter& p, RenderStore& store, float scale) {
         cover_picture(p, store, scale, ObjectFit::Contain, {{40.25f, 100}, {260, 150}}, 8);
       }},
      {"shadowed card with a border", std::nullopt, 1,
       [=](Painter& p) {
         p.shadows(card, Corners<float>::all(14), std::span(&shadow, 1));
         p.quad(card_quad);
       },
       [=](QPainter& p, RenderStore& store, float scale) {
         card_shadow(p, store, scale);
         rounded_box(p, card, 14, card_color, 1, border_color);
       }},
      {"translucent rounded fill", std::nullopt, 1, [=](Painter& p) { p.quad(fill_quad); },
       [=](QPainter& p, RenderStore&, float) { rounded_box(p, fill, 16, fill_color, 0, {}); }},
      {"clipped and faded fill", Bounds{{0, 100}, {350, 200}}, 0.5f,
       [=](Painter& p) { p.quad(fill_quad); },
       [=](QPainter& p, RenderStore&, float) { rounded_box(p, fill, 16, fill_color, 0, {}); }},
      {"rounded gradient", std::nullopt, 1, [=](Painter& p) { p.quad(gradient_quad); },
       [=](QPainter& p, RenderStore&, float) {
         p.fillPath(rounded_rect_path(rect_of(fill), Corners<float>::all(16)),
                    fill_brush(backdrop, rect_of(fill)));
       }},
      {"window's gradient, clipped and faded", Bounds{{10.5f, 20}, {300, 400.5f}}, 0.7f,
       [=](Painter& p) { p.quad(gradient_box); },
       [=](QPainter& p, RenderStore&, float) {
         p.fillRect(rect_of(gradient_box.bounds),
                    fill_brush(backdrop, rect_of(gradient_box.bounds)));
       }},
      {"opaque box", std::nullopt, 1, [=](Painter& p) { p.quad(opaque_box); },
       [=](QPainter& p, RenderStore&, float) {
         p.fillRect(rect_of(opaque_box.bounds), to_qcolor(opaque_box.background->color));
       }},
      {"large icon", std::nullopt, 1,
       [=](Painter& p) { p.svg(icons.get(), "icons/ring.svg", icon, icon_color, {}); },
       [=](QPainter& p, RenderStore& store, float scale) {
         const QSize device(int(std::lround(icon.size.width * scale)),
                            int(std::lround(icon.size.height * scale)));
         // The reference draws the store's rasterised icon, at the rounded device size, into the
         // icon's logical rectangle.
         p.drawImage(rect_of(icon), *store.svg(icons.get(), "icons/ring.svg", device, icon_color));
       }},
  };
}

// The target is 350 × 566 logical units at the given device scale, on an opaque backdrop. The
// case's clip and opacity are set on the Painter before either branch draws.
QImage paint_large(const LargePaint& c, float scale, bool ours, RenderStore& store) {
  QImage target(QSize(350, 566) * scale, QImage::Format_ARGB32_Premultiplied);
  target.setDevicePixelRatio(scale);
  target.fill(QColor(230, 200, 120));
  QPainter qpainter(&target);
  Painter painter(qpainter, store, scale);
  painter.set_clip(c.clip);
  painter.set_opacity(c.opacity);
  if (ours)
    c.ours(painter);
  else
    c.qts(qpainter, store, scale);
  // Ending the painter before returning makes sure all drawing has reached target before it is
  // copied out.
  qpainter.end();
  return target;
}

// How far two paints are apart: the largest difference of a channel, and at how many pixels
// one is more than one level.
struct Difference {
  int largest = 0;
  int beyond_one = 0;
};

// Both images are expected to be the same size. A pixel's difference is its largest channel
// difference, alpha included.
Difference difference(const QImage& ours, const QImage& qts) {
  Difference d;
  for (int y = 0; y < ours.height(); ++y)
    for (int x = 0; x < ours.width(); ++x) {
      const QRgb a = ours.pixel(x, y), b = qts.pixel(x, y);
      const int channel =
          std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                    std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
      d.largest = std::max(d.largest, channel);
      d.beyond_one += channel > 1;
    }
  return d;
}

// On Linux, /proc/self/task holds one entry per thread of this process.
int threads_of_this_process() {
  return int(std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                           std::filesystem::directory_iterator{}));
}

TEST(Paint, LargePaintsGiveQtsPixelsWithinAStepAtTheirEdges) {
  for (const float scale : {1.0f, 1.5f})
    for (const LargePaint& c : large_paints()) {
      SCOPED_TRACE(::testing::Message() << c.name << " at scale " << scale);
      // Separate stores, so neither side draws from a mask or scaled copy cached by the other.
      RenderStore ours_store, qts_store;
      const QImage ours = paint_large(c, scale, true, ours_store),
                   qts = paint_large(c, scale, false, qts_store);
      // Antialiased edges and a shadow put down at the nearest whole pixel differ a little;
      // nothing else does.
      const Difference d = difference(ours, qts);
      EXPECT_LE(d.largest, 40);
      // At most half a percent of pixels may differ by more than one level: 990 of 350 × 566 at
      // scale 1, and 2228 of 525 × 849 at scale 1.5.
      EXPECT_LE(d.beyond_one, ours.width() * ours.height() / 200);
    }
}

// A large box that moves stands at one of a few phases within its first pixel, so its coverage
// is rasterised for those and then found again: the same move once more adds nothing to the
// store, and every position gives Qt's pixels but for a few levels at its edges.
TEST(Paint, AMovingLargeBoxComesBackToAFewCachedMasks) {
  // A fractional x, with a translucent fill and a one-unit border, so every edge is antialiased.
  const Quad card{{{12.5f, 40}, {300, 300}},
                  Corners<float>::all(14),
                  solid(hsla(0, 0, 1, 0.6f)),
                  Edges<float>::all(1),
                  hsla(0, 0, 0.5f, 0.3f)};
  auto at = [&](float dy) {
    Quad q = card;
    q.bounds.origin.y += dy;
    return q;
  };
  // Each frame is drawn at scale 1 on an opaque backdrop, using whichever drawing function the
  // caller passes.
  auto frame = [](const std::function<void(QPainter&, Painter&)>& draw, RenderStore& store) {
    QImage target(350, 566, QImage::Format_ARGB32_Premultiplied);
    target.fill(QColor(40, 90, 160));
    QPainter qpainter(&target);
    Painter painter(qpainter, store, 1);
    draw(qpainter, painter);
    qpainter.end();
    return target;
  };
  RenderStore store, qts_store;
  auto move = [&] {
    // Twenty-four steps of 0.37 move the card 8.51 in all, and the fractional parts of these
    // offsets take only a few distinct values.
    for (int step = 0; step < 24; ++step) {
      const Quad q = at(0.37f * static_cast<float>(step));
      const QImage ours = frame([&](QPainter&, Painter& p) { p.quad(q); }, store);
      // The frame is closed after each step, as between real frames, so the store's keeping and
      // dropping rules apply to the masks.
      store.end_frame();
      const QImage qts = frame(
          [&](QPainter& p, Painter&) {
            const QRectF rect = rect_of(q.bounds);
            p.fillPath(rounded_rect_path(rect, Corners<float>::all(14)),
                       to_qcolor(q.background->color));
            QPainterPath ring = rounded_rect_path(rect, Corners<float>::all(14));
            ring.addPath(rounded_rect_path(rect.adjusted(1, 1, -1, -1), Corners<float>::all(13)));
            ring.setFillRule(Qt::OddEvenFill);
            p.fillPath(ring, to_qcolor(q.border_color));
          },
          qts_store);
      // An edge stands at most a sixteenth of a pixel from where Qt puts it.
      EXPECT_LE(difference(ours, qts).largest, 16) << "step " << step;
    }
  };
  move();
  const std::size_t entries = store.entry_count();
  // An inside and a ring for each of the phases it stood at.
  EXPECT_LE(entries, 2u * 9);
  // A second identical run must find each of its masks already stored.
  move();
  EXPECT_EQ(store.entry_count(), entries);
}

// Once what they draw from is cached (scaling a picture is Qt's, and pooled), the large
// paints hand nothing to Qt's thread pool: its idle threads end within 0.1 s here, and none
// is started again.
TEST(Paint, LargePaintsStayOnThePaintingThread) {
  // Idle pool threads exit after 100 ms, so the count of threads settles quickly.
  QThreadPool::globalInstance()->setExpiryTimeout(100);
  const std::vector<LargePaint> cases = large_paints();
  // One store per case and scale. paint_all walks both loops in the same order, so the second pass
  // reuses the stores the first one filled.
  std::vector<RenderStore> stores(2 * cases.size());
  auto paint_all = [&] {
    std::size_t i = 0;
    for (const float scale : {1.0f, 1.5f})
      for (const LargePaint& c : cases) (void)paint_large(c, scale, true, stores[i++]);
  };
  paint_all();
  // The first pass may still queue work, such as pooled scaling, so it is waited for here.
  QThreadPool::globalInstance()->waitForDone();
  int before = threads_of_this_process();
  // Polls every 50 ms, up to 40 times, while the pool is idle. It stops once the thread count has
  // not changed between polls after at least five waits.
  for (int waited = 0; waited < 40 && QThreadPool::globalInstance()->activeThreadCount() == 0;
       ++waited) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const int now = threads_of_this_process();
    if (now == before && waited > 4) break;
    before = now;
  }
  // Everything now comes from the stores, so a pass that started any pool thread would raise the
  // count.
  paint_all();
  EXPECT_EQ(threads_of_this_process(), before) << "Qt's thread pool took part";
}

}  // namespace
}  // namespace halcyra::gui
