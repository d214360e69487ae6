#pragma once
// Straight (not premultiplied) 8-bit RGBA pictures and the few operations the image cache
// applies to them: flattening onto white, triangle-filter resampling and Gaussian blur.

#include <QImage>
#include <cstddef>
#include <cstdint>

namespace halcyra::images {

// A picture in QImage::Format_RGBA8888: bytes red, green, blue, alpha, rows of width × 4.
class Pixels {
 public:
  Pixels() = default;
  // All pixels zero.
  Pixels(int width, int height);
  // Takes `rgba`, which must be in QImage::Format_RGBA8888.
  explicit Pixels(QImage rgba);

  int width() const { return image_.width(); }
  int height() const { return image_.height(); }
  std::uint8_t* at(int x, int y) { return image_.scanLine(y) + std::size_t(x) * 4; }
  const std::uint8_t* at(int x, int y) const {
    return image_.constScanLine(y) + std::size_t(x) * 4;
  }

  // The same picture as QImage::Format_ARGB32 (bytes blue, green, red, alpha), its red and
  // blue bytes swapped in place.
  QImage into_bgra() &&;

 private:
  QImage image_;
};

struct Size {
  int width = 0;
  int height = 0;
  bool operator==(const Size&) const = default;
};

// The longer side of a cached picture.
inline constexpr int MAX_SIDE = 480;
// The glow is blurred at GLOW_BLUR_SIDE and then grown by one repeated pixel on each edge.
inline constexpr int GLOW_BLUR_SIDE = 24;
inline constexpr int GLOW_SIDE = GLOW_BLUR_SIDE + 2;

// Puts every pixel onto opaque white: c' = (c × a + (255 − a) × 255) / 255, alpha 255.
void flatten_onto_white(Pixels& pixels);

// The size that fits the longer side into MAX_SIDE, keeping the proportions, each side at
// least 1; a picture that already fits keeps its size.
Size shrunk_size(Size size);

// `source` resampled to `width` × `height` with a triangle filter that widens with the
// reduction, so shrinking averages every source pixel. Each side must be at least 1.
Pixels resize_triangle(const Pixels& source, int width, int height);

// A separable Gaussian blur with a normalised kernel of 2 × radius + 1 taps, in floating
// point; pixels beyond the border repeat the edge.
Pixels gaussian_blur(const Pixels& source, float sigma, int radius);

// The glow of a picture: resized to GLOW_BLUR_SIDE squared, blurred (sigma 2.5, radius 7),
// then extended to GLOW_SIDE squared by repeating its edge pixels.
Pixels make_glow(const Pixels& picture);

}  // namespace halcyra::images
