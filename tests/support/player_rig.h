/*
 * FakeEngine and RecordingBridge write into shared logs that the factories capture, so a test can
 * still read and script them after the player owns those objects. Rig::start seeds the settings
 * global, builds the RadioPlayer with these factories, and counts its notifications and
 * PlayerEvents. Every action method then runs the app until parked, so effects are visible when it
 * returns. Call start first: the player is empty before it, and the engine log has no event sender
 * until the engine factory runs.
 */
#pragma once
// The player's test rig: a scripted engine and a recording Now Playing bridge, with the
// logs that the test keeps after handing them to the player, and a player built on them.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "gui/testing/app/test_app.h"
#include "player/now_playing_bridge.h"
#include "player/playback_engine.h"
#include "player/radio_player.h"
#include "settings/settings.h"
#include "support/hls_media.h"
#include "support/scoped_env.h"

namespace halcyra::test_support {

struct EngineLog {
  std::vector<std::string> plays;  // every url asked for
  int stops = 0;
  std::vector<float> volumes;
  // play takes it with std::exchange, so only one play fails.
  std::optional<Error> fail_next;  // the next play fails with it
  // Incremented before it is returned, so the first session is 1. A failed play leaves it
  // unchanged.
  std::uint64_t last_id = 0;
  std::shared_ptr<audio::source::Status> status;  // of the last session started
  // Filled when the engine is built. send dereferences it, so it needs the factory to have run.
  std::optional<audio::EventSender> events;

  // Sends an event as a stream thread of session `id` would.
  void send(std::uint64_t id, audio::Event event) const { events->send({id, std::move(event)}); }
};

class FakeEngine final : public player::PlaybackEngine {
 public:
  FakeEngine(std::shared_ptr<EngineLog> log, audio::EventSender events) : log_(std::move(log)) {
    log_->events = std::move(events);
  }
  // The url is recorded even when the play fails.
  Result<audio::Started> play(const std::string& url) override {
    log_->plays.push_back(url);
    if (auto error = std::exchange(log_->fail_next, std::nullopt)) return fail(std::move(*error));
    // A fresh Status for each session, so the log holds the last session's.
    log_->status = std::make_shared<audio::source::Status>();
    return audio::Started{++log_->last_id, log_->status};
  }
  void stop() override { ++log_->stops; }
  void set_volume(float volume) override { log_->volumes.push_back(volume); }

 private:
  std::shared_ptr<EngineLog> log_;
};

struct BridgeLog {
  std::string instance;
  std::vector<player::NowPlayingEntry> updates;
  std::vector<float> volumes;
  player::BridgeHandlers handlers;
};

class RecordingBridge final : public player::NowPlayingBridge {
 public:
  explicit RecordingBridge(std::shared_ptr<BridgeLog> log) : log_(std::move(log)) {}
  void update(const player::NowPlayingEntry& entry) override { log_->updates.push_back(entry); }
  void show_volume(float volume) override { log_->volumes.push_back(volume); }

 private:
  std::shared_ptr<BridgeLog> log_;
};

// Every engine the player makes shares this one log, and a later engine replaces the event sender.
inline player::EngineFactory fake_engine(std::shared_ptr<EngineLog> log) {
  return [log](audio::EventSender events) -> std::unique_ptr<player::PlaybackEngine> {
    return std::make_unique<FakeEngine>(log, std::move(events));
  };
}

inline player::BridgeFactory recording_bridge(std::shared_ptr<BridgeLog> log) {
  // The handlers are kept so that Rig::command can call them as a display would.
  return [log](std::string_view instance,
               player::BridgeHandlers handlers) -> std::unique_ptr<player::NowPlayingBridge> {
    log->instance = std::string(instance);
    log->handlers = std::move(handlers);
    return std::make_unique<RecordingBridge>(log);
  };
}

// A player with the scripted engine and the recording bridge (or another), its settings
// in a folder of its own, and counters of its notifications and events.
struct Rig {
  explicit Rig(gui::TestApp::Platform platform = gui::TestApp::Platform::Headless)
      : app(platform) {}

