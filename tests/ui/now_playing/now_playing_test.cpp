// The player tab's view over a player with a scripted engine, drawn offscreen on a fake
// clock, with song lookups and artwork served by a local HTTP server.

#include "ui/now_playing/now_playing.h"

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QObject>
#include <QUrl>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "assets/assets.h"
#include "gui/testing/test_window.h"
#include "support/http_server.h"
#include "support/picture_bytes.h"
#include "support/player_rig.h"
#include "support/scoped_env.h"

namespace halcyra::ui::now_playing {

// Takes the addresses the view hands to the desktop.
class UrlCatcher : public QObject {
  Q_OBJECT

 public:
  // Holds the encoded addresses in the order `open` received them.
  std::vector<std::string> opened;

 public Q_SLOTS:
  // `QDesktopServices` calls this slot by the name `"open"` given to `setUrlHandler`, so the name
  // has to stay as it is.
  void open(const QUrl& url) { opened.push_back(url.toEncoded().toStdString()); }
};

namespace {

using namespace std::chrono_literals;
using test_support::HttpServer;
using test_support::Reply;

const station::Station STATION{"Test Radio One", "DE", "http://127.0.0.1:9/one", std::nullopt};

// Raw titles are unique per test: the lookup cache is process-wide.
std::string unique_title(std::string_view base) {
  // The counter is shared by all tests in the process, so no two titles repeat and a cached answer
  // from an earlier test can never be reused.
  static int counter = 0;
  return std::string(base) + " " + std::to_string(++counter);
}

// Builds a search answer with one result. `collectionName` and the year of `releaseDate` become
// the summary line, and the caller supplies the artwork address.
std::string found_song(const std::string& artwork) {
  return R"({"results":[{"artistName":"Nina Blue","collectionName":"Late",)"
         R"("releaseDate":"2003-04-01T00:00:00Z","artworkUrl100":")" +
         artwork + R"("}]})";
}

// Creates missing parent directories first, because the temporary `ofstream` would otherwise fail
// to open.
void write_file(const std::filesystem::path& file, const std::string& text) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

// A player in a private home, the view of it and a window showing it.
struct ViewRig {
  // `home` is declared first so that it exists before the environment overrides use its path.
  // Members are destroyed in reverse order, so the variables are restored before the directory
  // goes away.
  test_support::TempDir home;
  // These variables point the XDG cache, data, system-data and config lookups into the private
  // home. The lookup cache and any installed desktop entries therefore come only from this test.
  test_support::ScopedEnv cache{"XDG_CACHE_HOME", (home.path() / "cache").string()};
  test_support::ScopedEnv data{"XDG_DATA_HOME", (home.path() / "data").string()};
  test_support::ScopedEnv data_dirs{"XDG_DATA_DIRS", (home.path() / "system").string()};
  test_support::ScopedEnv config_dirs{"XDG_CONFIG_DIRS", (home.path() / "etc").string()};
  test_support::Rig rig{gui::TestApp::Platform::QtGui};
  HttpServer server;
  // Both are optional so that `open` can create them late and can replace the view on a second
  // call.
  std::optional<gui::testing::TestWindow> w;
  std::optional<gui::Entity<NowPlaying>> view;

  gui::AppContext& cx() { return rig.app.cx(); }
  // The view gets the local server's origin as its lookup base, and the window is 350 wide.
  // `settle` at the end draws the first frame.
  void open(float height = 467) {
    if (!rig.player) rig.start(false);
    view = cx().new_entity<NowPlaying>([&](gui::Context<NowPlaying>& vcx) {
      return NowPlaying::create(*rig.player, vcx, server.origin());
    });
    w.emplace(cx(), gui::Size{350, height}, std::make_shared<assets::Assets>());
    w->show(gui::AnyView(*view, cx()));
    settle();
  }
  // Lets lookups and loads finish and draws what they asked for.
  void settle() {
    // Pending work is finished before the frame is drawn, so the frame shows every state change
    // that work caused.
    rig.app.run_until_parked();
    w->tick();
  }
  void play() {
    rig.play(STATION);
    // `settle` dereferences `w`, so it is called only once a window exists.
    if (w) settle();
  }
  void title(const std::string& text) {
    rig.send(rig.engine->last_id, audio::Event::title(text));
    if (w) settle();
  }
  const NowPlaying& state() { return view->read(cx()); }
  // Returns the text of the element drawn with that id.
  std::string text(const char* id) { return w->element(id).text; }
};

