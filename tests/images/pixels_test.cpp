/*
 * Tests the pixel routines in images/pixels.h on Pixels buffers whose pixels are reached through
 * at(x, y) as four channel bytes, with alpha last. Covered: how shrunk_size fits a size into 480;
 * the sizes resize_triangle gives and how it averages; gaussian_blur's reach and edge handling;
 * make_glow's fixed 26×26 output with a repeated border; and the arithmetic of flatten_onto_white.
 * The helpers constant and pixel write and read one RGBA colour.
 */
#include "images/pixels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <numeric>

namespace halcyra::images {
namespace {

// Copies the same four channel bytes into every pixel.
Pixels constant(int width, int height, std::array<std::uint8_t, 4> rgba) {
  Pixels p(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) std::copy(rgba.begin(), rgba.end(), p.at(x, y));
  return p;
}

std::array<std::uint8_t, 4> pixel(const Pixels& p, int x, int y) {
  const std::uint8_t* px = p.at(x, y);
  return {px[0], px[1], px[2], px[3]};
}

struct ShrinkCase {
  Size in, out;
};

class ShrunkSize : public testing::TestWithParam<ShrinkCase> {};

// The longer side is scaled to 480 and the other side by the same factor; for example, 1000×500
// scales by 0.48 to 480×240.
TEST_P(ShrunkSize, FitsTheLongerSideIntoTheLimit) {
  EXPECT_EQ(shrunk_size(GetParam().in), GetParam().out);
}

// Sizes already within 480 stay as they are, 481×1 becomes 480×1, and the shorter side never drops
// below one pixel.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShrunkSize,
    testing::Values(ShrinkCase{{1000, 500}, {480, 240}}, ShrinkCase{{500, 1000}, {240, 480}},
                    ShrinkCase{{300, 200}, {300, 200}}, ShrinkCase{{480, 480}, {480, 480}},
                    ShrinkCase{{481, 1}, {480, 1}}, ShrinkCase{{480, 1}, {480, 1}},
                    // 2 × 0.117 rounds to 0: still one pixel high
                    ShrinkCase{{4096, 2}, {480, 1}},
                    // 5 × 0.5 = 2.5 rounds away from zero
                    ShrinkCase{{960, 5}, {480, 3}}, ShrinkCase{{1, 1}, {1, 1}}));

TEST(ResizeTriangle, GivesTheAskedSize) {
  const Pixels source = constant(37, 11, {1, 2, 3, 4});
  // The list includes growing (3×100 from 37×11, 1×480) and an unchanged size.
  for (Size size : {Size{480, 1}, Size{1, 480}, Size{24, 24}, Size{37, 11}, Size{3, 100}}) {
    const Pixels out = resize_triangle(source, size.width, size.height);
    EXPECT_EQ(out.width(), size.width);
    EXPECT_EQ(out.height(), size.height);
  }
}

TEST(ResizeTriangle, ShrinkingAveragesEverySourcePixel) {
  // One-pixel checks: a filter that does not widen with the reduction would pick single
  // black or white pixels instead of grey.
  Pixels checks(100, 100);
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) {
      // Neighbouring pixels alternate between black and white; a pixel is white when x + y is odd.
      const std::uint8_t v = (x + y) % 2 ? 255 : 0;
      std::uint8_t* px = checks.at(x, y);
      px[0] = px[1] = px[2] = v;
      px[3] = 255;
    }
  const Pixels out = resize_triangle(checks, 10, 10);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) {
      // 127.5 is the mean of 0 and 255; a tolerance of 4 allows for rounding and edge weights.
      EXPECT_NEAR(out.at(x, y)[0], 127.5, 4) << x << "," << y;
      EXPECT_EQ(out.at(x, y)[3], 255);
    }
}

TEST(ResizeTriangle, KeepsAHorizontalRampInOrder) {
  Pixels ramp(200, 1);
  for (int x = 0; x < 200; ++x) ramp.at(x, 0)[0] = std::uint8_t(x);
  // A 10:1 reduction of a red channel that rises by one per pixel.
  const Pixels out = resize_triangle(ramp, 20, 1);
  for (int x = 1; x < 20; ++x) EXPECT_GT(out.at(x, 0)[0], out.at(x - 1, 0)[0]);
  // The first output covers source pixels 0..9 and their neighbours.
  EXPECT_NEAR(out.at(0, 0)[0], 5, 2);
}

