/*
 * Hands sources from the owner's thread to the real-time callback through per-player lock-free
 * stacks, and back to the housekeeping thread once they are played or dropped; live_ owns every
 * node under mutex_ until collect frees it, and the callback never takes that lock.
 */
#include "audio/output/mixer.h"

#include <algorithm>

namespace halcyra::audio::output::detail {

void NodeStack::push(SourceNode* node) {
  node->next = head_.load(std::memory_order_relaxed);
  // On failure the exchange reloads the current head into node->next, so the loop retries with it;
  // the release order publishes the node's fields to take_all's acquire.
  while (!head_.compare_exchange_weak(node->next, node, std::memory_order_release,
                                      std::memory_order_relaxed)) {
  }
}

SourceNode* NodeStack::take_all() {
  return head_.exchange(nullptr, std::memory_order_acquire);
}

Mixer::Mixer(std::uint32_t rate, std::uint16_t channels) : rate_(rate), channels_(channels) {}

Mixer::~Mixer() {
  for (SourceNode* node : live_) delete node;
}

PlayerState* Mixer::add_player() {
  std::lock_guard lock(mutex_);
  // The new state is linked in front with next set before the release store, so the callback never
  // sees a half-linked list.
  auto& state = states_.emplace_back(std::make_unique<PlayerState>(rate_, channels_));
  state->next = players_.load(std::memory_order_relaxed);
  players_.store(state.get(), std::memory_order_release);
  return state.get();
}

void Mixer::append(PlayerState& player, std::unique_ptr<SampleSource> source) {
  // A source appended after stop is dropped at once.
  if (player.stop_requested.load(std::memory_order_acquire)) return;
  auto* node = new SourceNode{std::move(source), &player};
  {
    std::lock_guard lock(mutex_);
    live_.push_back(node);
  }
  player.queued.push(node);
  readiness_->notify();
}

void Mixer::render(float* out, std::size_t frames, double now, double first_audible) {
  clock_.store(now, std::memory_order_relaxed);
  std::fill_n(out, frames * channels_, 0.0f);
  for (PlayerState* player = players_.load(std::memory_order_acquire); player;
       player = player->next)
    render_player(*player, out, frames, first_audible);
}

void Mixer::render_player(PlayerState& player, float* out, std::size_t frames,
                          double first_audible) {
  if (player.stopped) return;
  // Everything a stopped player holds goes to played with exhausted unset, so collect frees it
  // without played_out.
  if (player.stop_requested.load(std::memory_order_acquire)) {
    release_all(player);
    player.stopped = true;
    return;
  }
  const float gain = player.volume.load(std::memory_order_relaxed);
  std::size_t done = 0;
  while (done < frames) {
    if (!player.playing) {
      // The stack holds the newest first; reversed it is the playing order.
      for (SourceNode* node = player.queued.take_all(); node;) {
        SourceNode* older = node->next;
        node->next = player.playing;
        player.playing = node;
        node = older;
      }
      if (!player.playing) return;
    }
    done +=
        player.converter.mix(*player.playing->source, out + done * channels_, frames - done, gain);
    if (player.converter.exhausted()) {
      SourceNode* spent = player.playing;
      player.playing = spent->next;
      spent->exhausted = true;
      // With 480 frames done at 48000 Hz, the last sample is heard 0.01 s after first_audible; a
      // value of 0 lets collect tell the source at its next run.
      spent->audible_until =
          first_audible > 0 ? first_audible + static_cast<double>(done) / rate_ : 0;
      player.played.push(spent);
      player.converter.reset();
    }
  }
}

void Mixer::release_all(PlayerState& player) {
  for (SourceNode* list : {player.playing, player.queued.take_all()}) {
    while (list) {
      SourceNode* node = list;
      list = node->next;
      player.played.push(node);
    }
  }
  player.playing = nullptr;
}

bool Mixer::ready_to_start() {
  std::lock_guard lock(mutex_);
  for (const auto& state : states_) {
    if (state->stop_requested.load(std::memory_order_acquire)) continue;
    // `live_` keeps the order of appending, so a player's first node there plays first.
    const auto first = std::ranges::find(live_, state.get(), &SourceNode::player);
    if (first != live_.end() && (*first)->source->ready_to_start()) return true;
  }
  return false;
}

void Mixer::collect() {
  std::lock_guard lock(mutex_);
  for (auto& state : states_) {
    for (SourceNode* node = state->played.take_all(); node; node = node->next)
      draining_.push_back(node);
  }
  const double now = clock_.load(std::memory_order_relaxed);
  // Exhausted nodes wait until the device clock passes audible_until; nodes dropped by a stop are
  // freed straight away.
  std::erase_if(draining_, [&](SourceNode* node) {
    if (node->exhausted) {
      if (node->audible_until > now) return false;
      node->source->played_out();
    }
    std::erase(live_, node);
    delete node;
    return true;
  });
  // Nodes still waiting to be heard stay in live_, so they are asked to reclaim too.
  for (SourceNode* node : live_) node->source->reclaim();
}

}  // namespace halcyra::audio::output::detail
