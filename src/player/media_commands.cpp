/*
 * Merges media commands into a CommandBatch under the inbox's mutex, so any thread can post while
 * the main thread takes the whole batch at once and leaves an empty one behind. The add methods
 * report whether this post turned an empty batch into a pending one, so the receiver is woken once
 * per batch rather than once per command.
 */
#include "player/media_commands.h"

#include <utility>

namespace halcyra::player {

void CommandBatch::add(MediaCommand command) {
  switch (command) {
    case MediaCommand::Play:
      playing = Playing::Play;
      return;
    case MediaCommand::Pause:
      playing = Playing::Pause;
      return;
    case MediaCommand::TogglePlayPause:
      // Example: Unchanged toggled gives Toggle, and a second toggle gives Unchanged again; after
      // Play a toggle gives Pause, and after Pause it gives Play.
      playing = playing == Playing::Unchanged ? Playing::Toggle
                : playing == Playing::Toggle  ? Playing::Unchanged
                : playing == Playing::Play    ? Playing::Pause
                                              : Playing::Play;
      return;
    case MediaCommand::NextTrack:
      // The step plays the next station whatever came before it.
      ++next_steps;
      playing = Playing::Unchanged;
      return;
    case MediaCommand::PreviousTrack:
    // These leave the batch as it was, so a batch holding only these stays empty.
    case MediaCommand::ChangePlaybackPosition:
      return;
  }
}

bool CommandInbox::add(MediaCommand command) {
  std::lock_guard lock(mutex_);
  const bool was_empty = batch_.empty();
  batch_.add(command);
  // The emptiness is checked again after the add, because a Previous or a position change leaves
  // an empty batch empty and needs no wake.
  return was_empty && !batch_.empty();
}

bool CommandInbox::set_volume(float volume) {
  std::lock_guard lock(mutex_);
  const bool was_empty = batch_.empty();
  batch_.volume = volume;
  // A volume always makes the batch non-empty, so was_empty alone decides.
  return was_empty;
}

CommandBatch CommandInbox::take() {
  std::lock_guard lock(mutex_);
  // std::exchange hands back the batch and resets it to a default, empty one in a single step
  // under the lock.
  return std::exchange(batch_, {});
}

}  // namespace halcyra::player
