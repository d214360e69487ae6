#pragma once
// Pictures made for tests and encoded in memory; `text_of` (support/byte_helpers.h) makes
// them the body of an HTTP reply or a file.

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "support/byte_helpers.h"

namespace halcyra::test_support {

// `image` encoded as `format` ("PNG", "JPEG", "GIF", "WEBP", "BMP", "TIFF").
inline std::vector<std::byte> encode(const QImage& image, const char* format, int quality = -1) {
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format, quality);
  auto* first = reinterpret_cast<const std::byte*>(data.constData());
  return {first, first + data.size()};
}

// A picture whose every pixel differs from its neighbours, so resampling shows.
inline QImage gradient(int width, int height) {
  QImage image(width, height, QImage::Format_RGBA8888);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      image.setPixelColor(x, y, QColor((x * 255) / width, (y * 255) / height, (x + y) % 256));
  return image;
}

// A picture of one colour.
inline QImage filled(int width, int height, QColor color) {
  QImage image(width, height, QImage::Format_RGBA8888);
  image.fill(color);
  return image;
}

// `image` as a progressive JPEG whose last scan is repeated `repeats` more times before its
// end, each repeat a few dozen bytes that make the decoder pass over the picture again.
inline std::vector<std::byte> many_scan_jpeg(const QImage& image, int repeats) {
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "JPEG");
  writer.setProgressiveScanWrite(true);
  writer.write(image);
  const qsizetype end = data.size() - 2;  // the end-of-image marker
  const qsizetype last_scan = data.lastIndexOf(QByteArray("\xFF\xDA", 2));
  const QByteArray scan = data.mid(last_scan, end - last_scan);
  QByteArray out = data.left(end);
  for (int i = 0; i < repeats; ++i) out += scan;
  out += data.right(2);
  auto* first = reinterpret_cast<const std::byte*>(out.constData());
  return {first, first + out.size()};
}

// `jpeg` with `marker` (its code and length bytes, and any body) inserted after the
// start-of-image marker.
inline std::vector<std::byte> with_marker_after_start(std::vector<std::byte> jpeg,
                                                      std::span<const std::uint8_t> marker) {
  const auto bytes = std::as_bytes(marker);
  jpeg.insert(jpeg.begin() + 2, bytes.begin(), bytes.end());
  return jpeg;
}

}  // namespace halcyra::test_support
