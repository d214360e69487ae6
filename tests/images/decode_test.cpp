/*
 * Tests of images::decode, which turns encoded bytes into an RGBA picture or an error.
 * Parameterised suites cover the accepted formats, the per-side size limit and the JPEG scan
 * limits, and single tests cover GIF, straight alpha, refusals, stop tokens, CMYK and truncated
 * JPEGs. The helper failure flattens a result to one string so that refusals can be matched by
 * substring, and cmyk_jpeg builds its input directly with libjpeg.
 */
#include "images/decode.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

// clang-format off
#include <cstdio>  // jpeglib.h needs FILE and size_t declared before it
#include <jpeglib.h>
// clang-format on

#include <array>
#include <chrono>
#include <cstdlib>
#include <stop_token>
#include <string>
#include <thread>

#include "images/jpeg.h"
#include "support/picture_bytes.h"

namespace halcyra::images {
namespace {

using test_support::encode;
using test_support::filled;
using ::testing::HasSubstr;

// Collapses a result to "decoded" on success or the full error text, so tests can match refusals
// by substring.
std::string failure(std::span<const std::byte> bytes) {
  auto decoded = decode(bytes);
  return decoded ? "decoded" : decoded.error().full();
}

std::vector<std::byte> bytes_of(std::string_view text) {
  // The text's characters are reinterpreted as bytes and copied into a new vector.
  auto* first = reinterpret_cast<const std::byte*>(text.data());
  return {first, first + text.size()};
}

struct FormatCase {
  const char* format;
  int tolerance;  // lossy encoders shift colours a little
};

class Formats : public ::testing::TestWithParam<FormatCase> {};

TEST_P(Formats, DecodeToRgbaByContent) {
  // A 40 × 30 single-colour picture; the centre pixel (20, 15) is sampled, and at() yields four
  // bytes in R, G, B, A order.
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

// Each instance is named after its format string. Lossless formats must match exactly, while lossy
// ones may drift by up to 6.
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
  // The palette colour comes back fully opaque, alpha 255.
  EXPECT_EQ((std::vector<std::uint8_t>{px[0], px[1], px[2], px[3]}),
            (std::vector<std::uint8_t>{255, 0, 0, 255}));
}

TEST(Decode, KeepsStraightAlpha) {
  // An alpha of 40 must leave the colour channels untouched. Premultiplied output would scale 10,
  // 20, 30 down by 40/255 to about 2, 3, 5.
  auto decoded = decode(encode(filled(8, 8, QColor(10, 20, 30, 40)), "PNG"));
  ASSERT_TRUE(decoded);
  const std::uint8_t* px = decoded->at(3, 3);
  EXPECT_EQ((std::vector<std::uint8_t>{px[0], px[1], px[2], px[3]}),
            (std::vector<std::uint8_t>{10, 20, 30, 40}));
}

TEST(Decode, RefusesWhatIsNotAnAcceptedPicture) {
  // A recognised but refused format names itself, unrecognised content and empty input get a
  // different message, and a PNG cut in half is recognised but fails while decoding.
  EXPECT_THAT(failure(encode(filled(8, 8, Qt::red), "TIFF")),
              HasSubstr("unsupported image format tiff"));
  EXPECT_THAT(failure(bytes_of("<html>not found</html>")), HasSubstr("unknown image format"));
  EXPECT_THAT(failure({}), HasSubstr("unknown image format"));
  auto png = encode(test_support::gradient(64, 64), "PNG");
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

struct ScanCase {
  const char* name;
  int side;
  int repeats;
  std::vector<std::uint8_t> marker;  // put after the start of the file, none when empty
  bool accepted;
};

class JpegScanLimits : public ::testing::TestWithParam<ScanCase> {};

// Each scan is a pass of the decoder over the whole picture: a few bytes each, they would
// otherwise keep a decode busy for minutes within every size limit. Markers of a bogus
// length, which the decoder steps over, change nothing.
TEST_P(JpegScanLimits, ScansPastTheLimitEndTheDecode) {
  const auto& [name, side, repeats, marker, accepted] = GetParam();
  auto jpeg = test_support::many_scan_jpeg(test_support::gradient(side, side), repeats);
  // When a marker is given, it is spliced in after the start of the file.
  if (!marker.empty()) jpeg = test_support::with_marker_after_start(std::move(jpeg), marker);
  const std::string result = failure(jpeg);
  if (accepted)
    EXPECT_EQ(result, "decoded");
  else
    EXPECT_THAT(result, HasSubstr("exceeds the decoding limit"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JpegScanLimits,
    ::testing::Values(ScanCase{"Large", 1024, 0, {}, true}, ScanCase{"Small", 256, 900, {}, true},
                      ScanCase{"TooMany", 64, 1100, {}, false},
                      ScanCase{"TooManyForTheSize", 2048, 200, {}, false},
                      ScanCase{"EmptyComment", 64, 1100, {0xFF, 0xFE, 0x00, 0x00}, false},
                      ScanCase{"ShortApp3", 64, 1100, {0xFF, 0xE3, 0x00, 0x01}, false},
                      ScanCase{"EmptyApp0", 64, 1100, {0xFF, 0xE0, 0x00, 0x00}, false},
                      ScanCase{"CommentBeforeAFewScans", 256, 900, {0xFF, 0xFE, 0x00, 0x00}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Decode, AStoppedDecodeFailsAsStopped) {
  std::stop_source stop;
  // A stop requested before the call must yield an error of kind Stopped rather than any decode
  // error.
  stop.request_stop();
  auto decoded = decode(encode(test_support::gradient(300, 200), "JPEG"), stop.get_token());
  ASSERT_FALSE(decoded);
  EXPECT_EQ(decoded.error().kind(), Error::Kind::Stopped);
}

// A full decode of a picture of many scans against one stopped a tenth of the way in.
TEST(Decode, AStopEndsAJpegDecodeMidway) {
  using Clock = std::chrono::steady_clock;
  // The full decode is timed first, so the stop delay scales with the machine's speed.
  const auto jpeg = test_support::many_scan_jpeg(test_support::gradient(1024, 1024), 60);
  auto start = Clock::now();
  ASSERT_TRUE(decode(jpeg));
  const auto whole = Clock::now() - start;

  std::stop_source stop;
  std::jthread stopper([&] {
    std::this_thread::sleep_for(whole / 10);
    stop.request_stop();
  });
  start = Clock::now();
  auto decoded = decode(jpeg, stop.get_token());
  const auto took = Clock::now() - start;
  ASSERT_FALSE(decoded);
  EXPECT_EQ(decoded.error().kind(), Error::Kind::Stopped);
  // Finishing in under half the full time shows the token is honoured during the decode, not only
  // before it starts.
  EXPECT_LT(took, whole / 2);
}

// One colour as a CMYK JPEG with Adobe's inverted inks, the way such files are written.
std::vector<std::byte> cmyk_jpeg(int width, int height, std::array<std::uint8_t, 4> inks) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // jpeg_mem_dest allocates the output buffer and sets out and size. The bytes are copied out and
  // the buffer freed with std::free after compression ends.
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = JDIMENSION(width);
  info.image_height = JDIMENSION(height);
  info.input_components = 4;
  info.in_color_space = JCS_CMYK;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 95, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<std::uint8_t> row;
  for (int x = 0; x < width; ++x)
    for (std::uint8_t ink : inks) row.push_back(std::uint8_t(255 - ink));
  while (info.next_scanline < info.image_height) {
    JSAMPROW rows[] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::vector<std::byte> bytes(reinterpret_cast<std::byte*>(out),
                               reinterpret_cast<std::byte*>(out) + size);
  std::free(out);
  return bytes;
}

TEST(Decode, ReadsCmykJpeg) {
  // No cyan, full magenta and yellow, a quarter black: a darker red.
  auto decoded = decode(cmyk_jpeg(16, 8, {0, 255, 255, 64}));
  ASSERT_TRUE(decoded) << decoded.error().full();
  ASSERT_EQ(decoded->width(), 16);
  const std::uint8_t* px = decoded->at(8, 4);
  EXPECT_NEAR(px[0], 191, 4);
  EXPECT_NEAR(px[1], 0, 4);
  EXPECT_NEAR(px[2], 0, 4);
  EXPECT_EQ(px[3], 255);
}

TEST(Decode, AJpegCutShortDecodesWhatItHas) {
  auto jpeg = encode(test_support::gradient(256, 256), "JPEG");
  // Half a JPEG still decodes to a full 256-wide picture from the data present, but a start marker
  // followed by junk fails with a JPEG-specific message.
  jpeg.resize(jpeg.size() / 2);
  auto decoded = decode(jpeg);
  ASSERT_TRUE(decoded) << decoded.error().full();
  EXPECT_EQ(decoded->width(), 256);
  EXPECT_THAT(failure(bytes_of("\xFF\xD8 not a picture")), HasSubstr("decoding jpeg failed"));
}

}  // namespace
}  // namespace halcyra::images
