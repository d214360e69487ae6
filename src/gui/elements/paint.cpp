/*
 * Draws boxes, shadows, images and SVG icons through a QPainter in logical points, with the clip
 * and opacity kept on the Painter. Where the target is a premultiplied ARGB32 image under at most
 * a scale and translation, large quads, shadows and rounded images are blended by hand from masks
 * and pictures cached in the RenderStore. Other large shapes are drawn in bands of rows, so Qt's
 * raster engine blends them on this thread. Everything else goes to Qt directly. set_clip and
 * set_opacity apply to every call after them.
 */
#include "gui/elements/paint.h"

#include <QLinearGradient>
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace halcyra::gui {

namespace {
QRectF qrect(Bounds b) {
  return {b.origin.x, b.origin.y, b.size.width, b.size.height};
}

// x · a / 255 for each premultiplied channel at once, rounded.
QRgb byte_mul(QRgb x, std::uint32_t a) {
  // The red and blue bytes sit 16 bits apart, so one multiply scales both without carrying into
  // each other. The green and alpha bytes get the same treatment after a shift of 8.
  std::uint32_t t = (x & 0xff00ff) * a;
  // Adding t >> 8 and 0x80 before the shift divides by 255 with rounding: channel 255 times a =
  // 128 gives 32640, and (32640 + 127 + 128) >> 8 = 128.
  t = ((t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
  x = ((x >> 8) & 0xff00ff) * a;
  x = (x + ((x >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00;
  return x | t;
}

// Blends `source` (premultiplied) 1:1 at `at` onto `target`, within `clip`, with `opacity`
// out of 256.
void composite(QImage& target, const QImage& source, QPoint at, QRect clip, int opacity) {
  const QRect area = QRect(at, source.size()) & clip & target.rect();
  for (int y = area.top(); y <= area.bottom(); ++y) {
    const QRgb* from =
        reinterpret_cast<const QRgb*>(source.constScanLine(y - at.y())) + (area.left() - at.x());
    QRgb* row = reinterpret_cast<QRgb*>(target.scanLine(y)) + area.left();
    for (int x = 0; x < area.width(); ++x) {
      // The opacity out of 256 becomes one out of 255, so 128 gives (128 · 255) >> 8 = 127.
      const QRgb pixel = opacity >= 256 ? from[x] : byte_mul(from[x], (opacity * 255) >> 8);
      const std::uint32_t alpha = qAlpha(pixel);
      if (alpha == 0) continue;
      // Premultiplied source-over: the source plus the target scaled by what the source leaves
      // uncovered. Fully opaque pixels replace the target, and transparent ones were skipped
      // above.
      row[x] = alpha == 255 ? pixel : pixel + byte_mul(row[x], 255 - alpha);
    }
  }
}

// Blends `color` (premultiplied, opacity applied) through `mask` (coverage) at `at` onto
// `target`, within `clip`, as Qt blends a solid fill's spans.
void composite(QImage& target, const QImage& mask, QPoint at, QRgb color, QRect clip) {
  // The mask is indexed from `at`, so rows and columns cut off by the clip or the target's edge
  // are skipped at the same offset.
  const QRect area = QRect(at, mask.size()) & clip & target.rect();
  for (int y = area.top(); y <= area.bottom(); ++y) {
    const uchar* coverage = mask.constScanLine(y - at.y()) + (area.left() - at.x());
    QRgb* row = reinterpret_cast<QRgb*>(target.scanLine(y)) + area.left();
    for (int x = 0; x < area.width(); ++x) {
      const std::uint32_t c = coverage[x];
      if (c == 0) continue;
      // Coverage scales the whole premultiplied colour, alpha included, so the blend below uses
      // the covered alpha.
      const QRgb source = c == 255 ? color : byte_mul(color, c);
      row[x] = source + byte_mul(row[x], 255 - qAlpha(source));
    }
  }
}

// A shape's offset into its first pixel, to an eighth of a pixel, as glyph caches place glyphs:
// a box that moves then comes back to a few cached copies instead of needing one each frame.
float subpixel_phase(qreal offset) {
  // Rounds to the nearest eighth, so an offset of 0.3 becomes round(2.4) / 8 = 0.25.
  return static_cast<float>(std::round(offset * 8) / 8);
}

// Whether `area` lies inside `rect` with its rounded corners and at least `margin` away from
// its outline: a fill of the outline then covers every pixel of `area` whole, and so does
// a plain rectangle's fill, which is much cheaper for the rasterizer.
bool inside_outline(const QRectF& rect, Corners<float> radii, const QRectF& area, qreal margin) {
  // The area must first fit inside the rectangle shrunk by the margin on every side.
  if (!rect.adjusted(margin, margin, -margin, -margin).contains(area)) return false;
  // Each rounded corner keeps a square of side radius + margin clear, grown from the corner toward
  // the inside. Any overlap with that square could reach the curve or its antialiased edge.
  auto clear_of = [&](qreal radius, QPointF corner, qreal dx, qreal dy) {
    if (radius <= 0) return true;
    const qreal reach = radius + margin;
    // normalized() turns the square the right way round when dx or dy is negative.
    return !QRectF(corner, corner + QPointF(dx * reach, dy * reach)).normalized().intersects(area);
  };
  return clear_of(radii.top_left, rect.topLeft(), 1, 1) &&
         clear_of(radii.top_right, rect.topRight(), -1, 1) &&
         clear_of(radii.bottom_right, rect.bottomRight(), -1, -1) &&
         clear_of(radii.bottom_left, rect.bottomLeft(), 1, -1);
}
}  // namespace

QPainterPath rounded_rect_path(const QRectF& r, Corners<float> c) {
  QPainterPath path;
  // Without any rounding, a plain rectangle keeps the path simple for the rasterizer.
  if (!c.any_nonzero()) {
    path.addRect(r);
    return path;
  }
  // Each arc sweeps -90 degrees, clockwise on screen, inside a square of twice the radius. A
  // corner of radius 0 is skipped, so the straight lines meet at the corner itself.
  auto arc = [&path](qreal x, qreal y, qreal radius, qreal start) {
    if (radius > 0) path.arcTo(QRectF(x, y, 2 * radius, 2 * radius), start, -90);
  };
  // The outline starts where the top-left curve ends and runs clockwise: top edge, top-right arc
  // from 90°, right edge, bottom-right from 0°, bottom edge, bottom-left from 270°, left edge,
  // top-left from 180°.
  path.moveTo(r.left() + c.top_left, r.top());
  path.lineTo(r.right() - c.top_right, r.top());
  arc(r.right() - 2 * c.top_right, r.top(), c.top_right, 90);
  path.lineTo(r.right(), r.bottom() - c.bottom_right);
  arc(r.right() - 2 * c.bottom_right, r.bottom() - 2 * c.bottom_right, c.bottom_right, 0);
  path.lineTo(r.left() + c.bottom_left, r.bottom());
  arc(r.left(), r.bottom() - 2 * c.bottom_left, c.bottom_left, 270);
  path.lineTo(r.left(), r.top() + c.top_left);
  arc(r.left(), r.top(), c.top_left, 180);
  path.closeSubpath();
  return path;
}

Corners<float> inner_radii(Corners<float> outer, Edges<float> b) {
  // Each inner corner loses the wider of its two adjacent borders and stops at 0. Radius 8 with a
  // top border of 2 and a left border of 3 gives 5.
  auto less = [](float r, float w1, float w2) { return std::max(0.0f, r - std::max(w1, w2)); };
  return {less(outer.top_left, b.top, b.left), less(outer.top_right, b.top, b.right),
          less(outer.bottom_right, b.bottom, b.right), less(outer.bottom_left, b.bottom, b.left)};
}

PictureFill picture_fill(const QRectF& box, Corners<float> radii, const QImage& picture, QPointF at,
                         QSizeF stretch) {
  QBrush brush(picture);
  QTransform placed;
  // The translation is applied after the scale on each point, so picture pixel (u, v) lands at
  // `at` + (u · stretch.width, v · stretch.height).
  placed.translate(at.x(), at.y());
  placed.scale(stretch.width(), stretch.height());
  brush.setTransform(placed);
  QPainterPath shape = rounded_rect_path(box, radii);
  // This is the area the picture covers once, before the brush would repeat it.
  const QRectF covered(
      at, QSizeF(picture.width() * stretch.width(), picture.height() * stretch.height()));
  // When the picture leaves part of the box bare, as a contained image does, the shape is cut to
  // the picture so the repeats of the texture brush stay hidden.
  if (!covered.contains(box)) {
    QPainterPath kept;
    kept.addRect(covered);
    shape = shape.intersected(kept);
  }
  return {std::move(shape), std::move(brush)};
}

Painter::Painter(QPainter& painter, RenderStore& store, float scale)
    : painter_(painter), store_(store), scale_(scale) {
  painter_.setRenderHint(QPainter::Antialiasing);
  painter_.setRenderHint(QPainter::SmoothPixmapTransform);
  // Without a pen, fills draw no outline stroke around their paths.
  painter_.setPen(Qt::NoPen);
}

void Painter::set_clip(std::optional<Bounds> clip) {
  // The clip is kept as well, because quad, composite_large and device_clip test against it in
  // points.
  clip_ = clip;
  if (clip) {
    painter_.setClipRect(qrect(*clip));
  } else {
    painter_.setClipping(false);
  }
}

void Painter::set_opacity(float opacity) {
  // Values outside 0..1 are clamped before QPainter sees them.
  painter_.setOpacity(std::clamp(opacity, 0.0f, 1.0f));
}

void Painter::blit(QPointF at, const QImage& pixels) {
  painter_.save();
  // The pixels are drawn fully opaque whatever opacity was set, and restore() brings the setting
  // back.
  painter_.setOpacity(1);
  const QTransform& device = painter_.deviceTransform();
  const QPointF corner = device.map(at);
  // The copy lands 1:1 only when the transform is a pure scale and translation, its scale equals
  // the image's device pixel ratio, and the corner falls on a whole device pixel.
  const bool whole_pixels =
      device.type() <= QTransform::TxScale && device.m11() == pixels.devicePixelRatio() &&
      device.m22() == pixels.devicePixelRatio() && corner.x() == std::round(corner.x()) &&
      corner.y() == std::round(corner.y());
  if (whole_pixels) {
    painter_.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter_.drawImage(at, pixels);
  } else {
    banded(QRectF(at, pixels.deviceIndependentSize()), [&] { painter_.drawImage(at, pixels); });
  }
  painter_.restore();
}

void in_bands(QPainter& painter, QRect area, const std::function<void()>& draw) {
  // Areas of at most one band are drawn in one go. So is anything under a rotation or shear, since
  // a clip rectangle mapped back to points would no longer be a rectangle.
  if (area.height() <= BAND_ROWS || painter.deviceTransform().type() > QTransform::TxScale) {
    draw();
    return;
  }
  // Bands are cut in device pixels, but the clip is set in the painter's coordinates, hence the
  // inverse.
  const QTransform to_points = painter.deviceTransform().inverted();
  for (int top = area.top(); top <= area.bottom(); top += BAND_ROWS) {
    // The last band keeps only the rows left: an area of rows 0..39 gives bands of 16, 16 and 8
    // rows.
    const QRect band(area.left(), top, area.width(), std::min(BAND_ROWS, area.bottom() + 1 - top));
    painter.save();
    // IntersectClip keeps any clip already set, so each band only narrows it.
    painter.setClipRect(to_points.mapRect(QRectF(band)), Qt::IntersectClip);
    draw();
    painter.restore();
  }
}

void Painter::banded(const QRectF& shape, const std::function<void()>& draw) {
  // The shape's device pixels are cut to the clip on an image target, so bands outside what is
  // shown are never drawn.
  QRect area = painter_.deviceTransform().mapRect(shape).toAlignedRect();
  if (const QImage* target = device_image()) area &= device_clip(*target);
  if (!area.isEmpty()) in_bands(painter_, area, draw);
}

QBrush fill_brush(const Fill& background, const QRectF& rect) {
  // Without a gradient, the brush is the solid colour.
  if (!background.gradient) return QBrush(to_qcolor(background.color));
  const LinearGradient& g = *background.gradient;
  // CSS geometry: the gradient line runs through the centre at the angle (0 = upwards) and
  // is long enough that the corners get the end colours.
  double a = g.angle * std::numbers::pi / 180;
  QPointF dir(std::sin(a), -std::cos(a));
  // The line's length is the box projected on the direction. At 90° on a 200 × 100 box, dir is (1,
  // 0) and the length is 200, from the middle of the left edge to the middle of the right edge.
  double length = std::fabs(rect.width() * std::sin(a)) + std::fabs(rect.height() * std::cos(a));
  QPointF c = rect.center();
  QLinearGradient gradient(c - dir * length / 2, c + dir * length / 2);
  // Stop positions outside 0..1 are clamped, as QGradient only takes that range.
  gradient.setColorAt(std::clamp(g.from.position, 0.0f, 1.0f), to_qcolor(g.from.color));
  gradient.setColorAt(std::clamp(g.to.position, 0.0f, 1.0f), to_qcolor(g.to.color));
  return QBrush(gradient);
}

void Painter::quad(const Quad& q) {
  if (q.bounds.empty()) return;
  // The radii are kept within the box size before any path is built from them.
  Corners<float> radii = clamp_radii(q.radii, q.bounds.size);
  QRectF rect = qrect(q.bounds);
  // A clip that sees only the inside of an outline is filled whole by it: a frame that
  // repaints a few pixels in a large box (the level bars in a row) fills rectangles.
  const std::optional<QRectF> clip = clip_.transform(qrect);
  // One device pixel in points, the margin for antialiased edges in inside_outline.
  const qreal pixel = 1 / scale_;
  if (clip && !clip->intersects(rect)) return;
  // Large quads on an image target are blended from cached coverage and need nothing below.
  if (composite_large(q, radii)) return;
  if (q.filled()) {
    const QBrush brush = fill_brush(*q.background, rect);
    // A plain fillRect is used when there is no rounding, or when the clip keeps at least a pixel
    // away from every curve.
    if (!radii.any_nonzero() || (clip && inside_outline(rect, radii, *clip, pixel))) {
      banded(rect, [&] { painter_.fillRect(rect, brush); });
    } else {
      const QPainterPath shape = rounded_rect_path(rect, radii);
      banded(rect, [&] { painter_.fillPath(shape, brush); });
    }
  }
  if (q.bordered()) {
    const Edges<float>& b = q.border;
    QRectF inner = rect.adjusted(b.left, b.top, -b.right, -b.bottom);
    // The outer outline and the inner one under odd-even fill leave only the ring between them
    // filled.
    QPainterPath ring = rounded_rect_path(rect, radii);
    if (inner.width() > 0 && inner.height() > 0) {
      const Corners<float> inside = inner_radii(radii, b);
      // When the clip lies wholly inside the inner outline, the border is not visible and is
      // skipped. The fill above is already drawn.
      if (clip && inside_outline(inner, inside, *clip, pixel)) return;
      ring.addPath(rounded_rect_path(inner, inside));
      // When the borders are wider than the box, the ring is the whole outer outline.
      ring.setFillRule(Qt::OddEvenFill);
    }
    banded(rect, [&] { painter_.fillPath(ring, to_qcolor(q.border_color)); });
  }
}

QImage* Painter::device_image() const {
  QPaintDevice* device = painter_.device();
  // Only an image target can be written into directly, and only one in premultiplied ARGB32 whose
  // transform does not rotate or shear, so that shapes stay axis-aligned rectangles in pixels.
  if (!device || device->devType() != QInternal::Image) return nullptr;
  auto* target = static_cast<QImage*>(device);
  if (target->format() != QImage::Format_ARGB32_Premultiplied ||
      painter_.deviceTransform().type() > QTransform::TxScale)
    return nullptr;
  return target;
}

QRect Painter::device_clip(const QImage& target) const {
  if (!clip_) return target.rect();
  // Each edge to its nearest pixel boundary, as Qt cuts a rectangular clip.
  const QRectF r = painter_.deviceTransform().mapRect(qrect(*clip_));
  const QPoint top_left(static_cast<int>(std::lround(r.left())),
                        static_cast<int>(std::lround(r.top())));
  const QPoint end(static_cast<int>(std::lround(r.right())),
                   static_cast<int>(std::lround(r.bottom())));
  // The rounded right and bottom edges are exclusive, hence the minus one. A clip from 10.4 to
  // 20.6 keeps pixels 10 through 20.
  return QRect(top_left, end - QPoint(1, 1)) & target.rect();
}

QRgb Painter::solid_color(QColor color) const {
  // Qt's own rounding of a colour and the opacity: one pixel filled by it.
  QImage pixel(1, 1, QImage::Format_ARGB32_Premultiplied);
  // The pixel starts transparent, so what is read back is the colour alone, premultiplied with the
  // opacity applied.
  pixel.fill(Qt::transparent);
  QPainter p(&pixel);
  p.setOpacity(painter_.opacity());
  p.fillRect(0, 0, 1, 1, color);
  p.end();
  return reinterpret_cast<const QRgb*>(pixel.constBits())[0];
}

int Painter::int_opacity() const {
  // An opacity of 0.5 becomes 128.
  return static_cast<int>(std::lround(painter_.opacity() * 256));
}

bool Painter::composite_large(const Quad& q, Corners<float> radii) {
  QImage* target = device_image();
  if (!target) return false;
  const QTransform& transform = painter_.deviceTransform();
  const bool filled = q.filled(), bordered = q.bordered();
  // Gradients are not cached as coverage, and a quad with neither fill nor border has nothing to
  // blend.
  if ((filled && q.background->gradient) || (!filled && !bordered)) return false;
  const QRectF shape = transform.mapRect(qrect(q.bounds));
  const QRect clip = device_clip(*target);
  const QRect pixels = shape.toAlignedRect();
  // Counted in rows that the clip shows, since Qt only pools the blend of a shape that tall.
  if ((pixels & clip).height() < POOLED_ROWS) return false;
  // An opaque fill that the clip sees only the inside of is a plain fill, cheap as it is.
  const qreal pixel = 1 / scale_;
  // Such a fill returns to quad, whose fillRect path handles it.
  if (filled && !bordered && q.background->color.a >= 1 && clip_ &&
      inside_outline(qrect(q.bounds), radii, qrect(*clip_), pixel))
    return false;

  // Shapes that differ only by whole-pixel position share one coverage mask. The key holds the
  // scale, the shape's sub-pixel phase, its size in points and its radii. The border is left empty
  // for the fill's coverage.
  RenderStore::CoverageKey key{
      static_cast<float>(transform.m11()),
      subpixel_phase(shape.left() - pixels.left()),
      subpixel_phase(shape.top() - pixels.top()),
      q.bounds.size.width,
      q.bounds.size.height,
      {radii.top_left, radii.top_right, radii.bottom_right, radii.bottom_left},
      {}};
  // Both masks go down at the aligned top-left pixel. The fractional part is carried by the phase
  // in the key.
  if (filled)
    composite(*target, store_.coverage(key), pixels.topLeft(),
              solid_color(to_qcolor(q.background->color)), clip);
  if (bordered) {
    const Edges<float>& b = q.border;
    // With the widths filled in, the key is distinct from the fill's, so the border's coverage is
    // its own cache entry.
    std::ranges::copy(std::array{b.top, b.right, b.bottom, b.left}, key.border);
    composite(*target, store_.coverage(key), pixels.topLeft(),
              solid_color(to_qcolor(q.border_color)), clip);
  }
  return true;
}

void Painter::shadows(Bounds bounds, Corners<float> radii, std::span<const BoxShadow> shadows) {
  QImage* target = device_image();
  for (const BoxShadow& s : shadows) {
    // The shadow's shape is the box grown by the spread on every side and moved by the offset.
    Bounds shape{{bounds.origin.x - s.spread + s.offset.x, bounds.origin.y - s.spread + s.offset.y},
                 {bounds.size.width + 2 * s.spread, bounds.size.height + 2 * s.spread}};
    // Shapes of zero or negative size and transparent colours draw nothing.
    if (shape.empty() || s.color.transparent()) continue;
    Corners<float> r = radii;
    for (float* v : {&r.top_left, &r.top_right, &r.bottom_right, &r.bottom_left})
      *v = *v > 0 ? std::max(0.0f, *v + s.spread) : 0;
    r = clamp_radii(r, shape.size);
    // The sigma is in device pixels: a blur of 8 at scale 2 gives 8.
    float sigma = s.blur / 2 * scale_;
    // The key is quantized so nearby shadows share a mask: sizes to whole device pixels, radii to
    // half pixels, the sigma to tenths, and the colour as RGBA.
    RenderStore::ShadowKey key{static_cast<int>(std::lround(shape.size.width * scale_)),
                               static_cast<int>(std::lround(shape.size.height * scale_)),
                               {static_cast<int>(std::lround(r.top_left * scale_ * 2)),
                                static_cast<int>(std::lround(r.top_right * scale_ * 2)),
                                static_cast<int>(std::lround(r.bottom_right * scale_ * 2)),
                                static_cast<int>(std::lround(r.bottom_left * scale_ * 2))},
                               static_cast<int>(std::lround(sigma * 10)),
                               to_qcolor(s.color).rgba()};
    if (key.width <= 0 || key.height <= 0) continue;
    int margin = 0;
    // The store reports the blur margin, in device pixels, that its mask extends beyond the shape
    // on each side.
    const QImage& mask = store_.shadow(key, margin);
    // The margin in points moves the mask's corner out by that much.
    float m = static_cast<float>(margin) / scale_;
    const QPointF corner(shape.origin.x - m, shape.origin.y - m);
    if (target) {
      // A blur has no edge a half-pixel shift would show: the mask goes down 1:1.
      const QPointF device = painter_.deviceTransform().map(corner);
      composite(*target, mask,
                QPoint(static_cast<int>(std::lround(device.x())),
                       static_cast<int>(std::lround(device.y()))),
                device_clip(*target), int_opacity());
      continue;
    }
    // Otherwise Qt scales the mask into the shape plus its margin in points.
    painter_.drawImage(QRectF(corner, QSizeF(shape.size.width + 2 * m, shape.size.height + 2 * m)),
                       mask);
  }
}

void Painter::image(Bounds bounds, Corners<float> radii, const RenderImage& image, ObjectFit fit) {
  if (bounds.empty() || image.width() <= 0 || image.height() <= 0) return;
  float iw = static_cast<float>(image.width()), ih = static_cast<float>(image.height());
  float sx = bounds.size.width / iw, sy = bounds.size.height / ih;
  // Cover takes the larger of the two scales, so the box is filled and the rest overflows. Contain
  // takes the smaller, so the whole picture fits. Fill keeps both, which stretches the image. An
  // image of 200 × 200 in a box of 100 × 50 has scales 0.5 and 0.25: Cover draws 100 × 100,
  // Contain draws 50 × 50.
  if (fit == ObjectFit::Cover) sx = sy = std::max(sx, sy);
  if (fit == ObjectFit::Contain) sx = sy = std::min(sx, sy);
  QSizeF drawn(iw * sx, ih * sy);
  // The picture's size in device pixels is at least 1 × 1.
  QSize device(std::max(1, static_cast<int>(std::lround(drawn.width() * scale_))),
               std::max(1, static_cast<int>(std::lround(drawn.height() * scale_))));
  // The drawn picture is centred in the box, so a covering image overflows equally on both sides.
  QPointF at(bounds.origin.x + (bounds.size.width - drawn.width()) / 2,
             bounds.origin.y + (bounds.size.height - drawn.height()) / 2);
  radii = clamp_radii(radii, bounds.size);
  if (QImage* target = device_image()) {
    // Drawn once as it shows and then put down 1:1, which Qt does not hand to its pool.
    const QTransform& transform = painter_.deviceTransform();
    const float s = static_cast<float>(transform.m11());
    const QRectF box = transform.mapRect(qrect(bounds));
    const QRect pixels = box.toAlignedRect();
    // This is where the picture starts relative to the box's top-left corner, in device pixels.
    const QPointF offset = transform.map(at) - box.topLeft();
    // The key holds the picture, its device size, the box's sub-pixel phase and size, the
    // picture's offset, its stretch, which is near 1 when drawn 1:1, and the radii in device
    // pixels.
    const RenderStore::RoundedKey key{
        image.id(),
        device.width(),
        device.height(),
        subpixel_phase(box.left() - pixels.left()),
        subpixel_phase(box.top() - pixels.top()),
        static_cast<float>(box.width()),
        static_cast<float>(box.height()),
        static_cast<float>(offset.x()),
        static_cast<float>(offset.y()),
        static_cast<float>(drawn.width() * s / device.width()),
        static_cast<float>(drawn.height() * s / device.height()),
        {radii.top_left * s, radii.top_right * s, radii.bottom_right * s, radii.bottom_left * s}};
    composite(*target, store_.rounded(image, key), pixels.topLeft(), device_clip(*target),
              int_opacity());
    return;
  }
  // On other targets, the picture is scaled to its device size. picture_fill then spreads each of
  // its pixels over drawn / device points and cuts it to the rounded box.
  const PictureFill fill =
      picture_fill(qrect(bounds), radii, store_.scaled(image, device), at,
                   {drawn.width() / device.width(), drawn.height() / device.height()});
  painter_.fillPath(fill.shape, fill.brush);
}

void Painter::svg(const AssetSource* assets, std::string_view path, Bounds bounds, Hsla color,
                  Transformation transformation) {
  if (bounds.empty() || color.transparent()) return;
  // The icon is rasterized at the box's size in device pixels, so it is drawn without scaling.
  QSize device(static_cast<int>(std::lround(bounds.size.width * scale_)),
               static_cast<int>(std::lround(bounds.size.height * scale_)));
  const QImage* icon = store_.svg(assets, path, device, color);
  // A missing asset leaves nothing drawn.
  if (!icon) return;
  if (transformation.identity()) {
    banded(qrect(bounds), [&] { painter_.drawImage(qrect(bounds), *icon); });
    return;
  }
  painter_.save();
  QPointF c = qrect(bounds).center();
  // Moving the centre to the origin first makes the rotation and scale act about the box's centre.
  // The rotation is converted from radians to degrees.
  painter_.translate(c);
  painter_.rotate(transformation.rotation * 180 / std::numbers::pi);
  painter_.scale(transformation.scale, transformation.scale);
  painter_.translate(-c);
  // A transformed icon is drawn in one go, without bands.
  painter_.drawImage(qrect(bounds), *icon);
  painter_.restore();
}

}  // namespace halcyra::gui
