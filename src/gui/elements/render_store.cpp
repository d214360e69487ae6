/*
 * Builds and caches the renderer's derived pictures: scaled copies of images, tinted SVG renders,
 * blurred shadow masks, coverage masks of rounded boxes and clipped rounded pictures. Each kind
 * has two maps, this frame's and the last one's. Every lookup goes through `find`, which moves a
 * hit from the last frame's map into this frame's; a miss renders the picture and stores it in
 * this frame's map. `end_frame` then either merges both generations or drops the last one,
 * depending on the bytes all maps hold together. `release_image` removes the copies of one image
 * from both generations at once.
 */
#include "gui/elements/render_store.h"

#include <QPainter>
#include <QPainterPath>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "gui/elements/paint.h"

namespace halcyra::gui {

namespace {

// The counter is atomic, so ids stay distinct even when images are made on several threads; it
// starts at 1, so id 0 is never handed out.
std::uint64_t next_image_id() {
  static std::atomic<std::uint64_t> next{1};
  return next++;
}

// Turns the colour into one 32-bit ARGB number, so it can be part of an ordered map key.
std::uint32_t pack(Hsla c) {
  return to_qcolor(c).rgba();
}

// The widths of three box filters whose succession is close to a Gaussian of `sigma`: a box
// blur costs the same at any radius, a direct Gaussian grows with it.
std::array<int, 3> gaussian_boxes(float sigma) {
  // Worked example for sigma 2: ideal = sqrt(17) ≈ 4.12, lower = 4, made odd gives 3, smaller =
  // round(-24 / -16) = 2, so the widths are {3, 3, 5}. For a tiny sigma such as 0.1, all three
  // widths come out as 1.
  constexpr int PASSES = 3;
  const float ideal = std::sqrt(12 * sigma * sigma / PASSES + 1);
  int lower = static_cast<int>(std::floor(ideal));
  if (lower % 2 == 0) --lower;
  const int smaller = static_cast<int>(
      std::lround((12 * sigma * sigma - PASSES * lower * lower - 4 * PASSES * lower - 3 * PASSES) /
                  (-4.0f * lower - 4)));
  std::array<int, 3> widths{};
  for (int i = 0; i < PASSES; ++i) widths[i] = i < smaller ? lower : lower + 2;
  return widths;
}

// One box filter of `width` (odd) over `count` values `stride` apart, zero outside them.
void box_pass(std::uint8_t* values, int count, std::ptrdiff_t stride, int width,
              std::vector<std::uint8_t>& line) {
  const int radius = width / 2;
  // The pass writes `values` in place, so the originals are first copied into `line`; the sliding
  // sum must read unfiltered neighbours.
  line.resize(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) line[static_cast<std::size_t>(i)] = values[i * stride];
  auto at = [&](int i) { return i < 0 || i >= count ? 0 : line[static_cast<std::size_t>(i)]; };
  int sum = 0;
  for (int i = -radius; i <= radius; ++i) sum += at(i);
  for (int i = 0; i < count; ++i) {
    // Adding half the width before dividing rounds to nearest. For width 3 over {0, 255, 0}, the
    // first value becomes (255 + 1) / 3 = 85.
    values[i * stride] = static_cast<std::uint8_t>((sum + width / 2) / width);
    // Slides the window one step: it adds the value entering on the right and drops the one
    // leaving on the left. Values past either end count as zero, so the edges fade out.
    sum += at(i + radius + 1) - at(i - radius);
  }
}

// Blurs the alpha channel of a premultiplied white image, close to a Gaussian of `sigma`.
void blur_alpha(QImage& image, float sigma) {
  if (sigma <= 0) return;
  const int w = image.width(), h = image.height();
  std::vector<std::uint8_t> alpha(static_cast<std::size_t>(w) * h), line;
  for (int y = 0; y < h; ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < w; ++x) alpha[static_cast<std::size_t>(y) * w + x] = qAlpha(row[x]);
  }
  for (int width : gaussian_boxes(sigma)) {
    // A width of 1 leaves every value unchanged, so it is skipped; a small sigma can skip all
    // three passes.
    if (width < 2) continue;
    // Each box width runs once along every row and then once down every column (stride `w`).
    for (int y = 0; y < h; ++y)
      box_pass(&alpha[static_cast<std::size_t>(y) * w], w, 1, width, line);
    for (int x = 0; x < w; ++x) box_pass(&alpha[static_cast<std::size_t>(x)], h, w, width, line);
  }
  for (int y = 0; y < h; ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < w; ++x) {
      const int a = alpha[static_cast<std::size_t>(y) * w + x];
      // Equal channels keep the result premultiplied white, which the caller then tints.
      row[x] = qRgba(a, a, a, a);
    }
  }
}

}  // namespace

std::shared_ptr<const RenderImage> RenderImage::from_qimage(QImage image) {
  if (image.format() != QImage::Format_ARGB32_Premultiplied)
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  // The constructor is private, so the object is built with `new` and not with `std::make_shared`.
  return std::shared_ptr<const RenderImage>(new RenderImage(next_image_id(), std::move(image)));
}

