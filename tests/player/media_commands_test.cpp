#include "player/media_commands.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace halcyra::player {
namespace {

using enum MediaCommand;
using Playing = CommandBatch::Playing;

TEST(CommandBatch, CommandsReduceToWhatTheyAmountTo) {
  struct Case {
    const char* name;
    std::vector<MediaCommand> commands;
    std::size_t steps;
    Playing playing;
  };
  const Case cases[] = {
      {"nothing", {}, 0, Playing::Unchanged},
      {"one toggle", {TogglePlayPause}, 0, Playing::Toggle},
      {"two toggles cancel", {TogglePlayPause, TogglePlayPause}, 0, Playing::Unchanged},
      {"three toggles", {TogglePlayPause, TogglePlayPause, TogglePlayPause}, 0, Playing::Toggle},
      {"the last of play and pause", {Play, Pause, Play, Pause}, 0, Playing::Pause},
      {"toggle after play", {Play, TogglePlayPause}, 0, Playing::Pause},
      {"toggle after pause", {Pause, TogglePlayPause}, 0, Playing::Play},
      {"play after toggles", {TogglePlayPause, Play}, 0, Playing::Play},
      {"steps counted", {NextTrack, NextTrack, NextTrack}, 3, Playing::Unchanged},
      // A step plays, whatever was asked before it; what comes after it applies.
      {"a step after pause", {Pause, NextTrack}, 1, Playing::Unchanged},
      {"pause after steps", {NextTrack, NextTrack, Pause}, 2, Playing::Pause},
      {"toggle after a step", {NextTrack, TogglePlayPause}, 1, Playing::Toggle},
      {"previous and seeking do nothing",
       {PreviousTrack, ChangePlaybackPosition},
       0,
       Playing::Unchanged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CommandBatch batch;
    for (MediaCommand command : c.commands) batch.add(command);
    EXPECT_EQ(batch.next_steps, c.steps);
    EXPECT_EQ(batch.playing, c.playing);
    EXPECT_EQ(batch.empty(), c.steps == 0 && c.playing == Playing::Unchanged);
  }
}

// Only the send that finds the inbox empty wakes the receiver; every command sent from any
// thread is in one of the batches taken.
TEST(CommandInbox, OnlyTheFirstOfAWaitingBatchWakesAndNothingIsLost) {
  CommandInbox inbox;
  EXPECT_TRUE(inbox.add(NextTrack));
  EXPECT_FALSE(inbox.add(NextTrack));
  EXPECT_FALSE(inbox.set_volume(0.5f));
  EXPECT_FALSE(inbox.add(PreviousTrack));
  CommandBatch taken = inbox.take();
  EXPECT_EQ(taken.next_steps, 2u);
  EXPECT_EQ(taken.volume, 0.5f);
  EXPECT_TRUE(inbox.take().empty());
  EXPECT_FALSE(inbox.add(PreviousTrack)) << "a command that does nothing wakes nobody";
  EXPECT_TRUE(inbox.set_volume(0.25f));

  inbox.take();
  std::size_t steps = 0, wakes = 0;
  std::atomic<bool> sending = true;
  std::thread sender([&] {
    for (int i = 0; i < 10'000; ++i) wakes += inbox.add(NextTrack);
    sending = false;
  });
  while (sending) steps += inbox.take().next_steps;
  sender.join();
  steps += inbox.take().next_steps;
  EXPECT_EQ(steps, 10'000u);
  EXPECT_GE(wakes, 1u);
}

}  // namespace
}  // namespace halcyra::player
