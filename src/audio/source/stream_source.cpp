/*
 * Runs the stream source as a chain of spans. After each span, `next_span` chooses a chunk, 10 ms
 * of silence or the end. A chunk is taken only once prebuffering is done and the last chunk's
 * buffer has been handed back to `reclaim`, which frees it off the real-time thread. The
 * compare-and-swap loop in ActiveFlag lets a stop win over any later write.
 */
#include "audio/source/stream_source.h"

#include <algorithm>
#include <chrono>

namespace halcyra::audio::source {

void ActiveFlag::store(bool on, std::memory_order order) {
  const std::uint8_t wanted = on ? ON : OFF;
  std::uint8_t state = state_.load(std::memory_order_relaxed);
  // A failed exchange reloads `state`, so a stop that comes in between ends the loop without a
  // write.
  while (state != STOPPED && state != wanted)
    if (state_.compare_exchange_weak(state, wanted, order, std::memory_order_relaxed)) return;
}

StreamSource::StreamSource(sync::BoundedReceiver<decode::Chunk> chunks,
                           std::shared_ptr<Status> status)
    : StreamSource(std::move(chunks), std::move(status),
                   sync::bounded<std::vector<float>>(PLAYED_CAPACITY)) {}

StreamSource::StreamSource(sync::BoundedReceiver<decode::Chunk> chunks,
                           std::shared_ptr<Status> status, Played played)
    : chunks_(std::move(chunks)),
      status_(std::move(status)),
      played_tx_(std::move(played.first)),
      played_rx_(std::move(played.second)) {
  next_span();
}

bool StreamSource::next(float& sample) {
  if (span_ == Span::End) return false;
  sample = span_ == Span::Chunk ? samples_[position_] : 0.0f;
  meter_.feed(sample, rate_, channels_, status_->bands);
  if (++position_ == span_len_) next_span();
  return true;
}

bool StreamSource::ready_to_start() {
  // Only a silence span is replaced; choosing again here picks up chunks that have arrived since.
  if (span_ == Span::Silence) next_span();
  return span_ != Span::Silence;
}

void StreamSource::reclaim() {
  // Each buffer received here is destroyed on this thread, which frees it.
  while (played_rx_.try_recv()) {
  }
}

void StreamSource::played_out() {
  status_->ended.store(true, std::memory_order_release);
}

void StreamSource::next_span() {
  position_ = 0;
  if (!started_ && (chunks_.len() >= PREBUFFER_CHUNKS || chunks_.senders_gone())) started_ = true;

  // If the old buffer cannot be handed back, silence plays and the hand-back is tried again at the
  // next span, rather than freeing the buffer on the real-time thread.
  if (started_ && return_played()) {
    // Read before receiving: a sender may queue its last chunk and leave in between.
    const bool senders_gone = chunks_.senders_gone();
    if (auto chunk = chunks_.try_recv()) {
      samples_ = std::move(chunk->samples);
      if (chunk->sample_rate > 0 && chunk->channels > 0 && !samples_.empty()) {
        status_->active.store(true, std::memory_order_relaxed);
        rate_ = chunk->sample_rate;
        channels_ = chunk->channels;
        span_ = Span::Chunk;
        span_len_ = samples_.size();
        return;
      }
      // A malformed chunk is skipped; its buffer goes back with the next span.
    } else if (senders_gone) {
      status_->active.store(false, std::memory_order_relaxed);
      span_ = Span::End;
      span_len_ = 0;
      return;
    } else {
      // The channel ran dry while senders remain, so prebuffering starts again.
      started_ = false;
      status_->active.store(false, std::memory_order_relaxed);
    }
  }

  span_ = Span::Silence;
  // For 10 ms at 44,100 Hz stereo this gives 441 frames × 2 = 882 samples; the max keeps at least
  // one frame for rates below 100 Hz.
  span_len_ = std::max<std::size_t>(rate_ / 100, 1) * channels_;
}

bool StreamSource::return_played() {
  if (samples_.capacity() == 0) return true;
  // A zero time-out never waits; a refused send hands the buffer back in `refused->second`, so it
  // is kept for the next try.
  auto refused = played_tx_.send_timeout(std::move(samples_), std::chrono::nanoseconds::zero());
  if (!refused) return true;
  samples_ = std::move(refused->second);
  return false;
}

}  // namespace halcyra::audio::source
