#pragma once
// The seam between the player and the system's Now Playing display: what the player shows
// there, the remote commands the display sends back, and the bridge interface that the
// program implements on MPRIS and tests replace with a recorder.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace halcyra::gui {
class AppContext;
}

namespace halcyra::player {

enum class MediaCommand {
  Play,
  Pause,
  TogglePlayPause,
  NextTrack,
  PreviousTrack,
  ChangePlaybackPosition,
};

// The display's one entry: no album, artwork, duration or position.
struct NowPlayingEntry {
  std::string title;
  std::string artist;
  bool playing = false;  // Playing, else Paused

  bool operator==(const NowPlayingEntry&) const = default;
};

// What a bridge calls when the display asks for something; any thread.
struct BridgeHandlers {
  std::function<void(MediaCommand)> command;
  std::function<void()> raise;        // show the application's window
  std::function<void(float)> volume;  // set the player's volume, 0..1
};

class NowPlayingBridge {
 public:
  virtual ~NowPlayingBridge() = default;
  // Main thread. Replaces what the display shows and tells its listeners.
  virtual void update(const NowPlayingEntry& entry) = 0;
  // Main thread. The player's volume (0..1), for the display to show and tell.
  virtual void show_volume(float volume) = 0;
};

// Makes the bridge of a player from its instance name; null when there is no display. Runs
// off the main thread, which then uses and drops the bridge.
using BridgeFactory =
    std::function<std::unique_ptr<NowPlayingBridge>(std::string_view instance, BridgeHandlers)>;

// Application global: what a request of the display to show the window does (the reopen
// path), installed by the window start-up. Runs on the main thread; without it, nothing.
struct RaiseHandler {
  std::function<void(gui::AppContext&)> raise;
};

}  // namespace halcyra::player
