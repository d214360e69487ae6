#pragma once
// The stream thread's side of the PCM hand-off: collects decoded samples and hands them to the
// sample source as chunks of about a tenth of a second.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "audio/decode/chunk.h"
#include "error/error.h"
#include "sync/bounded.h"

namespace halcyra::audio::decode {

// The session's stop flag: set by the engine, read by the stream thread.
using StopFlag = std::shared_ptr<std::atomic<bool>>;

// The longest a session's thread waits (for room, for the next segment, for the output to
// drain) before it looks at the stop flag again: what bounds how long a stop takes.
inline constexpr std::chrono::milliseconds STOP_CHECK_STEP{100};

// The failure that means the session was stopped or the output side has gone. It travels like
// any failure ("playback stopped") and is never reported.
struct Stopped {
  operator Error() const { return Error::stopped("playback stopped"); }
};

// A session that has handed no audio over this long after its sink was made has a stream
// that plays nothing (one that sends a byte now and then never times out).
inline constexpr std::chrono::seconds NO_AUDIO_LIMIT{30};

class PcmSink {
 public:
  PcmSink(sync::BoundedSender<Chunk> sender, StopFlag stop,
          std::chrono::milliseconds no_audio_limit = NO_AUDIO_LIMIT);
  PcmSink(PcmSink&&) noexcept = default;
  PcmSink& operator=(PcmSink&&) noexcept = default;

  // Appends interleaved samples. A change of rate or channel count hands over what was
  // buffered first; samples with a rate or channel count of 0 are dropped. Fails with Stopped,
  // or with `check_format`'s failure before keeping samples of a format out of its bounds.
  Result<void> push(std::span<const float> samples, std::uint32_t rate, std::uint16_t channels);

  // Hands the buffered samples over as one chunk, waiting in STOP_CHECK_STEP steps while the
  // channel is full. Fails with Stopped when the session stops or the receiver has gone.
  Result<void> flush();

  bool stop_requested() const { return stop_->load(std::memory_order_relaxed); }
  // Fails with Stopped once the session stops, and with "the stream sent no audio" once the
  // no-audio limit has passed before a chunk was handed over. Looked at before each read
  // of the stream.
  Result<void> check() const;
  // `failure`, unless `check` fails: a read that failed because of it gives its reason.
  Error reason(Error failure) const;
  const StopFlag& stop_flag() const { return stop_; }

 private:
  std::vector<float> samples_;
  sync::BoundedSender<Chunk> sender_;
  StopFlag stop_;
  std::uint32_t rate_ = 0;
  std::uint16_t channels_ = 0;
  std::chrono::steady_clock::time_point no_audio_by_;
  bool handed_ = false;
};

}  // namespace halcyra::audio::decode
