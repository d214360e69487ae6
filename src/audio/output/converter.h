#pragma once
// Converts what a sample source plays to the device's sample rate and channel count, on
// the real-time thread.

#include <array>
#include <cstddef>
#include <cstdint>

#include "audio/output/output.h"

namespace halcyra::audio::output::detail {

// Device frames have at most this many channels; a source frame's further channels are
// only counted in a mono mix.
inline constexpr std::uint16_t MAX_CHANNELS = 8;

// Pulls whole frames from one source and mixes them into device frames: channels are
// copied by index (a mono source feeds every channel, a mono device gets the mean of all),
// rates are converted by linear interpolation. No allocation, no locks.
class FrameConverter {
 public:
  FrameConverter(std::uint32_t out_rate, std::uint16_t out_channels);

  // Adds up to `frames` device frames of `source`, times `gain`, to `out`. Returns how many
  // it added: fewer than `frames` only once the source is exhausted.
  std::size_t mix(SampleSource& source, float* out, std::size_t frames, float gain);
  bool exhausted() const { return exhausted_; }
  // Forgets the source, ready for the next one.
  void reset();

 private:
  using Frame = std::array<float, MAX_CHANNELS>;
  // Reads the source's next frame in device channels; false when the source has ended.
  bool read_frame(SampleSource& source, Frame& frame);

  std::uint32_t out_rate_;
  std::uint16_t out_channels_;
  Frame from_{};
  Frame to_{};
  double phase_ = 0;  // position between `from_` and `to_`, 0 to 1
  double step_ = 1;   // source frames per device frame
  std::size_t span_left_ = 0;
  std::uint16_t in_channels_ = 1;
  bool primed_ = false;
  bool ended_ = false;  // `to_` is the silence after the last frame
  bool exhausted_ = false;
};

}  // namespace halcyra::audio::output::detail
