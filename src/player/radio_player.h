#pragma once
// The one player of the program: owns the playback engine, knows the current station, its
// stream title and the error to show, follows the engine's events of the running session,
// keeps a buffering flag, and mirrors all of it to the Now Playing display, whose remote
// commands it answers. Main thread only; views observe it and start and stop playback
// only through `play` and `stop`.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/event.h"
#include "audio/source/stream_source.h"
#include "gui/runtime/context.h"
#include "player/media_commands.h"
#include "player/now_playing_bridge.h"
#include "player/playback_engine.h"
#include "station/station.h"

namespace halcyra::player {

// Emitted each time `RadioPlayer::play` starts a station or fails to start it.
struct PlayerEvent {};

// What the player is built with: the program's engine and bridge, or a test's.
struct Backends {
  EngineFactory engine;
  BridgeFactory bridge;

  // audio::Engine and the MPRIS bridge.
  static Backends program();
};

class RadioPlayer {
 public:
  static constexpr std::chrono::milliseconds BUFFERING_CHECK{250};
  // A new title is shown at most this often; of those that come meanwhile the latest is
  // shown when the time is up (at the next buffering check), the others never.
  static constexpr std::chrono::milliseconds TITLE_INTERVAL{250};
  static constexpr std::string_view ENDED_MESSAGE = "The station stopped broadcasting.";

  // The player entity, its engine at the saved volume. With `autoplay` it plays the saved
  // last station, or the default station when that is absent or not in the catalogue;
  // without, it selects the saved last station (when in the catalogue) as paused. The
  // bridge is made on the background executor and attached once made. Needs the settings
  // global.
  static gui::Entity<RadioPlayer> create(gui::AppContext& cx, bool autoplay,
                                         Backends backends = Backends::program());

  RadioPlayer(RadioPlayer&&) = default;
  RadioPlayer& operator=(RadioPlayer&&) = default;

  // Makes `station` current, records it as the last and most recent station and starts
  // it; emits PlayerEvent. Does nothing when it is current and its session runs.
  void play(const station::Station& station, gui::Context<RadioPlayer>& cx);
  // Ends the session; the error stays.
  void stop(gui::Context<RadioPlayer>& cx);
  // The volume for this and later sessions, kept inside 0..1. Not saved: the settings view
  // saves it once the slider is released, the media controls at each change.
  void set_volume(float volume, gui::Context<RadioPlayer>& cx);
  // Writes the volume into the settings, when it differs from the saved one.
  void save_volume(gui::AppContext& cx) const;

  // The selected station; once set never cleared, only replaced.
  const station::Station* current() const { return current_; }
  // Empty when the stream sent none yet. Follows the stream's titles at most every
  // TITLE_INTERVAL.
  const std::string& title() const { return title_; }
  const std::optional<std::string>& error() const { return error_; }
  bool is_playing() const { return is_playing_; }
  // A session runs but its audio does not play (yet).
  bool buffering() const { return buffering_; }
  // The running session's status (band levels, active flag); null without a session.
  const std::shared_ptr<audio::source::Status>& stream() const { return stream_; }
  float volume() const { return volume_; }

 private:
  RadioPlayer(std::unique_ptr<PlaybackEngine> engine, float volume);
  // The display's bridge once it has joined the bus (null: no display); shows the state now.
  void attach_media(std::unique_ptr<NowPlayingBridge> media);
  void handle_event(std::uint64_t id, const audio::Event& event, gui::Context<RadioPlayer>& cx);
  void handle_media_commands(const CommandBatch& batch, gui::Context<RadioPlayer>& cx);
  void show_pending_title(gui::Context<RadioPlayer>& cx);
  void forget_title();
  void check_session(gui::Context<RadioPlayer>& cx);
  void update_now_playing();
  void release_stream();

  std::unique_ptr<PlaybackEngine> engine_;
  // The engine-event task, the display's command task and the bridge's connecting task.
  std::vector<gui::Task<void>> tasks_;
  // Runs while a session does: the buffering flag and the title that waits.
  std::optional<gui::Task<void>> session_check_;
  std::string title_;
  std::optional<std::string> pending_title_;  // the latest title not shown yet
  std::optional<gui::TimePoint> title_shown_at_;
  std::optional<std::string> error_;
  const station::Station* current_ = nullptr;
  std::uint64_t stream_id_ = 0;  // meaningful while `stream_` is set
  std::shared_ptr<audio::source::Status> stream_;
  float volume_;
  bool is_playing_ = false;
  bool buffering_ = false;
  std::unique_ptr<NowPlayingBridge> media_;  // null: no display (yet) to update
};

}  // namespace halcyra::player
