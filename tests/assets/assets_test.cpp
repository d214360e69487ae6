/*
 * Tests the embedded asset table: listing by prefix in table order, and loading only exact paths,
 * which returns the built-in bytes themselves. It also checks the count and order of the theme
 * files. Under a Qt GUI application it checks that each icon parses with the expected view box and
 * draws in plain black with real coverage, that the render store tints each one fully, and that
 * the spinner's spokes fade in order.
 */
#include "assets/assets.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPainter>
#include <QSvgRenderer>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "gui/elements/color.h"
#include "gui/elements/render_store.h"

namespace halcyra::assets {
namespace {

// This is the expected full listing in table order. The rendering tests below loop over it, so
// every icon in the table must appear here.
const std::vector<std::string_view> ICON_PATHS = {
    "icons/antenna.svg",         "icons/checkmark.svg",
    "icons/clear.svg",           "icons/list.svg",
    "icons/music-note.svg",      "icons/play.svg",
    "icons/play-circle.svg",     "icons/quote.svg",
    "icons/search.svg",          "icons/speaker.svg",
    "icons/speaker-wave.svg",    "icons/spinner.svg",
    "icons/spotify.svg",         "icons/star.svg",
    "icons/star-fill.svg",       "icons/stop.svg",
    "icons/warning.svg",         "icons/window-close.svg",
    "icons/window-minimize.svg", "icons/wrench.svg",
    "icons/youtube.svg",
};

TEST(Assets, ListsEntriesByPrefixInTableOrder) {
  const Assets assets;
  // An empty prefix lists every entry. Matching is case-sensitive, and a full path used as a
  // prefix matches only itself.
  EXPECT_EQ(assets.list(""), ICON_PATHS);
  EXPECT_EQ(assets.list("icons/"), ICON_PATHS);
  EXPECT_EQ(
      assets.list("icons/s"),
      (std::vector<std::string_view>{
          "icons/search.svg", "icons/speaker.svg", "icons/speaker-wave.svg", "icons/spinner.svg",
          "icons/spotify.svg", "icons/star.svg", "icons/star-fill.svg", "icons/stop.svg"}));
  EXPECT_EQ(assets.list("icons/play.svg"), std::vector<std::string_view>{"icons/play.svg"});
  EXPECT_TRUE(assets.list("Icons/").empty());
  EXPECT_TRUE(assets.list("icons/antenna.svgz").empty());
}

TEST(Assets, LoadsOnlyExactPaths) {
  const Assets assets;
  for (std::string_view missing :
       {"icons/play", "icons/play.svg ", "/icons/play.svg", "Icons/play.svg", "icons/PLAY.svg", "",
        "icons/", "themes/alpine.json"}) {
    // No trimming, leading slash, case folding or directory lookup is done, and a path missing
    // from the table is not found.
    EXPECT_FALSE(assets.load(missing)) << missing;
  }
  const auto play = assets.load("icons/play.svg");
  ASSERT_TRUE(play);
  const std::string text(reinterpret_cast<const char*>(play->data()), play->size());
  EXPECT_TRUE(text.starts_with("<svg ")) << text;
  EXPECT_TRUE(text.ends_with("</svg>\n")) << text;
  // The built-in bytes themselves, not a copy.
  EXPECT_EQ(assets.load("icons/play.svg")->data(), play->data());
}

TEST(Assets, ThemeFilesAreEmbeddedInReadingOrder) {
  const auto files = theme_files();
  ASSERT_EQ(files.size(), 15u);
  // The check on the middle entry pins the reading order, not only the two ends.
  EXPECT_NE(files.front().find("\"Haze\""), std::string_view::npos);
  EXPECT_NE(files[9].find("\"Alpine Dark\""), std::string_view::npos);
  EXPECT_NE(files.back().find("\"Twilight\""), std::string_view::npos);
}

// The drawing itself, untinted, on a transparent square.
QImage render(std::string_view path, int size) {
  // A path that does not load gives a null image, which callers check with isNull.
  const auto bytes = Assets{}.load(path);
  if (!bytes) return {};
  QSvgRenderer renderer(QByteArray(reinterpret_cast<const char*>(bytes->data()),
                                   static_cast<qsizetype>(bytes->size())));
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  // Rendering without a target rectangle scales the view box to the whole image, so a 24-unit box
  // drawn into 48 pixels comes out at twice its size.
  renderer.render(&painter);
  return image;
}

class IconRendering : public ::testing::Test {
 protected:
  // QGuiApplication keeps a reference to argc and argv, so they are static: they must live as long
  // as the application, which lasts for the whole suite.
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "assets_test";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
  }
};

TEST_F(IconRendering, EveryIconIsOneColourOnItsViewBox) {
  for (std::string_view path : ICON_PATHS) {
    SCOPED_TRACE(std::string(path));
    const auto bytes = Assets{}.load(path);
    ASSERT_TRUE(bytes);
    QSvgRenderer renderer(QByteArray(reinterpret_cast<const char*>(bytes->data()),
                                     static_cast<qsizetype>(bytes->size())));
    ASSERT_TRUE(renderer.isValid());
    // spotify is drawn on a 100-unit box, and every other icon on a 24-unit one.
    const double side = path == "icons/spotify.svg" ? 100 : 24;
    EXPECT_EQ(renderer.viewBoxF(), QRectF(0, 0, side, side));

    const QImage image = render(path, 48);
    ASSERT_FALSE(image.isNull());
    int covered = 0;
    bool black = true;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        const QRgb pixel = image.pixel(x, y);
        if (qAlpha(pixel) == 0) continue;
        ++covered;
        // Black has zero in all three colour channels at any coverage, so antialiased edge pixels
        // pass this check too.
        black = black && qRed(pixel) == 0 && qGreen(pixel) == 0 && qBlue(pixel) == 0;
      }
    }
    // A real drawing covers a fair part of the box; a stray dot or an empty file does not.
    EXPECT_GT(covered, 48 * 48 / 40);
    EXPECT_TRUE(black);
  }
}