struct NowPlayingView : ::testing::Test, ViewRig {};

// Each case builds its own `ViewRig`, with its own temporary home and server. Starting with the
// first station's URL gives a current station without playing it.
TEST(NowPlayingViews, WithoutATitleShowTheStationAndWhatThePlayerDoes) {
  struct Case {
    const char* name;
    std::function<void(ViewRig&)> act;
    const char* status;
  };
  for (const Case& c : {
           Case{"selected, not started", [](ViewRig&) {}, "Stopped"},
           Case{"playing", [](ViewRig& t) { t.play(); }, "Waiting for song info…"},
           Case{"stopped", [](ViewRig& t) { t.play(), t.rig.stop(); }, "Stopped"},
           Case{"failed",
                [](ViewRig& t) {
                  t.play();
                  t.rig.send(t.rig.engine->last_id, audio::Event::error("Connection refused."));
                },
                "Couldn't play this station"},
       }) {
    SCOPED_TRACE(c.name);
    ViewRig t;
    t.rig.start(false, std::string(station::STATIONS[0].url));
    t.open();
    c.act(t);
    t.settle();
    const station::Station& shown = *t.rig.state().current();
    EXPECT_EQ(t.text("station-name"), shown.name);
    EXPECT_EQ(t.text("status"), c.status);
    // Only checked when there is no error, because the chip takes the room `bar-station-name`
    // would use.
    if (!t.rig.state().error()) {  // the error chip takes room of its own
      EXPECT_EQ(t.text("bar-station-name"), shown.name);
    }
    EXPECT_EQ(t.text("bar-country"), shown.country_name());
    EXPECT_FALSE(t.w->has("song-title"));
    EXPECT_FALSE(t.w->has("Find on Spotify"));
  }
}

TEST_F(NowPlayingView, WithoutAStationTheViewIsEmpty) {
  open();
  EXPECT_FALSE(w->has("station-name"));
  EXPECT_FALSE(w->has("play"));
}

TEST_F(NowPlayingView, AFoundSongShowsItsLinesAfterTheSpinner) {
  // The 300 ms delay keeps the answer away long enough for the asked-but-unanswered state to be
  // drawn.
  server.route("/search",
               Reply::ok("").delay(300ms).body(found_song("http://127.0.0.1:9/a/100x100bb.jpg")));
  open();
  play();
  const std::string raw = "Nina Blue - " + unique_title("Night Train");
  rig.engine->send(rig.engine->last_id, audio::Event::title(raw));
  // `run_ready` runs only tasks that are already ready, unlike `settle`, so the delayed reply has
  // not arrived by the next frame.
  rig.app.run_ready();
  w->tick();
  // Asked, not answered: the parsed lines and the spinner.
  EXPECT_TRUE(state().looking_up);
  EXPECT_EQ(text("song-title"), song_info::SongInfo::parsed(raw).title);
  EXPECT_EQ(text("artist"), "Nina Blue");
  EXPECT_TRUE(w->has("details-loading"));
  EXPECT_FALSE(w->has("summary"));

  settle();
  EXPECT_FALSE(state().looking_up);
  // "Late" is the `collectionName` and 2003 the year of the `releaseDate`.
  EXPECT_EQ(text("summary"), "Late · 2003");
  EXPECT_FALSE(w->has("details-loading"));
  EXPECT_TRUE(w->has("Find on Spotify"));
  EXPECT_FALSE(w->has("station-name"));
}

