#pragma once
// What the renderer keeps between frames: scaled copies of images, rounded pictures, tinted
// SVG icons, blurred shadow masks and the coverage of large rounded boxes. While they take at most
// BYTE_BUDGET, all are kept, so that a view shown again draws without rendering them anew; beyond
// it, entries that neither this frame nor the last one used are dropped. An image's copies go at
// once when the image cache releases it.

#include <QImage>
#include <QSvgRenderer>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>

#include "gui/elements/asset_source.h"
#include "gui/elements/color.h"

namespace halcyra::gui {

// A decoded picture in premultiplied 32-bit BGRA (QImage::Format_ARGB32_Premultiplied on
// little-endian machines), with an id that the renderer's copies are kept under.
class RenderImage : public std::enable_shared_from_this<RenderImage> {
 public:
  // Converts to the premultiplied format when needed.
  static std::shared_ptr<const RenderImage> from_qimage(QImage image);
  // `bytes` holds width × height pixels of straight (not premultiplied) B, G, R, A.
  static std::shared_ptr<const RenderImage> from_bgra(int width, int height,
                                                      std::span<const std::uint8_t> bytes);
  std::uint64_t id() const { return id_; }
  const QImage& image() const { return image_; }
  int width() const { return image_.width(); }
  int height() const { return image_.height(); }

 private:
  RenderImage(std::uint64_t id, QImage image) : id_(id), image_(std::move(image)) {}
  std::uint64_t id_;
  QImage image_;
};

class RenderStore {
 public:
  // `image` smoothly scaled to `size` device pixels.
  const QImage& scaled(const RenderImage& image, QSize size);
  // The SVG at `path` rendered at `size` device pixels in `color` (its own alpha kept);
  // null when the asset is missing or does not parse.
  const QImage* svg(const AssetSource* assets, std::string_view path, QSize size, Hsla color);
  // A rounded rectangle of `size` device pixels with `radii`, blurred with a Gaussian of
  // `sigma`, in `color`; the rectangle starts `margin` pixels into the image.
  struct ShadowKey {
    int width, height;
    int radii[4];
    int sigma_tenths;
    std::uint32_t rgba;
    auto operator<=>(const ShadowKey&) const = default;
  };
  const QImage& shadow(const ShadowKey& key, int& margin);
  // The coverage (Format_Alpha8) of a rounded rectangle `width` × `height` points with
  // `radii` drawn at `scale` device pixels a point, its top left corner `phase` device pixels
  // into the mask's first pixel: its inside, or with `border` its ring of those widths (top,
  // right, bottom, left). Rasterised as Qt does it in place, so the pixels are the same.
  struct CoverageKey {
    float scale;
    float phase_x, phase_y;
    float width, height;
    float radii[4];
    float border[4];  // all zero for the inside
    auto operator<=>(const CoverageKey&) const = default;
  };
  const QImage& coverage(const CoverageKey& key);
  // A rounded image box as drawn, to be put down 1:1: `image` scaled to `scaled_*` device
  // pixels (as `scaled` gives it) and stretched by `stretch_*`, its corner `offset` from the
  // box's, cut to the box (`width` × `height` with `radii`, its corner `phase` into the
  // first pixel). Sizes in device pixels.
  struct RoundedKey {
    std::uint64_t image;
    int scaled_width, scaled_height;
    float phase_x, phase_y;
    float width, height;
    float offset_x, offset_y;
    float stretch_x, stretch_y;
    float radii[4];
    auto operator<=>(const RoundedKey&) const = default;
  };
  const QImage& rounded(const RenderImage& image, const RoundedKey& key);

  // Drops every copy of the image with this id.
  void release_image(std::uint64_t id);
  void end_frame();
  std::size_t entry_count() const;
  static constexpr std::int64_t BYTE_BUDGET = 8 << 20;

 private:
  template <typename Map>
  static typename Map::mapped_type* find(Map& current, Map& previous,
                                         const typename Map::key_type& key);

  using ImageKey = std::tuple<std::uint64_t, int, int>;
  using SvgKey = std::tuple<std::string, int, int, std::uint32_t>;
  std::map<ImageKey, QImage> images_, previous_images_;
  std::map<SvgKey, QImage> svgs_, previous_svgs_;
  std::map<ShadowKey, QImage> shadows_, previous_shadows_;
  std::map<CoverageKey, QImage> coverages_, previous_coverages_;
  std::map<RoundedKey, QImage> rounded_, previous_rounded_;
  std::unordered_map<std::string, std::unique_ptr<QSvgRenderer>> renderers_;
};

}  // namespace halcyra::gui
