#pragma once
// Five band levels of what is played, each relative to its own recent average, so that
// the bars move with the music at any volume.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace halcyra::audio::source {

inline constexpr std::size_t BAND_COUNT = 5;
// How often the meter writes the levels, in blocks of played audio.
inline constexpr std::uint32_t LEVELS_PER_SECOND = 60;

// Fed one interleaved sample at a time; LEVELS_PER_SECOND times a second of audio it writes
// each band's displayed level (0 to 1) to `out`. Real-time safe: no locks, no allocation.
class LevelMeter {
 public:
  void feed(float sample, std::uint32_t rate, std::uint16_t channels,
            std::array<std::atomic<float>, BAND_COUNT>& out) {
    frame_sum_ += sample;
    if (++frame_samples_ >= channels) end_frame(rate, out);
  }

 private:
  // The four cut-offs side by side, one lane each, so each filter step is one vector step.
  using Lanes = float __attribute__((vector_size(16)));

  // Runs once per frame, so it stays inline; the rarer work is out of line.
  void end_frame(std::uint32_t rate, std::array<std::atomic<float>, BAND_COUNT>& out) {
    if (frame_samples_ != reciprocal_of_) {
      reciprocal_ = 1 / static_cast<float>(frame_samples_);
      reciprocal_of_ = frame_samples_;
    }
    const float x = frame_sum_ * reciprocal_;  // the frame's mono mix
    frame_sum_ = 0;
    frame_samples_ = 0;
    if (rate != coeff_rate_) set_rate(rate);

    first_ += (x - first_) * coeff_;
    second_ += (first_ - second_) * coeff_;
    const Lanes below{0, second_[0], second_[1], second_[2]};
    const Lanes bands = second_ - below;
    squares_ += bands * bands;
    const float top = x - second_[3];
    top_squares_ += top * top;

    if (++frames_ >= block_frames_) end_block(out);
  }

  void set_rate(std::uint32_t rate);
  void end_block(std::array<std::atomic<float>, BAND_COUNT>& out);

  float frame_sum_ = 0;
  std::uint16_t frame_samples_ = 0;
  std::uint16_t reciprocal_of_ = 1;  // the frame size `reciprocal_` belongs to
  float reciprocal_ = 1;
  std::uint32_t coeff_rate_ = 0;
  std::uint32_t block_frames_ = 1;
  Lanes coeff_{};
  Lanes first_{};          // first low-pass stage per cut-off
  Lanes second_{};         // second stage: the low-passed signal
  Lanes squares_{};        // of the four bands below the top cut-off
  float top_squares_ = 0;  // of the band above it
  std::uint32_t frames_ = 0;
  std::array<float, BAND_COUNT> mean_db_{};
  std::array<float, BAND_COUNT> deviation_db_{};
  std::array<float, BAND_COUNT> shown_{};
};

}  // namespace halcyra::audio::source
