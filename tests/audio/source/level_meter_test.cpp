/*
 * Drives LevelMeter with generated tones and checks the per-band levels it writes into an array of
 * atomics. Signal sums one sine per band and feeds the meter one mono sample per call at 44,100
 * Hz. Its frame count carries over between play calls, so the phase runs on. The suites check a
 * steady tone in its own band, a 12 dB step rising above 0.9 within three blocks without lifting
 * other bands too far, a fall of exactly 0.06 per block down to zero, and that levels are written
 * only when each block is complete.
 */
#include "audio/source/level_meter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <ostream>
#include <vector>

namespace halcyra::audio::source {
namespace {

constexpr std::uint32_t RATE = 44'100;
// 44,100 / 60 = 735 frames, the block size the fall and step checks count in.
constexpr std::size_t BLOCK = RATE / 60;  // frames
// One tone in each band, from the lowest up.
constexpr double BAND_TONES[BAND_COUNT] = {60, 250, 700, 2'000, 12'000};

using Levels = std::array<std::atomic<float>, BAND_COUNT>;

// Feeds mono frames of a sum of sines, keeping the phase across calls.
struct Signal {
  std::array<double, BAND_COUNT> amplitude{};
  LevelMeter meter;
  Levels levels{};
  std::size_t frame = 0;

  void play(double seconds) { play_frames(static_cast<std::size_t>(seconds * RATE)); }
  // frame is never reset, so each sine is taken at absolute time and a later call continues the
  // wave without a phase jump.
  void play_frames(std::size_t frames) {
    for (std::size_t end = frame + frames; frame < end; ++frame) {
      double x = 0;
      for (std::size_t b = 0; b < BAND_COUNT; ++b)
        x += amplitude[b] * std::sin(2 * std::numbers::pi * BAND_TONES[b] * frame / RATE);
      meter.feed(static_cast<float>(x), RATE, 1, levels);
    }
  }
  float level(std::size_t band) const { return levels[band].load(); }
};

class SteadySine : public testing::TestWithParam<std::size_t> {};

TEST_P(SteadySine, ReadsAboutTheMeanLevelInItsBand) {
  const std::size_t band = GetParam();
  Signal s;
  s.amplitude[band] = 0.5;
  s.play(5);
  // 0.35 lies near the RMS of a sine of amplitude 0.5, which is 0.5 / √2 ≈ 0.354.
  EXPECT_NEAR(s.level(band), 0.35, 0.05) << "tone " << BAND_TONES[band] << " Hz";
}

INSTANTIATE_TEST_SUITE_P(Bands, SteadySine, testing::Range<std::size_t>(0, BAND_COUNT));

struct StepCase {
  std::size_t band;  // whose tone rises by 12 dB
  // Bands that must stay calm. The one-pole band splits let a step leak into the bands next
  // to it (mostly upward), so only the top band is measured apart from all the others.
  std::vector<std::size_t> calm;
};

void PrintTo(const StepCase& c, std::ostream* out) {
  *out << "band " << c.band;
}

class StepUp : public testing::TestWithParam<StepCase> {};

TEST_P(StepUp, JumpsTowardOneInThatBand) {
  const auto& c = GetParam();
  Signal s;
  // Four seconds at 0.1 in every band let the levels settle; raising one band to 0.4 is a factor
  // of 4, about +12 dB.
  s.amplitude.fill(0.1);
  s.play(4);
  s.amplitude[c.band] = 0.4;
  s.play_frames(3 * BLOCK);
  EXPECT_GT(s.level(c.band), 0.9);
  for (const std::size_t b : c.calm) EXPECT_LT(s.level(b), 0.65) << "band " << b;
}

// The calm lists skip neighbours a step may leak into: a step in band 0 is checked only against
// band 4, while band 4's step is checked against all the others.
INSTANTIATE_TEST_SUITE_P(Bands, StepUp,
                         testing::Values(StepCase{0, {4}}, StepCase{1, {}}, StepCase{2, {0}},
                                         StepCase{3, {0}}, StepCase{4, {0, 1, 2, 3}}));

struct QuietCase {
  const char* name;
  double amplitude;  // of every tone after the loud part
};

void PrintTo(const QuietCase& c, std::ostream* out) {
  *out << c.name;
}

class FallsWhenQuiet : public testing::TestWithParam<QuietCase> {};

TEST_P(FallsWhenQuiet, BySixHundredthsPerBlockToZero) {
  Signal s;
  s.amplitude.fill(0.1);
  s.play(4);
  s.amplitude.fill(0.4);
  s.play_frames(4 * BLOCK);
  // Starts from the levels after the loud part, then steps them down by 0.06 per block, clamped at
  // 0, as the expected reading.
  std::array<float, BAND_COUNT> shown{};
  for (std::size_t b = 0; b < BAND_COUNT; ++b) {
    shown[b] = s.level(b);
    ASSERT_GT(shown[b], 0.9);
  }

  // 1e-4 is −80 dB, so this quiet signal must fall exactly like silence.
  s.amplitude.fill(GetParam().amplitude);
  for (int block = 0; block < 20; ++block) {
    s.play_frames(BLOCK);
    for (std::size_t b = 0; b < BAND_COUNT; ++b) {
      shown[b] = std::max(shown[b] - 0.06f, 0.0f);
      EXPECT_NEAR(s.level(b), shown[b], 1e-5) << "block " << block << " band " << b;
    }
  }
  // Twenty blocks take off 1.2, so every level above 0.9 has reached zero; for example, 0.95 hits
  // 0 in the 16th block.
  for (std::size_t b = 0; b < BAND_COUNT; ++b) EXPECT_EQ(s.level(b), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Cases, FallsWhenQuiet,
                         testing::Values(QuietCase{"silence", 0},
                                         QuietCase{"below_minus_60_db", 1e-4}),
                         [](const auto& info) { return info.param.name; });

struct BlockCase {
  std::uint32_t rate;
  std::uint16_t channels;
  std::size_t block_frames;
};

void PrintTo(const BlockCase& c, std::ostream* out) {
  *out << c.rate << " Hz, " << c.channels << " channels";
}

class Blocks : public testing::TestWithParam<BlockCase> {};

TEST_P(Blocks, LevelsAreWrittenOnceEverySixtiethOfASecond) {
  const auto& c = GetParam();
  LevelMeter meter;
  Levels levels;
  for (int block = 0; block < 3; ++block) {
    // -1 marks a level as not written: one sample short of a full block must leave it, and the
    // block's last sample must replace it.
    for (auto& level : levels) level = -1;  // not written yet
    for (std::size_t i = 0; i + 1 < c.block_frames * c.channels; ++i)
      meter.feed(0.5f, c.rate, c.channels, levels);
    EXPECT_EQ(levels[0].load(), -1) << "written before block " << block << " was full";
    meter.feed(0.5f, c.rate, c.channels, levels);
    EXPECT_NE(levels[0].load(), -1);
  }
}

// block_frames is rate / 60 rounded down with a minimum of 1: 22,050 gives 367, 8,000 gives 133
// and 50 gives 1.
INSTANTIATE_TEST_SUITE_P(Formats, Blocks,
                         testing::Values(BlockCase{44'100, 2, 735}, BlockCase{22'050, 1, 367},
                                         BlockCase{48'000, 2, 800}, BlockCase{8'000, 6, 133},
                                         BlockCase{50, 1, 1}));

}  // namespace
}  // namespace halcyra::audio::source
