#pragma once
// Five band levels of what is played, each relative to its own recent average, so that
// the bars move with the music at any volume.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace halcyra::audio::source {

inline constexpr std::size_t BAND_COUNT = 5;

// Fed one interleaved sample at a time; about 60 times a second it writes each band's
// displayed level (0 to 1) to `out`. Real-time safe: no locks, no allocation.
class LevelMeter {
 public:
  void feed(float sample, std::uint32_t rate, std::uint16_t channels,
            std::array<std::atomic<float>, BAND_COUNT>& out);

 private:
  void end_block(std::array<std::atomic<float>, BAND_COUNT>& out);

  static constexpr std::size_t CUTOFFS = BAND_COUNT - 1;

  float frame_sum_ = 0;
  std::uint16_t frame_samples_ = 0;
  std::uint32_t coeff_rate_ = 0;
  std::uint32_t block_frames_ = 1;
  std::array<float, CUTOFFS> coeff_{};
  std::array<float, CUTOFFS> first_{};   // first low-pass stage per cut-off
  std::array<float, CUTOFFS> second_{};  // second stage: the low-passed signal
  std::array<float, BAND_COUNT> squares_{};
  std::uint32_t frames_ = 0;
  std::array<float, BAND_COUNT> mean_db_{};
  std::array<float, BAND_COUNT> deviation_db_{};
  std::array<float, BAND_COUNT> shown_{};
};

}  // namespace halcyra::audio::source