TEST_F(NowPlayingView, AFailedLookupLeavesTheParsedTitleAndABlankDetailsLine) {
  server.route("/search", Reply::status(500));
  open();
  play();
  const std::string raw = unique_title("Just A Title");
  title(raw);
  ASSERT_TRUE(state().info);
  EXPECT_EQ(text("song-title"), raw);
  EXPECT_FALSE(w->has("artist"));
  // The summary is a single space rather than missing, so the details line is still laid out.
  EXPECT_EQ(text("summary"), " ");
  // Without artist and album there is nothing to search for.
  EXPECT_FALSE(w->has("Find on Spotify"));
}

TEST_F(NowPlayingView, TheSameTitleAgainChangesNothingAndANewOneDropsTheOldAnswer) {
  server.route("/search", Reply::ok("").delay(400ms).body(found_song("x")));
  open();
  play();
  const std::string first = "Nina Blue - " + unique_title("First");
  rig.engine->send(rig.engine->last_id, audio::Event::title(first));
  rig.app.run_ready();
  const auto changed_at = state().title_changed_at;
  ASSERT_TRUE(changed_at);

  // A notification without a new title must neither restart the title timer nor send a second
  // search.
  rig.app.advance(100ms);
  // A repeat reaches the view only as a notification of the player.
  rig.with_player(
      [](player::RadioPlayer&, gui::Context<player::RadioPlayer>& pcx) { pcx.notify(); });
  EXPECT_EQ(state().title_changed_at, changed_at);
  EXPECT_TRUE(server.wait_for_requests(1, 2s));
  EXPECT_EQ(server.requests().size(), 1u);

  // The second title arrives while the first is still being looked up, once the player
  // shows a new title again.
  rig.app.advance(player::RadioPlayer::TITLE_INTERVAL);
  server.route("/search", Reply::status(404));
  const std::string second = "Other - " + unique_title("Second");
  rig.send(rig.engine->last_id, audio::Event::title(second));
  settle();
  EXPECT_EQ(state().title, second);
  ASSERT_TRUE(state().info);
  EXPECT_EQ(state().info->artist, "Other");  // parsed, not the first title's "Nina Blue"
  EXPECT_FALSE(state().info->album);
  EXPECT_EQ(text("song-title"), song_info::SongInfo::parsed(second).title);
}

TEST_F(NowPlayingView, TheArtworkReplacesTheLogoOnceLoaded) {
  // A 64 × 64 image filled with one red colour. Only the 600x600bb path is served, although the
  // answer names 100x100bb.
  const auto png = test_support::encode(test_support::filled(64, 64, QColor(0xd02020)), "PNG");
  server.route("/a/600x600bb.png",
               Reply::ok(std::string(reinterpret_cast<const char*>(png.data()), png.size())));
  server.route("/search", Reply::ok(found_song(server.url("/a/100x100bb.png"))));
  open();
  play();
  title("Nina Blue - " + unique_title("Cover"));
  settle();                // the artwork's load was started by the first drawing with the answer
  rig.app.advance(500ms);  // the glow has faded in with the start
  w->tick();
  ASSERT_TRUE(w->has("artwork-image"));
  EXPECT_TRUE(state().artwork_at);
  EXPECT_TRUE(w->has("artwork-glow"));
  // The colour at the artwork's centre must be strongly red and weakly green, which means the
  // served image was drawn there.
  const QColor middle = w->driver().image().pixelColor(
      QPoint(int(w->center("artwork").x), int(w->center("artwork").y)));
  EXPECT_GT(middle.red(), 150);
  EXPECT_LT(middle.green(), 80);
}

