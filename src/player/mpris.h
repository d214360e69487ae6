#pragma once
// The Now Playing bridge of this platform: an MPRIS2 media player on the session bus under
// the names of mpris_protocol.h, answered on a thread of its own so that clients never wait
// for the main thread. A live stream has no
// position: seeking is refused by CanSeek, and Seek and SetPosition change nothing.

#include <memory>
#include <string_view>

#include "player/now_playing_bridge.h"

namespace halcyra::player {

class MprisBridge final : public NowPlayingBridge {
 public:
  // Connects to the session bus and takes the name; blocks on the bus, so any thread may
  // call it for the main thread. Null without a Qt application or a session bus, or when
  // the name is taken; the reason is logged.
  static std::unique_ptr<MprisBridge> connect(std::string_view instance, BridgeHandlers handlers);
  // Gives up the name and leaves the bus.
  ~MprisBridge() override;
  MprisBridge(const MprisBridge&) = delete;
  MprisBridge& operator=(const MprisBridge&) = delete;

  // Stores the entry for clients to read and sends PropertiesChanged.
  void update(const NowPlayingEntry& entry) override;
  // Stores the volume for clients to read and sends PropertiesChanged when it changed.
  void show_volume(float volume) override;

  struct Impl;

 private:
  explicit MprisBridge(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace halcyra::player
