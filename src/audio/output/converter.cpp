/*
 * Resamples and remaps one source into device frames by interpolating between two held frames,
 * from_ and to_; read_frame pulls the next source frame each time the phase crosses 1, and reset
 * must come between sources.
 */
#include "audio/output/converter.h"

#include <algorithm>

namespace halcyra::audio::output::detail {

// Clamping to 1..MAX_CHANNELS keeps every index into a Frame in range.
FrameConverter::FrameConverter(std::uint32_t out_rate, std::uint16_t out_channels)
    : out_rate_(out_rate),
      out_channels_(std::clamp<std::uint16_t>(out_channels, 1, MAX_CHANNELS)) {}

void FrameConverter::reset() {
  from_.fill(0);
  to_.fill(0);
  phase_ = 0;
  step_ = 1;
  span_left_ = 0;
  primed_ = false;
  ended_ = false;
  exhausted_ = false;
}

std::size_t FrameConverter::mix(SampleSource& source, float* out, std::size_t frames, float gain) {
  if (!primed_) {
    // Starting from silence costs one frame and keeps the first interpolation clean.
    primed_ = true;
    if (!read_frame(source, to_)) exhausted_ = true;
  }
  for (std::size_t n = 0; n < frames; ++n) {
    if (exhausted_) return n;
    float* frame = out + n * out_channels_;
    const float t = static_cast<float>(phase_);
    for (std::uint16_t c = 0; c < out_channels_; ++c)
      frame[c] += gain * (from_[c] + (to_[c] - from_[c]) * t);
    phase_ += step_;
    // A step above 1 can pass several source frames in one device frame: 48000 Hz into 44100 Hz
    // gives a step near 1.088.
    while (phase_ >= 1) {
      phase_ -= 1;
      from_ = to_;
      // After the last frame the output fades to silence over one more source frame, and only then
      // does the source count as exhausted.
      if (ended_) {
        exhausted_ = true;
        break;
      }
      if (!read_frame(source, to_)) {
        ended_ = true;
        to_.fill(0);
      }
    }
  }
  return frames;
}

bool FrameConverter::read_frame(SampleSource& source, Frame& frame) {
  // Rate and channels are read again at each new span, so a source may change them between spans.
  if (span_left_ == 0) {
    span_left_ = source.span_samples_left();
    if (span_left_ == 0) return false;
    in_channels_ = std::max<std::uint16_t>(source.channels(), 1);
    const std::uint32_t in_rate = source.sample_rate();
    step_ = in_rate > 0 ? static_cast<double>(in_rate) / out_rate_ : 1.0;
  }

  Frame raw{};
  float sum = 0;
  for (std::uint16_t c = 0; c < in_channels_; ++c) {
    float sample;
    if (!source.next(sample)) return false;
    if (c < MAX_CHANNELS) raw[c] = sample;
    sum += sample;
    // A span that ends inside a frame is read on as if it went on; the next frame asks anew.
    if (span_left_ > 0) --span_left_;
  }

  if (out_channels_ == 1) {
    frame[0] = sum / in_channels_;
  } else if (in_channels_ == 1) {
    std::fill_n(frame.begin(), out_channels_, raw[0]);
  } else {
    for (std::uint16_t c = 0; c < out_channels_; ++c) frame[c] = c < in_channels_ ? raw[c] : 0;
  }
  return true;
}

}  // namespace halcyra::audio::output::detail
