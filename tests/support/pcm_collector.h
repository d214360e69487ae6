#pragma once
// A PcmSink over a channel large enough for a whole test stream, and what came out of it.

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "audio/decode/pcm_sink.h"

namespace halcyra::test_support {

struct Collected {
  std::vector<audio::decode::Chunk> chunks;

  std::size_t frames() const {
    std::size_t n = 0;
    for (const auto& c : chunks) n += c.samples.size() / c.channels;
    return n;
  }
  // Every sample of one channel, across chunks of the same channel count.
  std::vector<float> channel(std::uint16_t index) const {
    std::vector<float> out;
    for (const auto& c : chunks)
      for (std::size_t i = index; i < c.samples.size(); i += c.channels)
        out.push_back(c.samples[i]);
    return out;
  }
};

class PcmCollector {
 public:
  explicit PcmCollector(std::chrono::milliseconds no_audio_limit = audio::decode::NO_AUDIO_LIMIT)
      : PcmCollector(sync::bounded<audio::decode::Chunk>(100'000), no_audio_limit) {}

  audio::decode::PcmSink& sink() { return sink_; }
  const audio::decode::StopFlag& stop() const { return stop_; }
  Collected take() {
    Collected out;
    while (auto chunk = rx_.try_recv()) out.chunks.push_back(std::move(*chunk));
    return out;
  }

 private:
  using Pair = std::pair<sync::BoundedSender<audio::decode::Chunk>,
                         sync::BoundedReceiver<audio::decode::Chunk>>;
  PcmCollector(Pair pair, std::chrono::milliseconds no_audio_limit)
      : rx_(std::move(pair.second)),
        stop_(std::make_shared<std::atomic<bool>>(false)),
        sink_(std::move(pair.first), stop_, no_audio_limit) {}

  sync::BoundedReceiver<audio::decode::Chunk> rx_;
  audio::decode::StopFlag stop_;
  audio::decode::PcmSink sink_;
};

}  // namespace halcyra::test_support
