#pragma once
// Paint primitives on QPainter in logical points: quads with fill, border and radii,
// blurred box shadows, images, tinted SVG icons; clipping and opacity.

#include <QPainter>
#include <QPainterPath>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

#include "gui/elements/asset_source.h"
#include "gui/elements/render_store.h"
#include "gui/elements/style.h"
#include "gui/runtime/geometry.h"

namespace halcyra::gui {

// A filled rectangle, optionally rounded and with a border drawn inside its edges.
struct Quad {
  Bounds bounds;
  Corners<float> radii;
  std::optional<Fill> background;
  Edges<float> border;
  Hsla border_color;

  bool filled() const { return background && !background->transparent(); }
  bool bordered() const {
    return (border.top > 0 || border.right > 0 || border.bottom > 0 || border.left > 0) &&
           !border_color.transparent();
  }
};

enum class ObjectFit { Fill, Cover, Contain };

// Rotation (radians, clockwise) and scale of a drawing about its centre.
struct Transformation {
  float rotation = 0;
  float scale = 1;
  bool identity() const { return rotation == 0 && scale == 1; }
};

// The outline of `rect` with its corners rounded (radii already kept within the size).
QPainterPath rounded_rect_path(const QRectF& rect, Corners<float> radii);
// The radii of the inside of a border of `widths` on a box rounded by `outer`.
Corners<float> inner_radii(Corners<float> outer, Edges<float> widths);

// The brush that fills `rect` with `background`, its gradient laid out as CSS does.
QBrush fill_brush(const Fill& background, const QRectF& rect);

// What fills `box`, rounded by `radii`, with `picture` placed at `at`, each of its pixels
// `stretch` wide and high. A texture brush repeats, so where the picture leaves the box
// uncovered the shape keeps to the picture.
struct PictureFill {
  QPainterPath shape;
  QBrush brush;
};
PictureFill picture_fill(const QRectF& box, Corners<float> radii, const QImage& picture, QPointF at,
                         QSizeF stretch);

// Qt's raster engine hands the blending of a shape this many rows high or more to its
// thread pool, and waits for it; large boxes are drawn from cached coverage instead.
inline constexpr int POOLED_ROWS = 96;
// It does so for any blend of that many spans; a band this high gives fewer, antialiased
// edges and corners included.
inline constexpr int BAND_ROWS = 16;
// Runs `draw` (painting with `painter` within `area`, in device pixels) once for each band
// of BAND_ROWS rows of `area`, with the clip narrowed to it, so that Qt blends it on this
// thread. Cut at whole rows, each pixel gets what one paint would give it.
void in_bands(QPainter& painter, QRect area, const std::function<void()>& draw);

class Painter {
 public:
  // `scale` is device pixels per point of the target.
  Painter(QPainter& painter, RenderStore& store, float scale);
  QPainter& qpainter() { return painter_; }
  float scale() const { return scale_; }

  // Everything painted after this is cut to `clip` (none: the whole target).
  void set_clip(std::optional<Bounds> clip);
  // Opacity multiplied into everything painted after this.
  void set_opacity(float opacity);

  void quad(const Quad& quad);
  // Shadows of a box with these radii, each spread, offset and blurred (sigma = blur / 2).
  void shadows(Bounds bounds, Corners<float> radii, std::span<const BoxShadow> shadows);
  void image(Bounds bounds, Corners<float> radii, const RenderImage& image, ObjectFit fit);
  // `pixels` (of the target's scale) with its top left corner at `at`, fully opaque, cut to
  // the clip. Where that lands on whole device pixels it is drawn without smoothing, which
  // gives the same pixels and keeps the copy on this thread.
  void blit(QPointF at, const QImage& pixels);
  // The SVG at `path` filling `bounds`, in `color`; nothing when the asset is missing.
  void svg(const AssetSource* assets, std::string_view path, Bounds bounds, Hsla color,
           Transformation transformation);

 private:
  // Runs `draw`, which paints within `shape` (in points), in bands where it is large.
  void banded(const QRectF& shape, const std::function<void()>& draw);
  // The target when it is an image this painter can blend into itself (premultiplied ARGB,
  // at most scaled); else null, and Qt draws.
  QImage* device_image() const;
  // The clip in the target's pixels.
  QRect device_clip(const QImage& target) const;
  int int_opacity() const;  // out of 256
  // `color` premultiplied, with the current opacity, as Qt fills with it.
  QRgb solid_color(QColor color) const;
  // Whether `q` is large enough that Qt would pool its blending and was drawn by
  // compositing its cached coverage instead.
  bool composite_large(const Quad& q, Corners<float> radii);
  QPainter& painter_;
  RenderStore& store_;
  float scale_;
  std::optional<Bounds> clip_;
};

}  // namespace halcyra::gui