TEST(Pipeline, ConstantPictureStaysConstant) {
  const std::array<std::uint8_t, 4> colour = {10, 200, 77, 128};
  const Pixels source = constant(333, 97, colour);
  // A normalised filter that repeats its edge must reproduce a constant colour exactly, alpha 128
  // included, whether it shrinks, grows, blurs or builds a glow.
  const Pixels pictures[] = {resize_triangle(source, 480, 140), resize_triangle(source, 7, 3),
                             resize_triangle(source, 1, 1), gaussian_blur(source, 2.5f, 7),
                             make_glow(source)};
  for (const Pixels& p : pictures)
    for (int y = 0; y < p.height(); ++y)
      for (int x = 0; x < p.width(); ++x) ASSERT_EQ(pixel(p, x, y), colour) << x << "," << y;
}

TEST(GaussianBlur, SpreadsAPointOverFifteenTaps) {
  Pixels line(41, 1);
  line.at(20, 0)[0] = 255;
  // A sigma of 2.5 with a radius of 7 gives 15 taps. The result must be symmetric about pixel 20
  // and rise towards it.
  const Pixels out = gaussian_blur(line, 2.5f, 7);
  int total = 0;
  for (int x = 0; x < 41; ++x) {
    total += out.at(x, 0)[0];
    EXPECT_EQ(out.at(x, 0)[0], out.at(40 - x, 0)[0]) << x;
    if (x > 0 && x <= 20) {
      EXPECT_GE(out.at(x, 0)[0], out.at(x - 1, 0)[0]) << x;
    }
  }
  EXPECT_LT(out.at(20, 0)[0], 255);
  EXPECT_GT(out.at(27, 0)[0], 0);  // radius 7 reaches here
  EXPECT_EQ(out.at(28, 0)[0], 0);  // and no further
  EXPECT_NEAR(total, 255, 8);      // a normalised kernel keeps the total
}

TEST(GaussianBlur, RepeatsTheEdgeBeyondTheBorder) {
  // White on the left half: near the left border, the missing pixels count as white.
  Pixels half(24, 1);
  for (int x = 0; x < 12; ++x) half.at(x, 0)[0] = 255;
  const Pixels out = gaussian_blur(half, 2.5f, 7);
  // At x = 0, every tap inside radius 7 either lands in the white half or is clamped to pixel 0,
  // so the result is exactly 255; the same holds for 0 at x = 23.
  EXPECT_EQ(out.at(0, 0)[0], 255);
  EXPECT_EQ(out.at(23, 0)[0], 0);
}

TEST(Glow, IsAlways26By26WithARepeatedEdge) {
  for (Size size : {Size{480, 240}, Size{1, 480}, Size{24, 24}, Size{3, 3}, Size{1, 1}}) {
    // Each channel gets its own slope, so a border copied from the wrong place would show.
    Pixels source(size.width, size.height);
    for (int y = 0; y < size.height; ++y)
      for (int x = 0; x < size.width; ++x)
        for (int c = 0; c < 4; ++c) source.at(x, y)[c] = std::uint8_t(x * 7 + y * 3 + c * 50);
    const Pixels glow = make_glow(source);
    ASSERT_EQ(glow.width(), 26);
    ASSERT_EQ(glow.height(), 26);
    for (int i = 0; i < 26; ++i) {
      // The outer ring must equal the pixel next to it inside; the corners clamp both coordinates
      // and so copy the diagonal inner pixel.
      EXPECT_EQ(pixel(glow, i, 0), pixel(glow, std::clamp(i, 1, 24), 1));
      EXPECT_EQ(pixel(glow, i, 25), pixel(glow, std::clamp(i, 1, 24), 24));
      EXPECT_EQ(pixel(glow, 0, i), pixel(glow, 1, std::clamp(i, 1, 24)));
      EXPECT_EQ(pixel(glow, 25, i), pixel(glow, 24, std::clamp(i, 1, 24)));
    }
  }
}

struct FlattenCase {
  std::array<std::uint8_t, 4> in, out;
};

class Flatten : public testing::TestWithParam<FlattenCase> {};

// The cases fit out = (c·a + 255·(255 − a)) / 255, truncated, with alpha set to 255; for example,
// black at alpha 128 gives 255·127/255 = 127.
TEST_P(Flatten, PutsThePixelOntoWhite) {
  Pixels p = constant(1, 1, GetParam().in);
  flatten_onto_white(p);
  EXPECT_EQ(pixel(p, 0, 0), GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(Cases, Flatten,
                         testing::Values(FlattenCase{{10, 20, 30, 255}, {10, 20, 30, 255}},
                                         FlattenCase{{10, 20, 30, 0}, {255, 255, 255, 255}},
                                         FlattenCase{{0, 0, 0, 128}, {127, 127, 127, 255}},
                                         // quotients truncated: 241.19, 216.1, 191
                                         FlattenCase{{200, 100, 0, 64}, {241, 216, 191, 255}},
                                         FlattenCase{{0, 0, 0, 1}, {254, 254, 254, 255}}));

}  // namespace
}  // namespace halcyra::images
