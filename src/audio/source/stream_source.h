#pragma once
// The sample source of a playback session: plays the chunks that the stream thread hands
// over through the chunk channel, with silence while it prebuffers or runs dry, and
// measures five band levels of what it plays.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "audio/decode/chunk.h"
#include "audio/output/output.h"
#include "audio/source/level_meter.h"
#include "sync/bounded.h"

namespace halcyra::audio::source {

// Whether stream audio is playing: written by the sample source, switched off for good by a
// stop of the session. The source may still be inside a span when the stop comes; its later
// writes then change nothing. Lock-free.
class ActiveFlag {
 public:
  bool load(std::memory_order order = std::memory_order_seq_cst) const {
    return state_.load(order) == ON;
  }
  operator bool() const { return load(); }
  ActiveFlag& operator=(bool on) {
    store(on);
    return *this;
  }
  // On or off, unless the session was stopped.
  void store(bool on, std::memory_order order = std::memory_order_seq_cst);
  // Off from now on.
  void stop() { state_.store(STOPPED); }

 private:
  static constexpr std::uint8_t OFF = 0, ON = 1, STOPPED = 2;
  std::atomic<std::uint8_t> state_{OFF};
};

// Shared by the session, the sample source (on the real-time thread) and the UI; every
// field is read without a lock.
struct Status {
  // Levels from 0 to 1: below 150 Hz, 150-400 Hz, 400-1,100 Hz, 1,100-3,000 Hz, above.
  std::array<std::atomic<float>, BAND_COUNT> bands{};
  // True while samples of a chunk are playing; cleared at an underrun, at the end and by
  // a stop of the session, which keeps it cleared.
  ActiveFlag active;
  // Set once the chunk sender is gone and the device has played every chunk sent before.
  std::atomic<bool> ended{false};
};

// Plays the chunk channel's chunks once ten are queued (or the sender is gone), and again
// after every time it ran dry; silence spans of 10 ms meanwhile. Ends when the sender is
// gone and everything was played. Starts as 44,100 Hz stereo until the first chunk.
//
// Played chunk buffers are handed to `reclaim` instead of being freed on the real-time
// thread; while PLAYED_CAPACITY of them wait there, the source plays silence instead of
// taking new chunks.
class StreamSource final : public output::SampleSource {
 public:
  // Chunks queued before the first one plays, and again after the channel ran dry.
  static constexpr std::size_t PREBUFFER_CHUNKS = 10;
  // Played buffers that may wait for `reclaim`.
  static constexpr std::size_t PLAYED_CAPACITY = 64;

  StreamSource(sync::BoundedReceiver<decode::Chunk> chunks, std::shared_ptr<Status> status);

  bool next(float& sample) override;
  std::size_t span_samples_left() const override { return span_len_ - position_; }
  std::uint32_t sample_rate() const override { return rate_; }
  std::uint16_t channels() const override { return channels_; }
  // Ready once prebuffering is over: the first chunk (or the end) then replaces the
  // silence span, so the device starts with stream audio.
  bool ready_to_start() override;
  void reclaim() override;
  void played_out() override;

 private:
  enum class Span : std::uint8_t { Chunk, Silence, End };
  using Played =
      std::pair<sync::BoundedSender<std::vector<float>>, sync::BoundedReceiver<std::vector<float>>>;

  StreamSource(sync::BoundedReceiver<decode::Chunk> chunks, std::shared_ptr<Status> status,
               Played played);
  void next_span();
  // Hands the played chunk's buffer to `reclaim`; false while the hand-back is full.
  bool return_played();

  sync::BoundedReceiver<decode::Chunk> chunks_;
  std::shared_ptr<Status> status_;
  Span span_ = Span::Silence;
  std::vector<float> samples_;  // the current chunk's, or the last one's until handed back
  std::size_t span_len_ = 0;
  std::size_t position_ = 0;
  std::uint32_t rate_ = 44'100;
  std::uint16_t channels_ = 2;
  bool started_ = false;
  LevelMeter meter_;
  sync::BoundedSender<std::vector<float>> played_tx_;
  sync::BoundedReceiver<std::vector<float>> played_rx_;
};

}  // namespace halcyra::audio::source
