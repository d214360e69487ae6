#pragma once
// The mixer behind a device: players and their queued sources, shared between the owner's
// thread, the real-time callback and the housekeeping thread without locks on the callback.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "audio/output/converter.h"
#include "audio/output/output.h"
#include "sync/signal.h"

namespace halcyra::audio::output::detail {

struct PlayerState;

// A queued or playing source; `next` links it into whichever list holds it.
struct SourceNode {
  std::unique_ptr<SampleSource> source;
  const PlayerState* player;
  SourceNode* next = nullptr;
  // Set by the callback when the source ran out: when its last sample leaves the device,
  // in the device clock.
  bool exhausted = false;
  double audible_until = 0;
};

// A stack that one side pushes onto and the other side empties whole: both lock-free, and
// safe from reuse races because nodes never come back one by one.
class NodeStack {
 public:
  void push(SourceNode* node);
  // Everything pushed so far, newest first.
  SourceNode* take_all();

 private:
  std::atomic<SourceNode*> head_{nullptr};
};

struct PlayerState {
  PlayerState(std::uint32_t rate, std::uint16_t channels) : converter(rate, channels) {}

  std::atomic<float> volume{1.0f};
  std::atomic<bool> stop_requested{false};
  NodeStack queued;             // owner -> callback
  NodeStack played;             // callback -> housekeeping
  PlayerState* next = nullptr;  // the mixer's list; fixed before the state is published

  // The callback's own: the playing source first, then the ones queued behind it.
  SourceNode* playing = nullptr;
  FrameConverter converter;
  bool stopped = false;
};

class Mixer {
 public:
  Mixer(std::uint32_t rate, std::uint16_t channels);
  // Frees every source; the callback must not run any more.
  ~Mixer();
  Mixer(const Mixer&) = delete;
  Mixer& operator=(const Mixer&) = delete;

  std::uint32_t rate() const { return rate_; }
  std::uint16_t channels() const { return channels_; }

  // Owner's thread. The state lives as long as the mixer.
  PlayerState* add_player();
  // Notifies `readiness` afterwards.
  void append(PlayerState& player, std::unique_ptr<SampleSource> source);
  // Notified whenever a source may have become ready to start.
  const std::shared_ptr<sync::Signal>& readiness() const { return readiness_; }

  // Real-time thread: writes `frames` interleaved frames, the sum of every player. `now`
  // is the device clock and `first_audible` when the first frame will be heard (seconds;
  // 0 when the device does not tell).
  void render(float* out, std::size_t frames, double now, double first_audible);

  // Housekeeping thread, while the callback does not run yet: whether the first source of
  // a player that is not stopped is ready to start.
  bool ready_to_start();

  // Housekeeping thread: frees the sources the callback is done with (telling exhausted
  // ones once they have been heard) and lets the others free their played buffers.
  void collect();

 private:
  void render_player(PlayerState& player, float* out, std::size_t frames, double first_audible);
  void release_all(PlayerState& player);

  const std::uint32_t rate_;
  const std::uint16_t channels_;
  std::atomic<PlayerState*> players_{nullptr};
  std::atomic<double> clock_{0};  // the device clock at the last callback
  const std::shared_ptr<sync::Signal> readiness_ = std::make_shared<sync::Signal>();

  std::mutex mutex_;  // never taken by the callback
  std::vector<std::unique_ptr<PlayerState>> states_;
  std::vector<SourceNode*> live_;      // appended and not yet freed
  std::vector<SourceNode*> draining_;  // handed back, waiting to be heard
};

}  // namespace halcyra::audio::output::detail
