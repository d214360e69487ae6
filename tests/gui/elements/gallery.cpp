// Renders the paint and text primitives side by side into one PNG, for a person to look at:
//   gui_gallery [out.png]

#include <QGuiApplication>
#include <cstdio>
#include <numbers>
#include <string>
#include <utility>

#include "gui/elements/deferred.h"
#include "gui/elements/div.h"
#include "gui/elements/image.h"
#include "gui/elements/svg.h"
#include "gui/testing/testing.h"
#include "test_assets.h"

namespace halcyra::gui {
namespace {

// Colours shared by the whole page: INK for text and outlines, MUTED for captions, ACCENT for
// filled samples, CARD for section backgrounds and LINE for section borders.
const Hsla INK = rgb(0x1f2328);
const Hsla MUTED = INK.alpha_times(0.55f);
const Hsla ACCENT = rgb(0x007aff);
const Hsla CARD = rgb(0xffffff);
const Hsla LINE = black().alpha_times(0.12f);

// Builds one gallery cell 150 wide: the content centred in a 110 by 110 box, with the caption
// beneath in size 11 muted text and a gap of 6 between them.
Div sample(std::string caption, AnyElement content) {
  return div()
      .flex()
      .flex_col()
      .items_center()
      .gap(6)
      .w(150)
      .child(div().size(110).flex().items_center().justify_center().child(std::move(content)))
      .child(div().text_size(11).text_color(MUTED).child(std::move(caption)));
}

// Builds a titled card with a 12 padding and a rounded border, and lays every sample out in one
// row from left to right with a gap of 10. The fold expression adds the samples in argument order.
template <typename... Samples>
Div section(std::string title, Samples&&... samples) {
  Div row = div().flex().flex_row().gap(10);
  (row.child(std::forward<Samples>(samples)), ...);
  return div()
      .flex()
      .flex_col()
      .gap(8)
      .p(12)
      .rounded(12)
      .bg(CARD)
      .border(1)
      .border_color(LINE)
      .child(div().text_size(13).font_weight(700).child(std::move(title)))
      .child(std::move(row));
}

// A 64 by 32 picture of 8-pixel squares in alternating orange and blue; (x / 8 + y / 8) % 2 is 0
// at (0, 0), giving blue, and 1 at (8, 0), giving orange. Because the picture is twice as wide as
// it is tall, drawing it into an 80 square shows how Cover, Contain and fill differ.
std::shared_ptr<const RenderImage> checker() {
  QImage image(64, 32, QImage::Format_ARGB32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x)
      image.setPixelColor(x, y, ((x / 8 + y / 8) % 2) ? QColor(255, 149, 0) : QColor(52, 120, 246));
  return RenderImage::from_qimage(image);
}

// Stacks five sections in a column with a gap of 12 on a light grey page, each section a single
// row of samples. The caption under each sample states what a viewer should see.
AnyElement gallery() {
  // Made once and shared by the three image samples in the last section but one.
  auto picture = checker();
  // Expected looks that follow from the numbers: the third opacity square is 0.5 inside a 0.5
  // parent, so about a quarter, matching its caption. The clip sample puts an 80 square at offset
  // 20 inside a 60 square with hidden overflow, so only a 40 by 40 part shows. The deferred red
  // box is added before the blue one but must still draw on top. The rotation angle is in radians,
  // so pi / 2 is a quarter turn, and the second transformation value is the scale.
  return div()
      .size_full()
      .bg(rgb(0xf2f2f5))
      .text_color(INK)
      .text_size(13)
      .p(16)
      .flex()
      .flex_col()
      .gap(12)
      .child(section(
          "Quads", sample("radius 12", div().size(80).rounded(12).bg(ACCENT)),
          sample("pill", div().w(100).h(30).rounded_full().bg(ACCENT)),
          sample("per corner", div().size(80).rounded_tl(30).rounded_br(30).bg(ACCENT)),
          sample("border 4, radius 16",
                 div().size(80).rounded(16).border(4).border_color(ACCENT).bg(CARD)),
          sample(
              "sides 1, 3, 6, 10",
              div().size(80).border_t(1).border_r(3).border_b(6).border_l(10).border_color(INK).bg(
                  CARD))))
      .child(section(
          "Gradients and shadows",
          sample("180 degrees", div().size(80).rounded(10).bg(
                                    linear_gradient(180, {ACCENT, 0}, {rgb(0xff2d55), 1}))),
          sample("0 degrees", div().size(80).rounded(10).bg(
                                  linear_gradient(0, {ACCENT, 0}, {rgb(0xff2d55), 1}))),
          sample("fade to clear",
                 div().size(80).bg(linear_gradient(180, {INK, 0}, {INK.alpha_times(0), 1}))),
          sample("small shadow", div().size(70).rounded(10).bg(CARD).shadow_sm()),
          sample("large shadow", div().size(70).rounded(8).bg(CARD).shadow_lg()),
          sample("black 0.3, (0, 8), blur 16", div().size(70).rounded(14).bg(CARD).shadow(
                                                   {{black().alpha_times(0.3f), {0, 8}, 16, 0}}))))
      .child(section(
          "Opacity and clipping",
          sample("1, 0.5, 0.25",
                 div()
                     .flex()
                     .gap(4)
                     .child(div().size(28).bg(ACCENT))
                     .child(div().size(28).bg(ACCENT).opacity(0.5f))
                     .child(div().opacity(0.5f).child(div().size(28).bg(ACCENT).opacity(0.5f)))),
          sample("clip cuts a child",
                 div().size(60).overflow_hidden().rounded(8).border(1).border_color(INK).child(
                     div().ml(20).mt(20).size(80).bg(ACCENT))),
          sample("deferred on top",
                 div()
                     .relative()
                     .size(80)
                     .child(deferred(div().absolute().top(10).left(10).size(40).bg(rgb(0xff2d55))))
                     .child(div().absolute().top(30).left(30).size(40).bg(ACCENT)))))
      .child(
          section("Icons and images",
                  sample("tinted icon", svg().path("icons/ring.svg").size(48).text_color(ACCENT)),
                  sample("rotated a quarter",
                         svg()
                             .path("icons/left-half.svg")
                             .size(48)
                             .text_color(INK)
                             .with_transformation({static_cast<float>(std::numbers::pi / 2), 1})),
                  sample("scaled 0.5", svg()
                                           .path("icons/square.svg")
                                           .size(48)
                                           .text_color(INK)
                                           .with_transformation({0, 0.5f})),
                  sample("cover, radius 14",
                         img(picture).size(80).rounded(14).object_fit(ObjectFit::Cover)),
                  sample("contain", img(picture).size(80).object_fit(ObjectFit::Contain)),
                  sample("fill, opacity 0.5", img(picture).size(80).opacity(0.5f))))
      .child(section(
          "Text",
          sample("cut with an ellipsis",
                 div().w(110).truncate().child("Radio Paradise Main Mix from California")),
          sample("wrapped, centred",
                 div().w(110).text_center().child("A title that wraps onto a second line")),
          sample("weights 400, 600, 700", div()
                                              .flex()
                                              .flex_col()
                                              .child(div().child("Regular"))
                                              .child(div().font_weight(600).child("Semibold"))
                                              .child(div().font_weight(700).child("Bold"))),
          sample("underline, size 17", div().text_size(17).underline().child("Download")),
          sample("marks and scripts",
                 div()
                     .flex()
                     .flex_col()
                     .child("ne\xcc\x81"
                            "e \xc3\xb1"
                            "a\xcc\x88")
                     .child("\xd0\x96\xd1\x83\xd0\xba \xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d"))));
}

}  // namespace
}  // namespace halcyra::gui

// Takes an optional output path; without one it writes gallery.png in the working directory.
int main(int argc, char** argv) {
  // Selects the test fonts before the QGuiApplication exists, so they are already in place when
  // any text is laid out.
  halcyra::gui::testing::use_test_fonts();
  QGuiApplication app(argc, argv);
  std::string out = argc > 1 ? argv[1] : "gallery.png";
  // Renders at a 980 by 960 size with a scale factor of 2; TestAssets supplies the files named by
  // the svg samples, such as the icons/ paths.
  halcyra::gui::testing::OffscreenRender render(
      {980, 960}, 2, std::make_shared<halcyra::gui::testing::TestAssets>());
  render.render(halcyra::gui::gallery());
  // Reports the failure on stderr and returns 1 when the PNG cannot be written; otherwise it
  // prints the path and returns 0.
  if (!render.save_png(out)) {
    std::fprintf(stderr, "cannot write %s\n", out.c_str());
    return 1;
  }
  std::printf("wrote %s\n", out.c_str());
  return 0;
}