std::shared_ptr<const RenderImage> RenderImage::from_bgra(int width, int height,
                                                          std::span<const std::uint8_t> bytes) {
  QImage image(width, height, QImage::Format_ARGB32);
  const std::size_t row_bytes = static_cast<std::size_t>(width) * 4;
  // Copies only the rows that `bytes` holds in full; Format_ARGB32 on a little-endian machine
  // matches the B, G, R, A byte order.
  for (int y = 0; y < height && (static_cast<std::size_t>(y) + 1) * row_bytes <= bytes.size(); ++y)
    std::memcpy(image.scanLine(y), bytes.data() + static_cast<std::size_t>(y) * row_bytes,
                row_bytes);
  return from_qimage(std::move(image));
}

template <typename Map>
typename Map::mapped_type* RenderStore::find(Map& current, Map& previous,
                                             const typename Map::key_type& key) {
  if (auto it = current.find(key); it != current.end()) return &it->second;
  if (auto it = previous.find(key); it != previous.end()) {
    // Moving the hit into this frame's map marks it as used, so `end_frame` keeps it even when
    // over budget. `previous` then no longer holds that key.
    auto [moved, _] = current.emplace(key, std::move(it->second));
    previous.erase(it);
    return &moved->second;
  }
  return nullptr;
}

const QImage& RenderStore::scaled(const RenderImage& image, QSize size) {
  ImageKey key{image.id(), size.width(), size.height()};
  if (QImage* hit = find(images_, previous_images_, key)) return *hit;
  // When the size already matches, the stored copy shares the source's pixels (QImage implicit
  // sharing) and no scaling is done.
  QImage copy = image.image().size() == size
                    ? image.image()
                    : image.image().scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  return images_.emplace(key, std::move(copy)).first->second;
}

const QImage* RenderStore::svg(const AssetSource* assets, std::string_view path, QSize size,
                               Hsla color) {
  if (size.isEmpty()) return nullptr;
  SvgKey key{std::string(path), size.width(), size.height(), pack(color)};
  if (QImage* hit = find(svgs_, previous_svgs_, key)) return hit;
  // A renderer is created once per path. A path whose first attempt fails, or that arrives with
  // null `assets`, keeps a null renderer, so later calls for it return null without loading again.
  auto [it, inserted] = renderers_.try_emplace(std::string(path));
  if (inserted && assets) {
    if (auto bytes = assets->load(path)) {
      auto renderer = std::make_unique<QSvgRenderer>(QByteArray(
          reinterpret_cast<const char*>(bytes->data()), static_cast<qsizetype>(bytes->size())));
      if (renderer->isValid()) it->second = std::move(renderer);
    }
  }
  if (!it->second) return nullptr;
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    it->second->render(&p, QRectF(0, 0, size.width(), size.height()));
    // Keep the drawing's coverage, replace its colour.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(image.rect(), to_qcolor(color));
  }
  return &svgs_.emplace(std::move(key), std::move(image)).first->second;
}

const QImage& RenderStore::shadow(const ShadowKey& key, int& margin) {
  // The image grows by `margin` on each side so the blur has room past the rectangle. For example,
  // sigma_tenths 25 gives ceil(2.5 × 3) + 1 = 9.
  margin = static_cast<int>(std::ceil(static_cast<float>(key.sigma_tenths) / 10 * 3)) + 1;
  if (QImage* hit = find(shadows_, previous_shadows_, key)) return *hit;
  QImage image(key.width + 2 * margin, key.height + 2 * margin,
               QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QRectF rect(margin, margin, key.width, key.height);
    // Radii are kept in half pixels.
    auto r = [&key](int i) { return static_cast<float>(key.radii[i]) / 2; };
    // The shape is filled white first; the blur works on alpha alone, and the colour is applied
    // only after it.
    p.fillPath(rounded_rect_path(rect, {r(0), r(1), r(2), r(3)}), Qt::white);
  }
  blur_alpha(image, static_cast<float>(key.sigma_tenths) / 10);
  {
    QPainter p(&image);
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    // Tints the blurred alpha in the key's colour, as the SVG path does.
    p.fillRect(image.rect(), QColor::fromRgba(key.rgba));
  }
  return shadows_.emplace(key, std::move(image)).first->second;
}

