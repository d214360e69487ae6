/*
 * Buffers decoded samples on the stream thread and hands them as Chunks to the bounded channel. It
 * flushes when a tenth of a second has been collected or the format changes. `check` and `reason`
 * let the decoding loops end on a stop, or when no chunk has been handed over within the no-audio
 * limit; `handed_` turns true at the first successful send.
 */
#include "audio/decode/pcm_sink.h"

#include "audio/decode/format.h"

namespace halcyra::audio::decode {

PcmSink::PcmSink(sync::BoundedSender<Chunk> sender, StopFlag stop,
                 std::chrono::milliseconds no_audio_limit)
    : sender_(std::move(sender)),
      stop_(std::move(stop)),
      no_audio_by_(std::chrono::steady_clock::now() + no_audio_limit) {}

Result<void> PcmSink::check() const {
  if (stop_requested()) return fail(Stopped{});
  if (!handed_ && std::chrono::steady_clock::now() >= no_audio_by_)
    return fail(Error::other("the stream sent no audio"));
  return {};
}

Error PcmSink::reason(Error failure) const {
  if (auto going = check(); !going) return std::move(going.error());
  return failure;
}

Result<void> PcmSink::push(std::span<const float> samples, std::uint32_t rate,
                           std::uint16_t channels) {
  if (rate == 0 || channels == 0) return {};
  // The first push always lands here, since `rate_` starts at 0. The format is checked and the
  // earlier samples are flushed under their old format before the new one is recorded.
  if (rate != rate_ || channels != channels_) {
    if (auto playable = check_format(rate, channels); !playable) return playable;
    if (auto flushed = flush(); !flushed) return flushed;
    rate_ = rate;
    channels_ = channels;
  }
  // A tenth of a second of interleaved samples: 44100 Hz stereo gives 4410 × 2 = 8820 floats.
  const std::size_t chunk_size = std::size_t{rate / 10} * channels;
  if (samples_.empty()) samples_.reserve(chunk_size + samples.size());
  samples_.insert(samples_.end(), samples.begin(), samples.end());
  if (samples_.size() >= chunk_size) return flush();
  return {};
}

Result<void> PcmSink::flush() {
  if (samples_.empty()) return {};
  Chunk chunk{std::move(samples_), rate_, channels_};
  // Reset after the move, so that the next push starts from a known empty buffer.
  samples_ = {};
  for (;;) {
    if (stop_requested()) return fail(Stopped{});
    // On a timeout, the chunk comes back in `failed->second` and is sent again after another look
    // at the stop flag.
    auto failed = sender_.send_timeout(std::move(chunk), STOP_CHECK_STEP);
    if (!failed) {
      handed_ = true;
      return {};
    }
    if (failed->first == sync::SendError::Disconnected) return fail(Stopped{});
    chunk = std::move(failed->second);
  }
}

}  // namespace halcyra::audio::decode
