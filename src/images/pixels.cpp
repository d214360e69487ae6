#include "images/pixels.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>

namespace halcyra::images {

namespace {

constexpr float GLOW_SIGMA = 2.5f;
constexpr int GLOW_RADIUS = 7;

// Rounds half away from zero; the sums are never negative beyond float error.
std::uint8_t to_byte(float value) {
  return static_cast<std::uint8_t>(std::clamp(value, 0.0f, 255.0f) + 0.5f);
}

// The source taps of one output sample: `count` weights from source index `first`.
struct Taps {
  int first = 0;
  std::vector<float> weights;  // normalised
};

// For each of `out` samples over `in` source samples: the triangle filter centred on the
// sample, widened by the reduction factor so that no source sample is skipped.
std::vector<Taps> triangle_taps(int in, int out) {
  const double ratio = double(in) / out;
  const double scale = std::max(ratio, 1.0);
  std::vector<Taps> taps(out);
  for (int o = 0; o < out; ++o) {
    const double center = (o + 0.5) * ratio;
    const int first = std::max(0, int(std::floor(center - scale)));
    const int last = std::min(in - 1, int(std::ceil(center + scale)));
    Taps& t = taps[o];
    double total = 0;
    for (int i = first; i <= last; ++i) {
      const double w = 1.0 - std::abs(i + 0.5 - center) / scale;
      if (w <= 0) continue;  // only at the ends: the taps stay contiguous
      if (t.weights.empty()) t.first = i;
      t.weights.push_back(float(w));
      total += w;
    }
    for (float& w : t.weights) w = float(w / total);
  }
  return taps;
}

// Gaussian taps at every output sample, with the source index clamped to the edges.
std::vector<Taps> gaussian_taps(int size, float sigma, int radius) {
  std::vector<float> kernel(2 * radius + 1);
  float total = 0;
  for (int k = -radius; k <= radius; ++k) {
    kernel[k + radius] = std::exp(-float(k * k) / (2 * sigma * sigma));
    total += kernel[k + radius];
  }
  for (float& w : kernel) w /= total;

  // Folding the clamped taps onto the edge samples keeps each output's taps contiguous.
  std::vector<Taps> taps(size);
  for (int o = 0; o < size; ++o) {
    Taps& t = taps[o];
    t.first = std::max(0, o - radius);
    const int last = std::min(size - 1, o + radius);
    t.weights.assign(last - t.first + 1, 0.0f);
    for (int k = -radius; k <= radius; ++k) {
      const int i = std::clamp(o + k, 0, size - 1);
      t.weights[i - t.first] += kernel[k + radius];
    }
  }
  return taps;
}

// sums[i] += row[i] × weight for i below n; free of aliasing, so that it vectorises.
void accumulate(float* __restrict sums, const std::uint8_t* __restrict row, std::size_t n,
                float weight) {
  for (std::size_t i = 0; i < n; ++i) sums[i] += float(row[i]) * weight;
}

// Filters `source` down its columns with `down` and then along its rows with `across`,
// one output row at a time, so only one row of sums is ever held in floating point.
Pixels separable(const Pixels& source, const std::vector<Taps>& across,
                 const std::vector<Taps>& down) {
  const int width = int(across.size()), height = int(down.size());
  Pixels out(width, height);
  const std::size_t stride = std::size_t(source.width()) * 4;
  std::vector<float> sums(stride);
  for (int y = 0; y < height; ++y) {
    std::fill(sums.begin(), sums.end(), 0.0f);
    const Taps& rows = down[y];
    for (std::size_t k = 0; k < rows.weights.size(); ++k)
      accumulate(sums.data(), source.at(0, rows.first + int(k)), stride, rows.weights[k]);
    std::uint8_t* dst = out.at(0, y);
    for (int x = 0; x < width; ++x) {
      const Taps& columns = across[x];
      float acc[4] = {0, 0, 0, 0};
      const float* sum = &sums[std::size_t(columns.first) * 4];
      for (float w : columns.weights) {
        for (int c = 0; c < 4; ++c) acc[c] += sum[c] * w;
        sum += 4;
      }
      for (int c = 0; c < 4; ++c) *dst++ = to_byte(acc[c]);
    }
  }
  return out;
}

}  // namespace

// QImage::Format_ARGB32 holds 32-bit words 0xAARRGGBB, which are B, G, R, A in memory only
// on a little-endian machine.
static_assert(std::endian::native == std::endian::little);

Pixels::Pixels(int width, int height) : image_(width, height, QImage::Format_RGBA8888) {
  image_.fill(0);
}

Pixels::Pixels(QImage rgba) : image_(std::move(rgba)) {}

QImage Pixels::into_bgra() && {
  const int w = width(), h = height();
  for (int y = 0; y < h; ++y) {
    std::uint8_t* px = at(0, y);
    for (int x = 0; x < w; ++x, px += 4) std::swap(px[0], px[2]);
  }
  image_.reinterpretAsFormat(QImage::Format_ARGB32);
  return std::move(image_);
}

void flatten_onto_white(Pixels& pixels) {
  const int width = pixels.width(), height = pixels.height();
  for (int y = 0; y < height; ++y) {
    std::uint8_t* px = pixels.at(0, y);
    for (int x = 0; x < width; ++x, px += 4) {
      const unsigned a = px[3];
      for (int c = 0; c < 3; ++c) px[c] = std::uint8_t((px[c] * a + (255 - a) * 255) / 255);
      px[3] = 255;
    }
  }
}

Size shrunk_size(Size size) {
  const int longer = std::max(size.width, size.height);
  if (longer <= MAX_SIDE) return size;
  const float s = float(MAX_SIDE) / float(longer);
  auto side = [s](int n) { return std::max(1, int(std::round(float(n) * s))); };
  return {side(size.width), side(size.height)};
}

Pixels resize_triangle(const Pixels& source, int width, int height) {
  return separable(source, triangle_taps(source.width(), width),
                   triangle_taps(source.height(), height));
}

Pixels gaussian_blur(const Pixels& source, float sigma, int radius) {
  return separable(source, gaussian_taps(source.width(), sigma, radius),
                   gaussian_taps(source.height(), sigma, radius));
}

Pixels make_glow(const Pixels& picture) {
  const Pixels blurred = gaussian_blur(resize_triangle(picture, GLOW_BLUR_SIDE, GLOW_BLUR_SIDE),
                                       GLOW_SIGMA, GLOW_RADIUS);
  Pixels glow(GLOW_SIDE, GLOW_SIDE);
  for (int y = 0; y < GLOW_SIDE; ++y) {
    for (int x = 0; x < GLOW_SIDE; ++x) {
      const std::uint8_t* src = blurred.at(std::clamp(x - 1, 0, GLOW_BLUR_SIDE - 1),
                                           std::clamp(y - 1, 0, GLOW_BLUR_SIDE - 1));
      std::copy(src, src + 4, glow.at(x, y));
    }
  }
  return glow;
}

}  // namespace halcyra::images
