/*
 * Tests the radio player through a rig that supplies a fake audio engine, a fake now-playing
 * bridge, a temporary config directory and a test app whose clock the tests advance by hand. Each
 * test starts the player through the rig and then drives it. It plays, stops, sends engine events
 * tagged with a session number, or issues media commands. It then checks the player's state
 * against what reached the engine, the bridge, the saved settings file and the app's refresh and
 * notification counters. Table-driven tests build a fresh Rig per case so recorded calls never
 * leak between cases, while fixture tests call forget_calls after start so only the step under
 * test is counted.
 */
#include "player/radio_player.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <future>
#include <thread>

#include "gui/testing/app/test_app.h"
#include "settings/settings.h"
#include "support/hls_media.h"
#include "support/player_rig.h"
#include "support/scoped_env.h"

namespace halcyra::player {
namespace {

using namespace std::chrono_literals;
using station::Station;
using station::STATIONS;
using test_support::Rig;

// Throwing instead of falling back makes a renamed station fail the whole run loudly rather than
// silently testing another row.
const Station& station_named(std::string_view name) {
  for (const Station& station : STATIONS) {
    if (station.name == name) return station;
  }
  throw std::runtime_error("no station " + std::string(name));
}

// A reference into STATIONS itself, since the cases below compare station pointers and a copy
// would never match.
const Station& DEFAULT = station_named("Radio Paradise");

// The fixture is itself a Rig, so test bodies call start, play, send and the recording fields
// directly.
class RadioPlayerTest : public ::testing::Test, protected Rig {};

// Crosses autoplay with three saved-URL outcomes: a URL that matches no station behaves like no
// URL, so autoplay falls back to DEFAULT and a paused start leaves no current station and sends
// nothing to the bridge.
TEST(RadioPlayerCases, PlayOnLaunchPicksTheSavedStationOrTheDefault) {
  const Station& known = STATIONS[5];
  struct Case {
    const char* name;
    bool autoplay;
    std::optional<std::string> last;
    const Station* current;
    bool plays;
  };
  const Case cases[] = {
      {"autoplay, nothing saved", true, std::nullopt, &DEFAULT, true},
      {"autoplay, saved station", true, std::string(known.url), &known, true},
      {"autoplay, station gone", true, "https://gone.example/stream", &DEFAULT, true},
      {"paused, nothing saved", false, std::nullopt, nullptr, false},
      {"paused, saved station", false, std::string(known.url), &known, false},
      {"paused, station gone", false, "https://gone.example/stream", nullptr, false},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    Rig fixture;
    fixture.start(test.autoplay, test.last);
    const RadioPlayer& p = fixture.state();
    EXPECT_EQ(p.current(), test.current);
    EXPECT_EQ(p.is_playing(), test.plays);
    // Buffering equals is_playing right after start because the fake engine has not yet reported
    // active output, as the buffering test below relies on.
    EXPECT_EQ(p.buffering(), test.plays);
    EXPECT_EQ(p.volume(), 0.7f);
    EXPECT_EQ(fixture.engine->volumes, std::vector<float>{0.7f});
    EXPECT_EQ(fixture.engine->plays, test.plays
                                         ? std::vector<std::string>{std::string(test.current->url)}
                                         : std::vector<std::string>{});
    // The bridge is registered under an instance name carrying this process id.
    EXPECT_EQ(fixture.bridge->instance, "halcyra.instance" + std::to_string(getpid()));
    if (test.current) {
      EXPECT_EQ(fixture.bridge->updates,
                std::vector<NowPlayingEntry>{fixture.shown(*test.current, "", test.plays)});
    } else {
      EXPECT_TRUE(fixture.bridge->updates.empty());
    }
    if (test.plays) {
      ASSERT_FALSE(fixture.settings().recent_station_urls.empty());
      EXPECT_EQ(fixture.settings().recent_station_urls.front(), test.current->url);
      ASSERT_TRUE(fixture.saved_file());
      EXPECT_EQ(fixture.saved_file()->last_station_url, test.current->url);
    } else {
      // Settings are only written once something plays, so the paused cases leave no file behind.
      EXPECT_FALSE(fixture.saved_file()) << "nothing to save without playing";
    }
  }
}

TEST_F(RadioPlayerTest, PlayingTheRunningStationAgainChangesNothing) {
  start(true, std::string(STATIONS[3].url));
  forget_calls();
  // Deleting the file after start lets a still-missing file prove that replaying the running
  // station writes nothing.
  std::filesystem::remove(config.path() / "halcyra" / "settings.json");
  const auto refreshes = app.cx().refresh_count();

  play(STATIONS[3]);
  EXPECT_TRUE(engine->plays.empty());
  EXPECT_FALSE(saved_file());
  EXPECT_EQ(app.cx().refresh_count(), refreshes);
  EXPECT_EQ(player_events, 0);
  EXPECT_EQ(notified, 0);
  EXPECT_TRUE(bridge->updates.empty());

  // Once stopped it starts again.
  stop();
  // After stop the same station counts as a fresh start, with one engine play and one player
  // event.
  play(STATIONS[3]);
  EXPECT_EQ(engine->plays, std::vector<std::string>{std::string(STATIONS[3].url)});
  EXPECT_TRUE(state().is_playing());
  EXPECT_EQ(player_events, 1);
}

TEST_F(RadioPlayerTest, AVolumeOutsideZeroToOneIsKeptInsideAndSavedOnlyWhenItChanged) {
  start(false);
  forget_calls();
  const auto refreshes = app.cx().refresh_count();
  // Each pair is the asked volume and the clamped one: 1.7 becomes 1.0, -0.5 becomes 0.0, 0.25 is
  // kept.
  for (const auto& [asked, kept] : {std::pair{1.7f, 1.0f}, {-0.5f, 0.0f}, {0.25f, 0.25f}}) {
    SCOPED_TRACE(asked);
    with_player([asked](RadioPlayer& p, gui::Context<RadioPlayer>& cx) {
      p.set_volume(asked, cx);
      p.save_volume(cx);
    });
    EXPECT_EQ(state().volume(), kept);
    EXPECT_EQ(engine->volumes.back(), kept);
    EXPECT_EQ(settings().volume, kept);
    ASSERT_TRUE(saved_file());
    EXPECT_EQ(saved_file()->volume, kept);
  }
  // One refresh per set_volume call over the three rounds.
  EXPECT_EQ(app.cx().refresh_count(), refreshes + 3);
  std::filesystem::remove(config.path() / "halcyra" / "settings.json");
  // Saving the unchanged 0.25 must not recreate the deleted file.
  with_player([](RadioPlayer& p, gui::Context<RadioPlayer>& cx) { p.save_volume(cx); });
  EXPECT_FALSE(saved_file()) << "the same volume is not written again";
}

TEST_F(RadioPlayerTest, AStationThatFailsToStartStaysCurrentAndRecordedWithTheMessage) {
  start(true, std::string(STATIONS[3].url));  // a session runs
  forget_calls();
  // The next engine play fails with this error, and its context string is the message the player
  // should expose.
  engine->fail_next = Error::other("device busy").context("No audio output: device busy");
  play(STATIONS[7]);
  const RadioPlayer& p = state();
  // The failed station still becomes current and is recorded in recents and the file, so the
  // display names what failed.
  EXPECT_EQ(p.current(), &STATIONS[7]);
  EXPECT_EQ(p.error(), "No audio output: device busy");
  EXPECT_FALSE(p.is_playing());
  EXPECT_FALSE(p.buffering());
  EXPECT_EQ(p.stream(), nullptr);
  EXPECT_EQ(player_events, 1);
  EXPECT_EQ(notified, 1);
  ASSERT_FALSE(settings().recent_station_urls.empty());
  EXPECT_EQ(settings().recent_station_urls.front(), STATIONS[7].url);
  ASSERT_TRUE(saved_file());
  EXPECT_EQ(saved_file()->last_station_url, STATIONS[7].url);
  EXPECT_EQ(bridge->updates.back(), shown(STATIONS[7], "", false));

  // Choosing it again tries again and clears the error.
  play(STATIONS[7]);
  // Two plays since forget_calls, so the failed attempt was recorded too and the retry reached the
  // engine again.
  EXPECT_EQ(engine->plays.size(), 2u);
  EXPECT_EQ(state().error(), std::nullopt);
  EXPECT_TRUE(state().is_playing());
}

TEST_F(RadioPlayerTest, TitlesOfTheRunningSessionAloneAreShown) {
  start(true, std::string(STATIONS[0].url));  // session 1
  struct Step {
    const char* name;
    std::function<void()> act;
    std::string title;
    int notifications;
  };
  // Empty and repeated titles are ignored. Once session 2 begins, events tagged with session 1 are
  // dropped, including an ended event that would otherwise stop playback. A late title after stop
  // is dropped too.
  const Step steps[] = {
      {"a title", [&] { send(1, audio::Event::title("A - One")); }, "A - One", 1},
      {"an empty title", [&] { send(1, audio::Event::title("")); }, "A - One", 0},
      {"the same title", [&] { send(1, audio::Event::title("A - One")); }, "A - One", 0},
      {"another station", [&] { play(STATIONS[1]); }, "", 1},  // session 2
      {"the earlier session's title", [&] { send(1, audio::Event::title("Old")); }, "", 0},
      {"the earlier session's end", [&] { send(1, audio::Event::ended()); }, "", 0},
      {"the new session's title", [&] { send(2, audio::Event::title("B - Two")); }, "B - Two", 1},
      {"stop", [&] { stop(); }, "", 1},
      {"a title after the stop", [&] { send(2, audio::Event::title("Late")); }, "", 0},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    // Reset per step so each row counts only its own notifications.
    notified = 0;
    step.act();
    EXPECT_EQ(state().title(), step.title);
    EXPECT_EQ(notified, step.notifications);
    // Current stays set even after stop, so the dereference holds for every step.
    const Station& current = *state().current();
    EXPECT_EQ(bridge->updates.back(), shown(current, step.title, state().is_playing()));
  }
  EXPECT_EQ(state().error(), std::nullopt);
  // Only session 1 from start and session 2 from STATIONS[1] reached the engine.
  EXPECT_EQ(engine->plays.size(), 2u);
}

// A stream can send a title with every few bytes: the display and the views follow at
// most every TITLE_INTERVAL, with the latest title.
TEST_F(RadioPlayerTest, AFloodOfTitlesIsShownAFewTimesASecondEndingWithTheLatest) {
  start(true, std::string(STATIONS[0].url));
  forget_calls();
  send(1, audio::Event::title("Song 0"));
  EXPECT_EQ(state().title(), "Song 0") << "the first title at once";

  // Two seconds with a new title every millisecond.
  int sent = 1;
  // 1999 more titles, one per simulated millisecond, spanning about two seconds.
  for (; sent < 2000; ++sent) {
    send(1, audio::Event::title("Song " + std::to_string(sent)));
    app.advance(1ms);
  }
  const std::string last = "Song " + std::to_string(sent - 1);
  // The upper bound is one update per TITLE_INTERVAL over two seconds plus the immediate first
  // one; with an interval of 250ms that would be 2s / 250ms + 1 = 9.
  const int most = 2s / RadioPlayer::TITLE_INTERVAL + 1;
  EXPECT_LE(int(bridge->updates.size()), most);
  // The lower bound shows the throttle keeps updating during the flood instead of holding every
  // title until it ends.
  EXPECT_GE(int(bridge->updates.size()), most / 2);
  EXPECT_LE(notified, most);

  // Waiting two intervals lets any title still held back by the throttle be shown.
  app.advance(RadioPlayer::TITLE_INTERVAL * 2);
  EXPECT_EQ(state().title(), last);
  EXPECT_EQ(bridge->updates.back(), shown(STATIONS[0], last, true));

  // A new session's first title is shown at once again, the old one's waiting title never.
  send(1, audio::Event::title("Waiting"));
  play(STATIONS[1]);
  send(2, audio::Event::title("B - First"));
  EXPECT_EQ(state().title(), "B - First");
  app.advance(1s);
  EXPECT_EQ(state().title(), "B - First");
}

TEST(RadioPlayerCases, AFailedOrEndedStreamStopsWithItsMessage) {
  struct Case {
    audio::Event event;
    std::string message;
  };
  // An ended stream carries no text of its own, so the player supplies a fixed message for it.
  const Case cases[] = {
      {audio::Event::error("The connection timed out."), "The connection timed out."},
      {audio::Event::ended(), "The station stopped broadcasting."},
      {audio::Event::no_output("No audio output: device busy"), "No audio output: device busy"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.message);
    Rig fixture;
    fixture.start(true, std::string(STATIONS[2].url));
    // A title is sent first so the test can check that the failure clears it.
    fixture.send(1, audio::Event::title("A - Song"));
    fixture.send(1, test.event);
    const RadioPlayer& p = fixture.state();
    EXPECT_EQ(p.error(), test.message);
    EXPECT_FALSE(p.is_playing());
    EXPECT_FALSE(p.buffering());
    EXPECT_EQ(p.stream(), nullptr);
    EXPECT_EQ(p.title(), "");
    // Start did not forget calls, so this single stop is the one the player issues on the failure
    // event.
    EXPECT_EQ(fixture.engine->stops, 1);
    EXPECT_EQ(fixture.bridge->updates.back(), fixture.shown(STATIONS[2], "", false));

    // Stop keeps the message; the next play clears it.
    fixture.stop();
    EXPECT_EQ(fixture.state().error(), test.message);
    fixture.play(STATIONS[2]);
    EXPECT_EQ(fixture.state().error(), std::nullopt);
  }
}

// The timings show the player polling the engine status every 250ms: at 249ms buffering is
// unchanged, and at 250ms it flips.
TEST_F(RadioPlayerTest, BufferingFollowsTheActiveFlagAtEveryQuarterSecond) {
  start(true);
  EXPECT_TRUE(state().buffering());
  app.advance(1s);
  EXPECT_TRUE(state().buffering()) << "no audio yet";

  notified = 0;
  engine->status->active = true;
  app.advance(249ms);
  EXPECT_TRUE(state().buffering()) << "before the next check";
  app.advance(1ms);
  EXPECT_FALSE(state().buffering());
  EXPECT_EQ(notified, 1);
  app.advance(1s);
  EXPECT_EQ(notified, 1) << "notified only on a change";

  // Losing active output while playing re-enters buffering without stopping the session.
  engine->status->active = false;  // the output ran dry
  app.advance(250ms);
  EXPECT_TRUE(state().buffering());
  EXPECT_TRUE(state().is_playing());

  // After stop, polling neither changes buffering nor notifies.
  stop();
  notified = 0;
  app.advance(1s);
  EXPECT_FALSE(state().buffering());
  EXPECT_EQ(notified, 0);
}

TEST(RadioPlayerCases, MediaCommandsStartStopAndStepThroughTheTable) {
  const Station& last = STATIONS.back();
  // The table's ends are pinned so the wrap-around case can expect STATIONS[0] after the last row.
  ASSERT_EQ(last.name, "SomaFM Covers");
  ASSERT_EQ(STATIONS.front().name, "Rock & Pop 95.9");
  struct Case {
    const char* name;
    std::optional<const Station*> current;  // none: no current station; null: not playing
    bool playing;
    MediaCommand command;
    std::vector<std::string> plays;
    int stops;
    bool playing_after;
  };
  const auto url = [](const Station& s) { return std::string(s.url); };
  // NextTrack plays the following row even when stopped and wraps at the end. PreviousTrack and
  // ChangePlaybackPosition change nothing, and Play or NextTrack without a current station do
  // nothing.
  const Case cases[] = {
      {"play while stopped", &STATIONS[4], false, MediaCommand::Play, {url(STATIONS[4])}, 0, true},
      {"play while playing", &STATIONS[4], true, MediaCommand::Play, {}, 0, true},
      {"play without a station", std::nullopt, false, MediaCommand::Play, {}, 0, false},
      {"pause", &STATIONS[4], true, MediaCommand::Pause, {}, 1, false},
      {"toggle while playing", &STATIONS[4], true, MediaCommand::TogglePlayPause, {}, 1, false},
      {"toggle while stopped",
       &STATIONS[4],
       false,
       MediaCommand::TogglePlayPause,
       {url(STATIONS[4])},
       0,
       true},
      {"next", &STATIONS[4], true, MediaCommand::NextTrack, {url(STATIONS[5])}, 0, true},
      {"next on the last row", &last, false, MediaCommand::NextTrack, {url(STATIONS[0])}, 0, true},
      {"next without a station", std::nullopt, false, MediaCommand::NextTrack, {}, 0, false},
      {"previous", &STATIONS[4], true, MediaCommand::PreviousTrack, {}, 0, true},
      {"position", &STATIONS[4], true, MediaCommand::ChangePlaybackPosition, {}, 0, true},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    Rig fixture;
    if (!test.current) {
      // A paused start with no saved URL leaves no current station, as the first test shows.
      fixture.start(false);
    } else {
      fixture.start(test.playing, std::string((*test.current)->url));
    }
    fixture.forget_calls();
    fixture.command(test.command);
    EXPECT_EQ(fixture.engine->plays, test.plays);
    EXPECT_EQ(fixture.engine->stops, test.stops);
    EXPECT_EQ(fixture.state().is_playing(), test.playing_after);
  }
}

TEST_F(RadioPlayerTest, RaiseRunsTheInstalledHandlerOnTheMainThread) {
  start(false);
  // Raising from another thread before any RaiseHandler global exists must be a harmless no-op.
  std::thread([&] { bridge->handlers.raise(); }).join();
  app.run_until_parked();  // no handler yet: nothing happens

  const auto main = std::this_thread::get_id();
  int raised = 0;
  app.cx().set_global(RaiseHandler{[&](gui::AppContext&) {
    EXPECT_EQ(std::this_thread::get_id(), main);
    ++raised;
  }});
  std::thread([&] { bridge->handlers.raise(); }).join();
  // The raise is posted to the main loop rather than run on the raising thread, so nothing happens
  // until the loop runs.
  EXPECT_EQ(raised, 0);
  app.run_until_parked();
  EXPECT_EQ(raised, 1);
}

// Joining the session bus may keep the bridge waiting: the player plays meanwhile, and the
// bridge, once joined, shows what is current by then.
TEST(RadioPlayerBridge, ThePlayerPlaysBeforeItsBridgeHasJoinedTheBus) {
  Rig rig;
  std::promise<void> joined;
  // Set by hand because this test creates the player itself instead of calling the rig's start.
  rig.app.cx().set_global(settings::Settings::defaults());
  // The gated factory blocks on the shared future before delegating to the rig's recording
  // factory, so the bridge cannot be built until joined is set.
  BridgeFactory gated = [record = rig.bridge_factory, gate = joined.get_future().share()](
                            std::string_view instance, BridgeHandlers handlers) {
    gate.wait();
    return record(instance, std::move(handlers));
  };
  rig.player = RadioPlayer::create(rig.app.cx(), true, {fake_engine(rig.engine), gated});
  rig.app.run_ready();
  EXPECT_EQ(rig.engine->plays, std::vector<std::string>{std::string(DEFAULT.url)});
  EXPECT_TRUE(rig.state().is_playing());
  rig.player->update(rig.app.cx(),
                     [](RadioPlayer& p, gui::Context<RadioPlayer>& cx) { p.set_volume(0.3f, cx); });
  rig.app.run_ready();

  joined.set_value();
  rig.app.run_until_parked();
  EXPECT_EQ(rig.bridge->instance, "halcyra.instance" + std::to_string(getpid()));
  // The bridge receives the volume set before it joined, and exactly one update with the state
  // current at join time rather than the earlier history.
  EXPECT_EQ(rig.bridge->volumes, std::vector<float>{0.3f});
  EXPECT_EQ(rig.bridge->updates, std::vector<NowPlayingEntry>{rig.shown(DEFAULT, "", true)});
}

}  // namespace
}  // namespace halcyra::player
