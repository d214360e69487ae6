// Painting, checked by pixel probes on offscreen frames.

#include "gui/elements/paint.h"

#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <numbers>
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
  EXPECT_TRUE(is(r.pixel({10.5f, 10.5f}), 0, 0, 0, 0));
  EXPECT_TRUE(is(r.pixel({48.5f, 48.5f}), 0, 0, 0, 0));
  EXPECT_TRUE(is(r.pixel({30, 30}), 255, 0, 0));
  EXPECT_TRUE(is(r.pixel({10.5f, 30}), 255, 0, 0));
  EXPECT_TRUE(r.drawn("q"));
}

TEST(Paint, PillRadiusClampsToHalfTheShorterSide) {
  OffscreenRender r({100, 20});
  r.render(div().w(100).h(20).rounded_full().bg(RED));
  // Round ends: the corner is empty, the middle of the end is filled.
  EXPECT_TRUE(is(r.pixel({1, 1}), 0, 0, 0, 0));
  EXPECT_TRUE(is(r.pixel({1, 10}), 255, 0, 0, 255, 60));
  EXPECT_TRUE(is(r.pixel({50, 1}), 255, 0, 0));
}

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

TEST(Paint, IconsTakeTheTextColour) {
  OffscreenRender r({40, 20}, 1, assets());
  r.render(div()
               .flex()
               .text_color(GREEN)
               .child(svg().id("icon").path("icons/square.svg").size(20))
               .child(svg().path("icons/square.svg").size(20).text_color(BLUE)));
  EXPECT_TRUE(is(r.pixel({10, 10}), 0, 255, 0));
  EXPECT_TRUE(is(r.pixel({30, 10}), 0, 0, 255));
  EXPECT_EQ(r.element("icon").text_color, GREEN);
}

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
  r.render(svg().path("icons/square.svg").size(20).text_color(RED).with_transformation({0, 0.5f}));
  EXPECT_TRUE(is(r.pixel({2, 2}), 0, 0, 0, 0));
  EXPECT_TRUE(is(r.pixel({10, 10}), 255, 0, 0));
}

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
  r.render(div()
               .w(50)
               .h(50)
               .overflow_hidden()
               .child(div().id("big").size(100).bg(RED))
               .child(div().id("outside").mt(10).h(10).bg(RED)));
  EXPECT_TRUE(is(r.pixel({25, 25}), 255, 0, 0));
  EXPECT_TRUE(is(r.pixel({75, 25}), 0, 0, 0, 0));
  EXPECT_TRUE(is(r.pixel({25, 75}), 0, 0, 0, 0));
  EXPECT_EQ(r.visible_bounds("big"), (Bounds{{0, 0}, {50, 50}}));
  EXPECT_EQ(r.bounds("big"), (Bounds{{0, 0}, {100, 100}}));
  EXPECT_TRUE(r.drawn("big"));
  EXPECT_FALSE(r.drawn("outside"));
}

TEST(Paint, OverflowHiddenOnOneAxisOnlyCutsThatAxis) {
  OffscreenRender r({100, 100});
  r.render(div().w(50).h(50).overflow_y_hidden().child(div().w(100).h(100).bg(RED)));
  EXPECT_TRUE(is(r.pixel({75, 25}), 255, 0, 0));
  EXPECT_TRUE(is(r.pixel({25, 75}), 0, 0, 0, 0));
}

