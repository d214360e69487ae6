#include "images/decode.h"

#include <fmt/format.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <algorithm>
#include <array>
#include <string_view>

#include "images/jpeg.h"

namespace halcyra::images {

namespace {

// Qt's names of the formats it decodes for us; anything else its plugins know stays refused.
constexpr std::array<std::string_view, 4> ACCEPTED_FORMATS = {"png", "gif", "webp", "bmp"};

// The picture's bytes as the decoder reads them, failing every read once `stop` is
// requested. Unbuffered, so that the decoder asks again after each small piece.
class StoppableBuffer final : public QBuffer {
 public:
  StoppableBuffer(const QByteArray& data, std::stop_token stop) : stop_(std::move(stop)) {
    setData(data);
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
  }

 protected:
  qint64 readData(char* data, qint64 length) override {
    if (stop_.stop_requested()) return -1;
    return QBuffer::readData(data, length);
  }

 private:
  std::stop_token stop_;
};

Result<void> check_limits(QSize size, int bits_per_pixel) {
  return check_decode_limits(std::uint64_t(std::max(0, size.width())),
                             std::uint64_t(std::max(0, size.height())), bits_per_pixel);
}

int bits_per_pixel(QImage::Format format) {
  return format == QImage::Format_Invalid ? 32 : int(QImage::toPixelFormat(format).bitsPerPixel());
}

}  // namespace

Result<void> check_decode_limits(std::uint64_t w, std::uint64_t h, int bits_per_pixel) {
  if (w > MAX_DECODE_SIDE || h > MAX_DECODE_SIDE)
    return fail(Error::other(fmt::format("image of {}x{} pixels exceeds the {}x{} limit", w, h,
                                         MAX_DECODE_SIDE, MAX_DECODE_SIDE)));
  const std::uint64_t bytes = w * h * std::uint64_t(std::max(bits_per_pixel, 32)) / 8;
  if (bytes > MAX_DECODE_BYTES)
    return fail(
        Error::other(fmt::format("image of {}x{} pixels needs {} bytes, over the limit of {}", w, h,
                                 bytes, MAX_DECODE_BYTES)));
  return {};
}

Result<Pixels> decode(std::span<const std::byte> bytes, std::stop_token stop) {
  // Qt's JPEG reader neither counts scans nor stops: libjpeg is driven directly.
  if (looks_like_jpeg(bytes)) return decode_jpeg(bytes, stop);
  const QByteArray data =
      QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
  StoppableBuffer buffer(data, stop);

  const QByteArray format = QImageReader::imageFormat(&buffer);
  if (format.isEmpty()) return fail(Error::other("unknown image format"));
  const std::string_view name(format.constData(), std::size_t(format.size()));
  if (std::find(ACCEPTED_FORMATS.begin(), ACCEPTED_FORMATS.end(), name) == ACCEPTED_FORMATS.end())
    return fail(Error::other(fmt::format("unsupported image format {}", name)));

  QImageReader reader(&buffer, format);
  reader.setAutoDetectImageFormat(false);
  // The plugins' own bound on what they allocate, whatever the header said.
  reader.setAllocationLimit(int(MAX_DECODE_BYTES / (1024 * 1024)));
  const QSize declared = reader.size();
  if (!declared.isValid()) return fail(Error::other("image size unknown before decoding"));
  if (auto ok = check_limits(declared, bits_per_pixel(reader.imageFormat())); !ok)
    return fail(std::move(ok.error()));

  QImage image = reader.read();
  if (stop.stop_requested()) return fail(Error::stopped("decoding stopped"));
  if (image.isNull())
    return fail(Error::other(
        fmt::format("decoding {} failed: {}", name, reader.errorString().toStdString())));
  if (auto ok = check_limits(image.size(), image.depth()); !ok) return fail(std::move(ok.error()));

  image.convertTo(QImage::Format_RGBA8888);
  return Pixels(std::move(image));
}

}  // namespace halcyra::images
