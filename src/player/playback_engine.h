#pragma once
// The seam in front of the playback engine: what the player asks of it. The program plays
// through `AudioEngine`; the player's tests give it a scripted one.

#include <functional>
#include <memory>
#include <string>

#include "audio/engine.h"
#include "audio/event.h"
#include "error/error.h"

namespace halcyra::player {

class PlaybackEngine {
 public:
  virtual ~PlaybackEngine() = default;
  // Stops the running session and starts one for `url` (see audio::Engine::play); an engine
  // may also refuse at once.
  virtual Result<audio::Started> play(const std::string& url) = 0;
  virtual void stop() = 0;
  virtual void set_volume(float volume) = 0;
};

class AudioEngine final : public PlaybackEngine {
 public:
  explicit AudioEngine(audio::EventSender events) : engine_(std::move(events)) {}
  Result<audio::Started> play(const std::string& url) override { return engine_.play(url); }
  void stop() override { engine_.stop(); }
  void set_volume(float volume) override { engine_.set_volume(volume); }

 private:
  audio::Engine engine_;
};

// Makes the player's engine around the sending end of its event channel.
using EngineFactory = std::function<std::unique_ptr<PlaybackEngine>(audio::EventSender)>;

}  // namespace halcyra::player