// A quad painted under a clip gives, inside the clip, the pixels it gives unclipped: clips
// deep inside the outline take a cheaper fill than those crossing an edge or a corner.
TEST(Paint, AClippedQuadPaintsWhatItPaintsUnclippedInsideTheClip) {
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
  for (float scale : {1.0f, 1.5f}) {
    const QSize device(static_cast<int>(150 * scale), static_cast<int>(100 * scale));
    for (std::size_t qi = 0; qi < std::size(quads); ++qi) {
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
        const QRect inside = QRectF(clip.origin.x * scale, clip.origin.y * scale,
                                    clip.size.width * scale, clip.size.height * scale)
                                 .toAlignedRect()
                                 .adjusted(1, 1, -1, -1) &
                             whole.rect();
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
    return div().p(30).child(
        div().size(40).bg(white()).shadow({{black().alpha_times(0.5f), {0, 0}, 12, 0}}));
  };
  r.render(tree());
  QColor near_edge = r.pixel({28, 50}), far = r.pixel({20, 50}), outside = r.pixel({2, 50});
  EXPECT_GT(near_edge.alpha(), far.alpha());
  EXPECT_GT(far.alpha(), 0);
  EXPECT_EQ(outside.alpha(), 0);
  std::size_t entries = r.window().render_store().entry_count();
  r.render(tree());
  EXPECT_EQ(r.window().render_store().entry_count(), entries);
  // The small preset: faint, one point down.
  r.render(div().p(30).child(div().size(40).bg(white()).shadow_sm()));
  EXPECT_GT(r.pixel({50, 70.5f}).alpha(), r.pixel({50, 29.5f}).alpha());
}

TEST(Paint, AShadowsEdgeFallsOffAsAGaussianBlurs) {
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
  auto square = [](int side) { return RenderStore::ShadowKey{side, side, {}, 40, 0xff000000}; };
  store.shadow(square(40), margin);
  for (int frame = 0; frame < 5; ++frame) store.end_frame();
  EXPECT_EQ(store.entry_count(), 1u);
  // Over 8 MiB in one mask: then nothing unused stays.
  store.shadow(square(1500), margin);
  store.end_frame();
  store.end_frame();
  EXPECT_EQ(store.entry_count(), 0u);
}

std::shared_ptr<const RenderImage> red_blue_image() {
  // 20 × 10 pixels, the left half red, the right half blue, as straight BGRA bytes.
  std::vector<std::uint8_t> bytes;
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 20; ++x) {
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
  r.render(img(red_blue_image()).size(40).opacity(0.5f).object_fit(ObjectFit::Cover));
  EXPECT_NEAR(r.pixel({8, 20}).alpha(), 128, 3);
}

TEST(Paint, ReleasedImagesLeaveTheStore) {
  OffscreenRender r({40, 40});
  auto picture = red_blue_image();
  r.render(img(picture).size(40).object_fit(ObjectFit::Cover));
  std::size_t with = r.window().render_store().entry_count();
  r.window().render_store().release_image(picture->id());
  EXPECT_EQ(r.window().render_store().entry_count(), with - 1);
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
  EXPECT_TRUE(is(r.pixel({20, 15}), 0, 0, 0, 0));
}

TEST(Paint, DeferredDrawingGoesOnTopInPriorityOrder) {
  OffscreenRender r({40, 40});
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
  r.render(menu({20, 10}));
  EXPECT_EQ(r.bounds("menu"), (Bounds{{20, 10}, {80, 30}}));
  r.render(menu({190, 95}));
  EXPECT_EQ(r.bounds("menu"), (Bounds{{112, 62}, {80, 30}}));
  EXPECT_TRUE(is(r.pixel({150, 80}), 0, 0, 255));
  r.render(menu({-50, -5}));
  EXPECT_EQ(r.bounds("menu").origin, (Point{8, 8}));
}

TEST(Paint, ScrollContainersMoveTheirChildrenByTheHandle) {
  OffscreenRender r({100, 100});
  ScrollHandle handle;
  auto list = [&handle] {
    Div column =
        div().id("list").flex().flex_col().size_full().overflow_y_scroll().track_scroll(handle);
    for (int i = 0; i < 10; ++i)
      column.child(div().id(ElementId("row", i)).h(40).flex_shrink_0().bg(i % 2 ? RED : BLUE));
    return column;
  };
  r.render(list());
  EXPECT_EQ(handle.max_offset(), (Point{0, 300}));
  handle.set_offset({0, -50});
  r.render(list());
  EXPECT_EQ(r.bounds(ElementId("row", 1)).origin, (Point{0, -10}));
  EXPECT_EQ(handle.bounds_for_child(1)->origin, (Point{0, 40}));
  EXPECT_TRUE(is(r.pixel({50, 5}), 255, 0, 0));
  EXPECT_FALSE(r.drawn(ElementId("row", 9)));
  handle.set_offset({0, -1000});
  r.render(list());
  EXPECT_EQ(handle.offset(), (Point{0, -300}));
  EXPECT_TRUE(r.drawn(ElementId("row", 9)));
}

TEST(Paint, SnapshotsAreWrittenAsPng) {
  OffscreenRender r({20, 20}, 2);
  r.render(div().size_full().bg(RED));
  std::string path =
      (std::filesystem::temp_directory_path() / "halcyra-snapshot-test.png").string();
  ASSERT_TRUE(r.save_png(path));
  QImage read(QString::fromStdString(path));
  std::filesystem::remove(path);
  EXPECT_EQ(read.width(), 40);
  EXPECT_TRUE(is(read.pixelColor(39, 39), 255, 0, 0));
}

// A layer copied onto a frame gives the pixels that a smoothing painter gives, at whole
// and at fractional positions and at a device scale of 1 and 2.
TEST(Paint, BlitGivesTheSmoothPaintersPixels) {
  struct Case {
    qreal scale;
    QPointF at;
  };
  for (const Case c : {Case{1, {7, 3}}, Case{1, {7.5, 3.25}}, Case{2, {7, 3}}, Case{2, {7.5, 3}},
                       Case{2, {7.25, 3.75}}}) {
    QImage layer(QSize(40, 30) * c.scale, QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(c.scale);
    std::uint32_t noise = 12345;
    for (int y = 0; y < layer.height(); ++y)
      for (int x = 0; x < layer.width(); ++x) {
        noise = noise * 1664525 + 1013904223;
        const int a = int(noise >> 24), v = int((noise >> 8) & 0xff) * a / 255;
        layer.setPixel(x, y, qRgba(v, (v * 3) % (a + 1), a - v / 2 > 0 ? a - v / 2 : 0, a));
      }
    auto frame = [&](bool through_blit) {
      QImage target(QSize(60, 50) * c.scale, QImage::Format_ARGB32_Premultiplied);
      target.setDevicePixelRatio(c.scale);
      target.fill(QColor(30, 120, 200));
      QPainter qpainter(&target);
      RenderStore store;
      Painter painter(qpainter, store, float(c.scale));
      if (through_blit) {
        painter.blit(c.at, layer);
      } else {
        qpainter.drawImage(c.at, layer);
      }
      qpainter.end();
      return target;
    };
    EXPECT_EQ(frame(true), frame(false))
        << "scale " << c.scale << " at " << c.at.x() << ", " << c.at.y();
  }
}

}  // namespace
}  // namespace halcyra::gui