// Once the artwork has entered (0.45 s), the rest of a title change's entrance repaints
// the lines and links that still rise, not the window.
TEST_F(NowPlayingView, OnceTheArtworkHasEnteredATitleChangeRepaintsOnlyTheRisingLines) {
  const auto png = test_support::encode(test_support::filled(64, 64, QColor(0xd02020)), "PNG");
  server.route("/a/600x600bb.png",
               Reply::ok(std::string(reinterpret_cast<const char*>(png.data()), png.size())));
  server.route("/search", Reply::ok(found_song(server.url("/a/100x100bb.png"))));
  // The height is 566, and the two-second advance lets the first title's entrance finish before
  // the second title arrives.
  open(566);
  play();
  title("Nina Blue - " + unique_title("One"));
  rig.app.advance(2s);
  settle();
  rig.app.advance(player::RadioPlayer::TITLE_INTERVAL);
  title("Nina Blue - " + unique_title("Two"));
  ASSERT_TRUE(w->has("artwork-image"));
  const QRegion window(0, 0, 350, 566);
  int whole = 0, partial = 0;
  // Steps through 900 ms in 16 ms frames, counting the frames whose damage is the whole window.
  // From 500 ms on, the artwork has entered, and each frame's damage must lie within the rising
  // lines or the buffering spinner.
  for (int ms = 16; ms <= 900; ms += 16) {
    SCOPED_TRACE(ms);
    rig.app.advance(16ms);
    settle();
    const QRegion damage = w->window().damage();
    if (damage == window) ++whole;
    if (ms < 500) continue;
    // Where the lines and links rise through (12 points), and the buffering spinner of the
    // player bar.
    const gui::Bounds top = w->bounds("song-title"), bottom = w->bounds("Find Lyrics");
    QRegion rising = gui::testing::with_antialiasing(gui::testing::pixels_of(
        {{0, top.top() - 12}, {350, bottom.bottom() - top.top() + 2 * 12}}));
    if (w->has("buffering"))
      rising += gui::testing::with_antialiasing(gui::testing::pixels_of(w->bounds("buffering")));
    // Damage of many rectangles is drawn as their bounding one.
    EXPECT_TRUE(gui::testing::covers(rising, damage) ||
                gui::testing::covers(QRegion(rising.boundingRect()), damage))
        << "damage from " << damage.boundingRect().y() << ", " << damage.boundingRect().height()
        << " high";
    partial += !damage.isEmpty();
  }
  // Thirty frames of 16 ms is 480 ms, just over the artwork's 0.45 s entrance.
  EXPECT_LE(whole, 30) << "whole-window frames only while the artwork enters";
  // More than five non-empty frames proves the lines really are repainted, rather than the damage
  // check passing because nothing is drawn.
  EXPECT_GT(partial, 5);
}

TEST(NowPlayingViews, TheArtworkSideFollowsTheWindowHeight) {
  // The side grows by half a point per point of height: from 467 to 495 is 28 points higher and 14
  // wider (148 to 162), and from 495 to 566 is 71 higher and 35.5 wider (162 to 197.5).
  for (auto [height, side] : {std::pair{467.0f, 148.0f}, {495.0f, 162.0f}, {566.0f, 197.5f}}) {
    SCOPED_TRACE(height);
    ViewRig t;
    t.rig.start(false, std::string(station::STATIONS[0].url));
    t.open(height);
    EXPECT_FLOAT_EQ(t.w->bounds("artwork").size.width, side);
    EXPECT_FLOAT_EQ(t.w->bounds("artwork").size.height, side);
  }
}

TEST_F(NowPlayingView, ThePlayerBarShowsBufferingAndTheWholeErrorInItsTooltip) {
  open();
  play();
  EXPECT_TRUE(rig.state().buffering());
  EXPECT_TRUE(w->has("buffering"));
  EXPECT_FALSE(w->has("error"));

  // Once the engine reports itself active, the next buffering check clears the indicator.
  rig.engine->status->active.store(true);
  rig.app.advance(player::RadioPlayer::BUFFERING_CHECK);
  settle();
  EXPECT_FALSE(w->has("buffering"));

  const std::string sentence = "The server answered with HTTP status 503 (Service Unavailable).";
  rig.send(rig.engine->last_id, audio::Event::error(sentence));
  settle();
  ASSERT_TRUE(w->has("error"));
  // The trailing "…" is three bytes in UTF-8, so the chip's text minus three bytes must be a
  // prefix of the full sentence.
  EXPECT_EQ(text("error"), sentence.substr(0, text("error").size() - 3) + "…")
      << "cut to one line in the chip";
  // The hover has to last a second before the tooltip with the whole sentence appears.
  w->hover("error");
  rig.app.advance(1s);
  settle();
  ASSERT_TRUE(w->has("tooltip"));
  EXPECT_EQ(text("tooltip"), sentence);
}