TEST_F(IconRendering, TheFrameworkDrawsEachIconInTheGivenColour) {
  const auto assets = std::make_shared<const Assets>();
  gui::RenderStore store;
  const gui::Hsla accent = gui::rgb(0x0060DE);
  const QColor want = gui::to_qcolor(accent);
  for (std::string_view path : ICON_PATHS) {
    SCOPED_TRACE(std::string(path));
    const QImage* image = store.svg(assets.get(), path, QSize(24, 24), accent);
    ASSERT_NE(image, nullptr);
    int solid = 0;
    for (int y = 0; y < image->height(); ++y) {
      for (int x = 0; x < image->width(); ++x) {
        const QColor pixel = image->pixelColor(x, y);
        // Only fully opaque pixels are compared, because partly covered edge pixels may differ
        // from the exact tint.
        if (pixel.alpha() < 255) continue;
        ++solid;
        EXPECT_EQ(pixel.rgb(), want.rgb()) << x << "," << y;
      }
    }
    EXPECT_GT(solid, 0);
  }
  // The store, like load, finds only exact paths.
  EXPECT_EQ(store.svg(assets.get(), "icons/play", QSize(24, 24), accent), nullptr);
}

TEST_F(IconRendering, SpinnerSpokesFadeClockwiseFromTheTop) {
  const QImage image = render("icons/spinner.svg", 48);
  // The opacity drops by 0.12 for each spoke, from 1 at the top down to 0.16.
  const double opacities[] = {1, 0.88, 0.76, 0.64, 0.52, 0.4, 0.28, 0.16};
  for (int k = 0; k < 8; ++k) {
    // The middle of spoke k, which runs from radius 5 to 9.5 of the 24-unit box.
    const double angle = k * std::numbers::pi / 4;
    // The factor 2 scales 24 units up to 48 pixels, and 7.25 is halfway along the spoke. The angle
    // runs clockwise from the top, so x adds the sine and y subtracts the cosine, since y grows
    // downward. For k = 0 this gives pixel (24, 9).
    const int x = static_cast<int>(std::floor(24 + 2 * 7.25 * std::sin(angle)));
    const int y = static_cast<int>(std::floor(24 - 2 * 7.25 * std::cos(angle)));
    // The tolerance of 6 out of 255 allows for antialiasing at the sampled pixel.
    EXPECT_NEAR(qAlpha(image.pixel(x, y)), opacities[k] * 255, 6) << "spoke " << k;
  }
}

}  // namespace
}  // namespace halcyra::assets
