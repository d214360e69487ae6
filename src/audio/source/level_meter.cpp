/*
 * Holds the meter's set-up for each sample rate and its work at the end of each block. For every
 * band, the mean square of the block is turned into decibels. A running mean and a mean deviation
 * are kept per band, and the block's distance from that mean becomes a 0 to 1 level that rises
 * quickly and falls slowly.
 */
#include "audio/source/level_meter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace halcyra::audio::source {

namespace {

constexpr std::array<float, BAND_COUNT - 1> CUTOFF_HZ{150, 400, 1'100, 3'000};
constexpr float SILENT_DB = -60;
constexpr float FLOOR_RMS = 1e-6f;
constexpr float AVERAGE_BLOCKS = 90;  // about 1.5 s of blocks
constexpr float FIRST_DEVIATION_DB = 3;
constexpr float AT_MEAN = 0.35f;
constexpr float PER_DEVIATION = 0.65f / 1.25f;
constexpr float RISE = 0.7f;
constexpr float FALL_PER_BLOCK = 0.06f;
// Filter states below this are inaudible to the meter; dropping them to 0 keeps long
// silences out of the slow denormal range.
constexpr float NEGLIGIBLE = 1e-15f;

}  // namespace

void LevelMeter::set_rate(std::uint32_t rate) {
  for (std::size_t k = 0; k < CUTOFF_HZ.size(); ++k)
    coeff_[k] =
        1 - std::exp(-2 * std::numbers::pi_v<float> * CUTOFF_HZ[k] / static_cast<float>(rate));
  // At 48,000 Hz a block is 800 frames; the max keeps at least one frame for rates below 60 Hz.
  block_frames_ = std::max<std::uint32_t>(rate / LEVELS_PER_SECOND, 1);
  coeff_rate_ = rate;
}

void LevelMeter::end_block(std::array<std::atomic<float>, BAND_COUNT>& out) {
  for (std::size_t band = 0; band < BAND_COUNT; ++band) {
    const float squares = band < CUTOFF_HZ.size() ? squares_[band] : top_squares_;
    const float rms = std::sqrt(squares / static_cast<float>(frames_));
    const float db = 20 * std::log10(std::max(rms, FLOOR_RMS));

    float target = 0;
    if (db >= SILENT_DB) {
      // A mean of 0 marks a band that has never been above the silence floor, so its first audible
      // block seeds the mean, with a 3 dB deviation.
      if (mean_db_[band] == 0) {
        mean_db_[band] = db;
        deviation_db_[band] = FIRST_DEVIATION_DB;
      }
      const float d = db - mean_db_[band];
      mean_db_[band] += d / AVERAGE_BLOCKS;
      deviation_db_[band] += (std::abs(d) - deviation_db_[band]) / AVERAGE_BLOCKS;
      // A block one deviation above the mean shows 0.35 + 0.52 = 0.87; deviations below 1 dB count
      // as 1 dB, so tiny ones cannot blow up the scale.
      target =
          std::clamp(AT_MEAN + d / std::max(deviation_db_[band], 1.0f) * PER_DEVIATION, 0.0f, 1.0f);
    }

    float& shown = shown_[band];
    shown =
        target > shown ? shown + (target - shown) * RISE : std::max(shown - FALL_PER_BLOCK, target);
    out[band].store(shown, std::memory_order_relaxed);
  }
  frames_ = 0;
  squares_ = Lanes{};
  top_squares_ = 0;

  for (std::size_t k = 0; k < CUTOFF_HZ.size(); ++k) {
    if (std::abs(first_[k]) < NEGLIGIBLE) first_[k] = 0;
    if (std::abs(second_[k]) < NEGLIGIBLE) second_[k] = 0;
  }
}

}  // namespace halcyra::audio::source