TEST_F(NowPlayingView, ThePlayButtonStopsAndStartsThePlayer) {
  open();
  play();
  ASSERT_TRUE(rig.state().is_playing());
  // Clears the recorded calls, so `stops` and `plays` count only what the two clicks cause.
  rig.forget_calls();
  w->click("play");
  settle();
  EXPECT_EQ(rig.engine->stops, 1);
  EXPECT_FALSE(rig.state().is_playing());

  w->click("play");
  settle();
  EXPECT_EQ(rig.engine->plays, std::vector<std::string>{std::string(STATION.url)});
  EXPECT_TRUE(rig.state().is_playing());
}

TEST_F(NowPlayingView, TheStarTogglesTheSavedFavourite) {
  open();
  play();
  const std::string url(STATION.url);
  // The star changes both the live settings and the file saved to disk, and a second click removes
  // the station from the saved file too.
  ASSERT_FALSE(rig.settings().favorite_station_urls.contains(url));
  w->click("favorite");
  settle();
  EXPECT_TRUE(rig.settings().favorite_station_urls.contains(url));
  ASSERT_TRUE(rig.saved_file());
  EXPECT_TRUE(rig.saved_file()->favorite_station_urls.contains(url));
  w->click("favorite");
  settle();
  EXPECT_FALSE(rig.saved_file()->favorite_station_urls.contains(url));
}

struct Links : NowPlayingView {
  UrlCatcher catcher;
  // Sends `https` and `spotify` addresses to `catcher` instead of the desktop.
  Links() {
    for (const char* scheme : {"https", "spotify"})
      QDesktopServices::setUrlHandler(scheme, &catcher, "open");
  }
  // The handlers are global, so they are removed again to keep them out of later tests.
  ~Links() override {
    for (const char* scheme : {"https", "spotify"}) QDesktopServices::unsetUrlHandler(scheme);
  }
  // Adds a desktop entry under the private data home and a `mimeapps.list` naming it as the
  // `spotify` scheme handler.
  void install_spotify() {
    write_file(home.path() / "data/applications/music.desktop", "[Desktop Entry]\nName=Music\n");
    write_file(rig.config.path() / "mimeapps.list",
               "[Default Applications]\nx-scheme-handler/spotify=music.desktop\n");
  }
};

TEST_F(Links, EachLinkOpensItsSearchForTheShownSong) {
  server.route("/search", Reply::ok(found_song("x")));
  for (bool spotify : {false, true}) {
    SCOPED_TRACE(spotify);
    if (spotify) install_spotify();
    // The view is rebuilt each pass so that it checks for Spotify again after the install. The
    // player keeps playing from the first pass, which is why `play` is conditional.
    view.reset();
    open();
    if (!rig.state().is_playing()) play();
    const std::string raw = "Nina Blue - " + unique_title("Linked");
    title(raw);
    EXPECT_EQ(state().spotify_installed, spotify);
    const song_info::SongInfo& shown = *state().info;
    catcher.opened.clear();
    for (const char* id : {"Find on Spotify", "Find on YouTube", "Find Lyrics"}) w->click(id);
    settle();
    // With Spotify installed the first link is the app's search address, and without it the web
    // search.
    EXPECT_EQ(catcher.opened,
              (std::vector<std::string>{
                  spotify ? shown.spotify_app_search_url() : shown.spotify_search_url(),
                  shown.youtube_search_url(), shown.genius_search_url()}));
  }
}

}  // namespace
}  // namespace halcyra::ui::now_playing

#include "now_playing_test.moc"
