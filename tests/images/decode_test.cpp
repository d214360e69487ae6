#include "images/decode.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "images/jpeg_scans.h"
#include "images/picture_bytes.h"

namespace halcyra::images {
namespace {

using fixtures::encode;
using fixtures::filled;
using ::testing::HasSubstr;

std::string failure(std::span<const std::byte> bytes) {
  auto decoded = decode(bytes);
  return decoded ? "decoded" : decoded.error().full();
}

std::vector<std::byte> bytes_of(std::string_view text) {
  auto* first = reinterpret_cast<const std::byte*>(text.data());
  return {first, first + text.size()};
}

struct FormatCase {
  const char* format;
  int tolerance;  // lossy encoders shift colours a little
};

class Formats : public ::testing::TestWithParam<FormatCase> {};

TEST_P(Formats, DecodeToRgbaByContent) {
  auto decoded = decode(encode(filled(40, 30, QColor(200, 40, 90)), GetParam().format));
  ASSERT_TRUE(decoded) << decoded.error().full();
  EXPECT_EQ(decoded->width(), 40);
  EXPECT_EQ(decoded->height(), 30);
  const std::uint8_t* px = decoded->at(20, 15);
  EXPECT_NEAR(px[0], 200, GetParam().tolerance);
  EXPECT_NEAR(px[1], 40, GetParam().tolerance);
  EXPECT_NEAR(px[2], 90, GetParam().tolerance);
  EXPECT_EQ(px[3], 255);
}

INSTANTIATE_TEST_SUITE_P(Cases, Formats,
                         ::testing::Values(FormatCase{"PNG", 0}, FormatCase{"BMP", 0},
                                           FormatCase{"JPEG", 6}, FormatCase{"WEBP", 6}),
                         [](const auto& info) { return std::string(info.param.format); });

TEST(Decode, ReadsGif) {
  // 1 × 1, a two-colour palette of red and blue, the pixel red.
  const std::string gif(
      "GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\x00\x00\x00\x00\xff"
      "\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3b",
      35);
  auto decoded = decode(bytes_of(gif));
  ASSERT_TRUE(decoded) << decoded.error().full();
  ASSERT_EQ(decoded->width(), 1);
  const std::uint8_t* px = decoded->at(0, 0);
  EXPECT_EQ((std::vector<std::uint8_t>{px[0], px[1], px[2], px[3]}),
            (std::vector<std::uint8_t>{255, 0, 0, 255}));
}

TEST(Decode, KeepsStraightAlpha) {
  auto decoded = decode(encode(filled(8, 8, QColor(10, 20, 30, 40)), "PNG"));
  ASSERT_TRUE(decoded);
  const std::uint8_t* px = decoded->at(3, 3);
  EXPECT_EQ((std::vector<std::uint8_t>{px[0], px[1], px[2], px[3]}),
            (std::vector<std::uint8_t>{10, 20, 30, 40}));
}

TEST(Decode, RefusesWhatIsNotAnAcceptedPicture) {
  EXPECT_THAT(failure(encode(filled(8, 8, Qt::red), "TIFF")),
              HasSubstr("unsupported image format tiff"));
  EXPECT_THAT(failure(bytes_of("<html>not found</html>")), HasSubstr("unknown image format"));
  EXPECT_THAT(failure({}), HasSubstr("unknown image format"));
  auto png = encode(fixtures::gradient(64, 64), "PNG");
  png.resize(png.size() / 2);
  EXPECT_THAT(failure(png), HasSubstr("decoding png failed"));
}

struct LimitCase {
  int width, height;
  bool accepted;
};

class Limits : public ::testing::TestWithParam<LimitCase> {};

TEST_P(Limits, SidesOverTheLimitAreRefused) {
  const auto [width, height, accepted] = GetParam();
  const std::string result = failure(encode(filled(width, height, Qt::white), "PNG"));
  if (accepted)
    EXPECT_EQ(result, "decoded");
  else
    EXPECT_THAT(result, HasSubstr("exceeds the 4096x4096 limit"));
}

INSTANTIATE_TEST_SUITE_P(Cases, Limits,
                         ::testing::Values(LimitCase{5000, 100, false}, LimitCase{100, 4097, false},
                                           LimitCase{4096, 1, true}, LimitCase{1, 4096, true}));

TEST(JpegScans, AreCountedFromTheMarkers) {
  const QImage picture = fixtures::gradient(64, 48);
  const std::size_t progressive = count_jpeg_scans(fixtures::many_scan_jpeg(picture, 0));
  EXPECT_EQ(count_jpeg_scans(encode(picture, "JPEG")), 1u);
  EXPECT_GT(progressive, 1u);
  EXPECT_EQ(count_jpeg_scans(fixtures::many_scan_jpeg(picture, 25)), progressive + 25);
  EXPECT_EQ(count_jpeg_scans(encode(picture, "PNG")), 0u);
  auto cut = encode(fixtures::gradient(256, 256), "JPEG");
  cut.resize(cut.size() / 2);
  EXPECT_EQ(count_jpeg_scans(cut), 1u);
}

struct ScanCase {
  int side;
  int repeats;
  bool accepted;
};

class JpegScanLimits : public ::testing::TestWithParam<ScanCase> {};

// Each scan is a pass of the decoder over the whole picture: a few bytes each, they would
// otherwise keep a decode busy for minutes within every size limit.
TEST_P(JpegScanLimits, ManyScansAreRefusedBeforeDecoding) {
  const auto [side, repeats, accepted] = GetParam();
  const std::string result =
      failure(fixtures::many_scan_jpeg(fixtures::gradient(side, side), repeats));
  if (accepted)
    EXPECT_EQ(result, "decoded");
  else
    EXPECT_THAT(result, HasSubstr("exceeds the decoding limit"));
}

INSTANTIATE_TEST_SUITE_P(Cases, JpegScanLimits,
                         ::testing::Values(ScanCase{1024, 0, true}, ScanCase{256, 900, true},
                                           ScanCase{64, 1100, false}, ScanCase{2048, 200, false}));

TEST(Decode, AStoppedDecodeFailsAsStopped) {
  std::stop_source stop;
  stop.request_stop();
  auto decoded = decode(encode(fixtures::gradient(300, 200), "JPEG"), stop.get_token());
  ASSERT_FALSE(decoded);
  EXPECT_EQ(decoded.error().kind(), Error::Kind::Stopped);
}

}  // namespace
}  // namespace halcyra::images