const QImage& RenderStore::coverage(const CoverageKey& key) {
  if (QImage* hit = find(coverages_, previous_coverages_, key)) return *hit;
  // The mask is sized to hold the shape after the sub-pixel phase. For phase_x 0.25, width 10 and
  // scale 2, it is ceil(20.25) = 21 pixels wide.
  QImage mask(static_cast<int>(std::ceil(key.phase_x + key.width * key.scale)),
              static_cast<int>(std::ceil(key.phase_y + key.height * key.scale)),
              QImage::Format_Alpha8);
  mask.fill(0);
  {
    QPainter p(&mask);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.translate(key.phase_x, key.phase_y);
    p.scale(key.scale, key.scale);
    const QRectF rect(0, 0, key.width, key.height);
    const Corners<float> radii{key.radii[0], key.radii[1], key.radii[2], key.radii[3]};
    QPainterPath shape = rounded_rect_path(rect, radii);
    const float* b = key.border;
    if (b[0] > 0 || b[1] > 0 || b[2] > 0 || b[3] > 0) {
      // Border widths are in top, right, bottom, left order, while `adjusted` takes left, top,
      // right, bottom; hence the indices 3, 0, 1, 2.
      const QRectF inner = rect.adjusted(b[3], b[0], -b[1], -b[2]);
      if (inner.width() > 0 && inner.height() > 0) {
        shape.addPath(rounded_rect_path(inner, inner_radii(radii, {b[0], b[1], b[2], b[3]})));
        // With odd-even filling, the inner path becomes a hole, which leaves only the ring. A
        // border that leaves no inner area fills the whole shape.
        shape.setFillRule(Qt::OddEvenFill);
      }
    }
    in_bands(p, mask.rect(), [&] { p.fillPath(shape, Qt::white); });
  }
  return coverages_.emplace(key, std::move(mask)).first->second;
}

const QImage& RenderStore::rounded(const RenderImage& image, const RoundedKey& key) {
  if (QImage* hit = find(rounded_, previous_rounded_, key)) return *hit;
  // The scaled picture comes through `scaled`, so it is cached (and marked as used) in its own
  // right.
  const QImage& picture = scaled(image, {key.scaled_width, key.scaled_height});
  // Unlike `coverage`, the key is already in device pixels, so no scale is applied to the box
  // size.
  QImage box(static_cast<int>(std::ceil(key.phase_x + key.width)),
             static_cast<int>(std::ceil(key.phase_y + key.height)),
             QImage::Format_ARGB32_Premultiplied);
  box.fill(Qt::transparent);
  {
    QPainter p(&box);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setPen(Qt::NoPen);
    const PictureFill fill = picture_fill(
        QRectF(key.phase_x, key.phase_y, key.width, key.height),
        {key.radii[0], key.radii[1], key.radii[2], key.radii[3]}, picture,
        {key.phase_x + key.offset_x, key.phase_y + key.offset_y}, {key.stretch_x, key.stretch_y});
    in_bands(p, box.rect(), [&] { p.fillPath(fill.shape, fill.brush); });
  }
  return rounded_.emplace(key, std::move(box)).first->second;
}

void RenderStore::release_image(std::uint64_t id) {
  for (auto* map : {&images_, &previous_images_}) {
    // The id comes first in the tuple, so one image's copies lie next to each other. Erasing
    // starts at the first key not below {id, 0, 0} and stops at the first other id.
    auto it = map->lower_bound({id, 0, 0});
    while (it != map->end() && std::get<0>(it->first) == id) it = map->erase(it);
  }
  for (auto* map : {&rounded_, &previous_rounded_})
    std::erase_if(*map, [id](const auto& entry) { return entry.first.image == id; });
}

namespace {

template <typename Map>
std::int64_t bytes_of(const Map& map) {
  std::int64_t bytes = 0;
  for (const auto& entry : map) bytes += entry.second.sizeInBytes();
  return bytes;
}

// Keeps `previous` along with `current` for the next frame, or lets it go.
template <typename Map>
void rotate(Map& current, Map& previous, bool keep_previous) {
  // `merge` moves the entries whose keys are not yet in `current`. Clearing after the move leaves
  // `current` empty whatever state the move left it in.
  if (keep_previous) current.merge(previous);
  previous = std::move(current);
  current.clear();
}

}  // namespace

void RenderStore::end_frame() {
  const std::int64_t bytes =
      bytes_of(images_) + bytes_of(previous_images_) + bytes_of(svgs_) + bytes_of(previous_svgs_) +
      bytes_of(shadows_) + bytes_of(previous_shadows_) + bytes_of(coverages_) +
      bytes_of(previous_coverages_) + bytes_of(rounded_) + bytes_of(previous_rounded_);
  // The budget covers both generations together. At or below 8 << 20 bytes, nothing is lost; above
  // it, entries that this frame did not use are dropped, and this frame's entries become the
  // previous generation.
  const bool keep = bytes <= BYTE_BUDGET;
  rotate(images_, previous_images_, keep);
  rotate(svgs_, previous_svgs_, keep);
  rotate(shadows_, previous_shadows_, keep);
  rotate(coverages_, previous_coverages_, keep);
  rotate(rounded_, previous_rounded_, keep);
}

std::size_t RenderStore::entry_count() const {
  return images_.size() + previous_images_.size() + svgs_.size() + previous_svgs_.size() +
         shadows_.size() + previous_shadows_.size() + coverages_.size() +
         previous_coverages_.size() + rounded_.size() + previous_rounded_.size();
}

}  // namespace halcyra::gui
