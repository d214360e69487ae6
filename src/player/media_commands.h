#pragma once
// The display's commands as the main thread works them off: those that arrive while earlier
// ones still wait are merged, on the sending thread, into what they amount to, so that a
// flood costs the main thread a handful of station starts and settings saves.

#include <cstddef>
#include <mutex>
#include <optional>

#include "player/now_playing_bridge.h"

namespace halcyra::player {

// Commands merged: the latest volume, then the steps down the table, then the playing
// state they leave.
struct CommandBatch {
  // Play and Pause set the state, PlayPause turns it over; a step plays.
  enum class Playing { Unchanged, Toggle, Play, Pause };

  std::optional<float> volume;
  std::size_t next_steps = 0;
  Playing playing = Playing::Unchanged;  // after the steps

  bool empty() const { return !volume && next_steps == 0 && playing == Playing::Unchanged; }
  // `command` after those merged so far; Previous and position changes do nothing.
  void add(MediaCommand command);
};

// The batch waiting for the main thread. Any thread.
class CommandInbox {
 public:
  // Each true when the batch was empty before: the receiver is to be told of it.
  bool add(MediaCommand command);
  bool set_volume(float volume);
  // The waiting batch, leaving an empty one.
  CommandBatch take();

 private:
  std::mutex mutex_;
  CommandBatch batch_;
};

}  // namespace halcyra::player