  // The settings global is set before create, so the player starts with volume 0.7 and the given
  // last station.
  void start(bool autoplay, std::optional<std::string> last_station = std::nullopt) {
    settings::Settings saved = settings::Settings::defaults();
    saved.last_station_url = std::move(last_station);
    saved.volume = 0.7f;
    app.cx().set_global(saved);
    player = player::RadioPlayer::create(app.cx(), autoplay, {fake_engine(engine), bridge_factory});
    observed = app.cx().observe(
        *player, [this](gui::Entity<player::RadioPlayer>, gui::AppContext&) { ++notified; });
    subscribed = app.cx().subscribe<player::PlayerEvent>(
        *player, [this](gui::Entity<player::RadioPlayer>, const player::PlayerEvent&,
                        gui::AppContext&) { ++player_events; });
    // Lets work queued during creation finish before start returns.
    app.run_until_parked();
  }
  const player::RadioPlayer& state() { return player->read(app.cx()); }
  void with_player(
      const std::function<void(player::RadioPlayer&, gui::Context<player::RadioPlayer>&)>& fn) {
    player->update(app.cx(), fn);
    app.run_until_parked();
  }
  void play(const station::Station& station) {
    with_player([&](player::RadioPlayer& p, gui::Context<player::RadioPlayer>& cx) {
      p.play(station, cx);
    });
  }
  void stop() {
    with_player([](player::RadioPlayer& p, gui::Context<player::RadioPlayer>& cx) { p.stop(cx); });
  }
  void send(std::uint64_t id, audio::Event event) {
    engine->send(id, std::move(event));
    app.run_until_parked();
  }
  // As the display's bridge does: from a thread of its own.
  void command(player::MediaCommand command) {
    // The lambda captures by reference. join keeps `command` alive until the handler has run, and
    // the app then handles what it queued.
    std::thread([&] { bridge->handlers.command(command); }).join();
    app.run_until_parked();
  }
  std::optional<settings::Settings> saved_file() const {
    const auto file = config.path() / "halcyra" / "settings.json";
    // nullopt while the player has not written its settings yet.
    if (!std::filesystem::exists(file)) return std::nullopt;
    return settings::Settings::load_from(file);
  }
  const settings::Settings& settings() { return app.cx().global<settings::Settings>(); }
  // Volumes, fail_next and last_id stay as they are, so session ids keep rising across a reset.
  void forget_calls() {
    engine->plays.clear();
    engine->stops = 0;
    bridge->updates.clear();
    notified = player_events = 0;
  }
  player::NowPlayingEntry shown(const station::Station& station, std::string_view title,
                                bool playing) {
    // The entry the bridge is expected to show. An empty title falls back to the station name, so
    // station "Radio X" with title "" gives {"Radio X", "Radio X", playing}.
    return {std::string(title.empty() ? station.name : title), std::string(station.name), playing};
  }

  TempDir config;
  // Declared after `config` because it reads config.path(). Both come before `app`, so the app and
  // player are built with XDG_CONFIG_HOME already pointing into the temporary folder.
  ScopedEnv config_home{"XDG_CONFIG_HOME", config.path().string()};
  std::shared_ptr<EngineLog> engine = std::make_shared<EngineLog>();
  std::shared_ptr<BridgeLog> bridge = std::make_shared<BridgeLog>();
  // Declared after `bridge`, whose log it captures.
  player::BridgeFactory bridge_factory = recording_bridge(bridge);
  gui::TestApp app;
  std::optional<gui::Entity<player::RadioPlayer>> player;
  gui::Subscription observed;
  gui::Subscription subscribed;
  int notified = 0;
  int player_events = 0;
};

}  // namespace halcyra::test_support
