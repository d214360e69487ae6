/*
 * Tests Settings as a file in the user's config folder: where it lives, load and save, how each
 * kind of bad file is handled, and the list helpers on the record. Each fixture test points
 * XDG_CONFIG_HOME at a temporary folder and adds a ring-buffer sink to the settings logger, so its
 * warnings can be counted and read. load gives the defaults for a missing file and moves files it
 * cannot use aside, to settings.invalid.json or a numbered name, with one warning. save writes a
 * temporary file and renames it over the real one, and leaves the old file alone when any step
 * fails. update changes the app's global, saves it, and notifies observers.
 */
#include "settings/settings.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spdlog/sinks/ringbuffer_sink.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>

#include "gui/testing/app/test_app.h"
#include "logging/logging.h"
#include "paths/paths.h"
#include "settings/codec.h"
#include "station/sorted.h"
#include "support/hls_media.h"
#include "support/scoped_env.h"

namespace halcyra::settings {
namespace {
namespace fs = std::filesystem;
using testing::HasSubstr;

// Parent folders are created first, and binary mode keeps the bytes on disk exactly as given.
void write_text(const fs::path& file, std::string_view text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

// A private config folder and a record of what the module logs.
class SettingsFile : public testing::Test {
 protected:
  // The sink is appended here and removed by pop_back in the destructor, which removes this sink
  // only while it is still the last one in the list.
  SettingsFile() { logging::get("halcyra::settings")->sinks().push_back(log_sink); }
  ~SettingsFile() override { logging::get("halcyra::settings")->sinks().pop_back(); }

  // The formatted lines held by the ring buffer, at most 16, with the newest last.
  std::vector<std::string> logged() const { return log_sink->last_formatted(); }

  // Members initialise in declaration order, so the temporary folder exists before the environment
  // variable and the two paths below read its path.
  test_support::TempDir config;
  test_support::ScopedEnv config_env{"XDG_CONFIG_HOME", config.path().string()};
  std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> log_sink =
      std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(16);
  fs::path file = config.path() / "halcyra" / "settings.json";
  // The name the first unusable settings file is moved to. Later ones take numbered names.
  fs::path kept = config.path() / "halcyra" / "settings.invalid.json";
};

TEST_F(SettingsFile, LivesInTheApplicationDirectoryOfTheConfigFolder) {
  EXPECT_EQ(Settings::path(), file);
}

// A missing file is a fresh start: load returns the defaults, creates no folder and logs nothing.
TEST_F(SettingsFile, FreshStartGivesTheDefaultsAndWritesNothing) {
  Settings loaded = Settings::load();
  EXPECT_EQ(loaded, Settings::defaults());
  EXPECT_EQ(loaded.favorite_station_urls.size(), 5u);
  EXPECT_TRUE(loaded.recent_station_urls.empty());
  EXPECT_EQ(loaded.last_station_url, std::nullopt);
  EXPECT_EQ(loaded.search_query, "");
  EXPECT_FALSE(loaded.always_on_top);
  EXPECT_EQ(loaded.theme, std::nullopt);
  EXPECT_EQ(loaded.volume, 0.4f);
  EXPECT_TRUE(loaded.autoplay);
  EXPECT_FALSE(loaded.quit_on_close);
  EXPECT_EQ(loaded.window_ratio, WindowRatio::Golden);
  EXPECT_EQ(loaded.window_position, std::nullopt);
  EXPECT_TRUE(loaded.check_for_updates);
  EXPECT_TRUE(fs::is_empty(config.path()));
  EXPECT_TRUE(logged().empty());
}

// The default favourites are exactly the addresses of five catalogue stations, picked here by
// their names.
TEST_F(SettingsFile, DefaultFavouritesAreTheFiveNamedStations) {
  std::set<std::string> expected;
  for (const station::Station& s : station::STATIONS) {
    if (s.name == "Radio Paradise" || s.name == "SomaFM Groove Salad" ||
        s.name == "WFMU Freeform" || s.name == "WQXR 105.9 FM" || s.name == "Jazz24") {
      expected.emplace(s.url);
    }
  }
  EXPECT_EQ(expected.size(), 5u);
  EXPECT_EQ(Settings::defaults().favorite_station_urls, expected);
}

// An empty object loads as the defaults, and the next save writes every key, exactly as encode
// writes the defaults.
TEST_F(SettingsFile, EmptyObjectLoadsAsDefaultsAndSavesAllKeys) {
  write_text(file, "{}");
  Settings loaded = Settings::load();
  EXPECT_EQ(loaded, Settings::defaults());
  loaded.save();
  EXPECT_EQ(test_support::read_file(file), encode(Settings::defaults()).value());
}

// After the save, only settings.json is left in the folder: the temporary file has been renamed
// over it.
TEST_F(SettingsFile, SaveCreatesTheFolderRenamesTheTemporaryFileAndReadsBack) {
  Settings s = Settings::defaults();
  s.volume = 0.7f;
  s.search_query = "jazz";
  s.toggle_favorite("https://z.example/z");
  s.save();
  EXPECT_EQ(Settings::load(), s);
  EXPECT_FALSE(fs::exists(config.path() / "halcyra" / "settings.json.tmp"));
  EXPECT_EQ(
      std::distance(fs::directory_iterator(config.path() / "halcyra"), fs::directory_iterator()),
      1);
}

// Unknown keys are not kept in the record, so the next save drops them from the file.
TEST_F(SettingsFile, UnknownKeysAreGoneAfterTheNextSave) {
  write_text(file, R"({"volume": 0.5, "old_key": [1, 2]})");
  Settings loaded = Settings::load();
  EXPECT_EQ(loaded.volume, 0.5f);
  loaded.save();
  EXPECT_THAT(test_support::read_file(file), testing::Not(HasSubstr("old_key")));
}

// A directory at the temporary name cannot be opened for writing. The save stops before the
// rename, the old text stays, and one line names the file.
TEST_F(SettingsFile, AFailedWriteLeavesTheOldFileAsItWas) {
  write_text(file, R"({"volume": 0.5})");
  fs::create_directory(config.path() / "halcyra" /
                       "settings.json.tmp");  // cannot be opened for writing
  Settings s = Settings::defaults();
  s.volume = 0.9f;
  s.save();
  EXPECT_EQ(test_support::read_file(file), R"({"volume": 0.5})");
  ASSERT_EQ(logged().size(), 1u);
  EXPECT_THAT(logged()[0], HasSubstr("can't save " + file.string() + ": "));
}

// Saving through a link updates its target and leaves settings.json as the same link. No temporary
// file is left next to the target and nothing is logged.
TEST_F(SettingsFile, ASymbolicLinkIsWrittenThroughAndStays) {
  const fs::path target = config.path() / "dotfiles" / "halcyra.json";
  write_text(target, R"({"volume": 0.5})");
  fs::create_directories(file.parent_path());
  fs::create_symlink(target, file);

  Settings s = Settings::load();
  EXPECT_EQ(s.volume, 0.5f);
  s.volume = 0.75f;
  s.save();

  EXPECT_TRUE(fs::is_symlink(file));
  EXPECT_EQ(fs::read_symlink(file), target);
  EXPECT_EQ(Settings::load_from(target).volume, 0.75f);
  EXPECT_FALSE(fs::exists(fs::path(target).replace_extension("json.tmp")));
  EXPECT_TRUE(logged().empty());
}

// Each would block the start (a FIFO without a writer) or never end (a device).
TEST_F(SettingsFile, SomethingElseThanAFileGivesTheDefaultsWithAWarning) {
  struct Case {
    std::string_view name;
    std::function<void(const fs::path&)> make;
  };
  const Case cases[] = {
      {"fifo", [](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }},
      {"link to /dev/zero", [](const fs::path& at) { fs::create_symlink("/dev/zero", at); }},
  };
  fs::create_directories(file.parent_path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the previous round's entry, so each case is moved to kept and not to a numbered name.
    fs::remove(kept);
    c.make(file);
    const std::size_t before = logged().size();
    EXPECT_EQ(Settings::load(), Settings::defaults());
    ASSERT_EQ(logged().size(), before + 1);
    EXPECT_THAT(logged().back(), HasSubstr("can't read " + file.string() + ": not a regular file"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(file)));

    // Put back in the way of a save, it is left alone.
    fs::rename(kept, file);
    Settings::defaults().save();
    EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(file)));
    EXPECT_THAT(logged().back(), HasSubstr("can't save " + file.string() + ": not a regular file"));
    fs::remove(file);
  }
}

// With a FIFO at the temporary path, save must not block waiting for a reader. With a link there,
// it must not write through to elsewhere. In both cases the real file and elsewhere keep their
// text.
TEST_F(SettingsFile, ATemporaryPathTakenByAFifoOrALinkFailsTheSaveWithoutWaitingOrFollowing) {
  write_text(file, R"({"volume": 0.5})");
  const fs::path temporary = fs::path(file).replace_extension("json.tmp");
  const fs::path elsewhere = config.path() / "elsewhere";
  write_text(elsewhere, "kept");
  for (bool fifo : {true, false}) {
    SCOPED_TRACE(fifo ? "fifo" : "link");
    if (fifo) {
      ASSERT_EQ(::mkfifo(temporary.c_str(), 0600), 0);
    } else {
      fs::create_symlink(elsewhere, temporary);
    }
    Settings::defaults().save();
    EXPECT_EQ(test_support::read_file(file), R"({"volume": 0.5})");
    EXPECT_EQ(test_support::read_file(elsewhere), "kept");
    EXPECT_THAT(logged().back(), HasSubstr("can't save " + file.string() + ": "));
    fs::remove(temporary);
  }
}

// encode fails on the invalid UTF-8 query, so save logs once and leaves the existing file as it
// was.
TEST_F(SettingsFile, AnEncodingFailureIsLoggedAndTouchesNothing) {
  write_text(file, R"({"volume": 0.5})");
  Settings s = Settings::defaults();
  s.search_query = "\xff";
  s.save();
  EXPECT_EQ(test_support::read_file(file), R"({"volume": 0.5})");
  ASSERT_EQ(logged().size(), 1u);
  EXPECT_THAT(logged()[0], HasSubstr("failed to encode settings: "));
}

// Each damaged file is kept under a name of its own: none that a user may want back is lost.
TEST_F(SettingsFile, UnparsableFilesAreMovedAsideWithAWarning) {
  write_text(kept, "an older damaged file");
  int n = 2;
  for (std::string_view bytes : {"{", "", R"({"volume": 1e39})", R"({"volume": "0.5"})"}) {
    SCOPED_TRACE(bytes);
    const fs::path numbered = file.parent_path() / fmt::format("settings.invalid.{}.json", n++);
    write_text(file, bytes);
    size_t before = logged().size();

    EXPECT_EQ(Settings::load(), Settings::defaults());
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(test_support::read_file(numbered), bytes);
    ASSERT_EQ(logged().size(), before + 1);
    EXPECT_THAT(logged().back(), HasSubstr("can't read " + file.string() + ": "));
    EXPECT_THAT(logged().back(), HasSubstr("; starting over, keeping it as " + numbered.string()));
  }
  EXPECT_EQ(test_support::read_file(kept), "an older damaged file");
}

// A sparse file of any size costs nothing to make; read whole, it would take all memory.
TEST_F(SettingsFile, AFileTooLargeForAnyRealSettingsIsMovedAsideUnread) {
  write_text(file, R"({"volume": 0.5})");
  fs::resize_file(file, MAX_FILE_BYTES + 1);
  EXPECT_EQ(Settings::load(), Settings::defaults());
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(fs::file_size(kept), MAX_FILE_BYTES + 1);
  ASSERT_EQ(logged().size(), 1u);
  EXPECT_THAT(logged()[0],
              HasSubstr("can't read " + file.string() + ": larger than 67108864 bytes"));

  // One at the limit is read.
  const std::string json = R"({"volume": 0.5})";
  // Spaces pad the object to exactly MAX_FILE_BYTES. Whitespace after it is allowed, so the file
  // loads and no new line is logged.
  write_text(file, json + std::string(MAX_FILE_BYTES - json.size(), ' '));
  EXPECT_EQ(Settings::load().volume, 0.5f);
  EXPECT_EQ(logged().size(), 1u);
}

// Only a missing file means a fresh start: one that exists and cannot be read would
// otherwise be replaced by the first save, losing every setting.
TEST_F(SettingsFile, AFileThatCannotBeReadIsMovedAsideNotReplaced) {
  // A directory at the settings path exists but cannot be read. It is moved aside with its
  // contents, and the next save writes a new regular file without touching it.
  fs::create_directories(file / "not-a-file");  // reading a directory fails with EISDIR
  EXPECT_EQ(Settings::load(), Settings::defaults());
  EXPECT_TRUE(fs::is_directory(kept / "not-a-file"));
  ASSERT_EQ(logged().size(), 1u);
  EXPECT_THAT(logged()[0], HasSubstr("can't read " + file.string()));

  Settings::defaults().save();
  EXPECT_TRUE(fs::is_directory(kept / "not-a-file"));
  EXPECT_TRUE(fs::is_regular_file(file));
}

// A link to itself makes the open fail. The link itself is moved aside, and one warning is logged.
TEST_F(SettingsFile, ASymbolicLinkLoopIsMovedAsideToo) {
  fs::create_directories(file.parent_path());
  fs::create_symlink(file, file);  // ELOOP on open
  EXPECT_EQ(Settings::load(), Settings::defaults());
  EXPECT_TRUE(fs::is_symlink(kept));
  EXPECT_EQ(logged().size(), 1u);
}

// Nothing in a folder that cannot be looked into can be kept aside either; the start goes on
// with the defaults instead of searching for a free name without end.
TEST_F(SettingsFile, AFolderThatCannotBeLookedIntoGivesTheDefaults) {
  // The app folder is a link to itself, so every path below it fails. Nothing can be moved aside,
  // so load logs once and returns the defaults.
  fs::create_directory_symlink(file.parent_path(), file.parent_path());  // ELOOP below it
  EXPECT_EQ(Settings::load(), Settings::defaults());
  ASSERT_EQ(logged().size(), 1u);
  EXPECT_THAT(logged()[0], HasSubstr("can't read " + file.string()));
}

// load first moves the folder with the old name to the current one, then reads the file from
// there.
TEST_F(SettingsFile, LegacyDirectoryIsMovedBeforeLoading) {
  write_text(config.path() / paths::LEGACY_APP_DIR_NAME / "settings.json", R"({"volume": 0.25})");
  EXPECT_EQ(Settings::load().volume, 0.25f);
  EXPECT_TRUE(fs::exists(file));
}

// update applies the change to the global and saves it, so loading from disk gives the same
// record. The observer hears the new value exactly once, and exactly one refresh is counted.
TEST_F(SettingsFile, UpdateChangesTheGlobalSavesItAndRefreshesEveryWindow) {
  gui::TestApp app;
  gui::AppContext& cx = app.cx();
  cx.set_global(Settings::defaults());
  std::vector<std::optional<std::string>> heard;
  auto observer = cx.observe_global<Settings>(
      [&](gui::AppContext& cx) { heard.push_back(cx.global<Settings>().last_station_url); });
  std::size_t refreshes = cx.refresh_count();

  Settings::update(cx, [](Settings& s) { s.record_recent("https://a.example/s"); });

  EXPECT_EQ(cx.global<Settings>().recent_station_urls,
            std::vector<std::string>{"https://a.example/s"});
  EXPECT_EQ(Settings::load(), cx.global<Settings>());
  EXPECT_EQ(cx.refresh_count(), refreshes + 1);
  EXPECT_EQ(heard, (std::vector<std::optional<std::string>>{"https://a.example/s"}));
}

// record_recent puts the address first and removes any earlier copy of it. It keeps at most twenty
// addresses and also sets last_station_url.
TEST(RecordRecent, MovesToTheFrontWithoutDuplicatesAndKeepsTwenty) {
  Settings s;
  for (int i = 0; i < 20; ++i) s.record_recent("u" + std::to_string(i));
  ASSERT_EQ(s.recent_station_urls.size(), 20u);
  EXPECT_EQ(s.recent_station_urls.front(), "u19");
  EXPECT_EQ(s.recent_station_urls.back(), "u0");

  s.record_recent("u5");
  EXPECT_EQ(s.recent_station_urls.size(), 20u);
  EXPECT_EQ(s.recent_station_urls.front(), "u5");
  EXPECT_EQ(std::count(s.recent_station_urls.begin(), s.recent_station_urls.end(), "u5"), 1);
  EXPECT_EQ(s.last_station_url, "u5");

  // u0 is the oldest address, so it drops, leaving u1 last.
  s.record_recent("u20");  // the 21st distinct address drops the oldest
  EXPECT_EQ(s.recent_station_urls.size(), 20u);
  EXPECT_EQ(s.recent_station_urls.front(), "u20");
  EXPECT_EQ(s.recent_station_urls.back(), "u1");
  EXPECT_EQ(s.last_station_url, "u20");
}

// toggle_favorite adds an address that is absent and removes one that is present, the default
// station's address included.
TEST(ToggleFavorite, TwiceRestoresTheSet) {
  Settings s = Settings::defaults();
  s.toggle_favorite("https://new.example/s");
  EXPECT_TRUE(s.favorite_station_urls.contains("https://new.example/s"));
  EXPECT_EQ(s.favorite_station_urls.size(), 6u);
  s.toggle_favorite("https://new.example/s");
  EXPECT_EQ(s, Settings::defaults());
  s.toggle_favorite(station::DEFAULT_STATION_URL);
  EXPECT_FALSE(s.favorite_station_urls.contains(std::string(station::DEFAULT_STATION_URL)));
}

// recents_among follows the recent list in order and returns the first listed station for each
// address it finds. Addresses not among the stations are skipped, so b_again, which shares b's
// address, never appears, and an empty list gives nothing.
TEST(RecentsAmong, GivesTheListedStationsInRecentOrder) {
  const station::Station a{"A", "US", "https://a.example/s", std::nullopt};
  const station::Station b{"B", "US", "https://b.example/s", std::nullopt};
  const station::Station b_again{"B2", "US", "https://b.example/s", std::nullopt};
  const std::vector<const station::Station*> stations = {&a, &b, &b_again};
  Settings s;
  s.recent_station_urls = {"https://b.example/s", "https://gone.example/s", "https://a.example/s"};
  EXPECT_EQ(s.recents_among(stations), (std::vector<const station::Station*>{&b, &a}));
  EXPECT_TRUE(s.recents_among({}).empty());

  // The default station's address is found in the sorted catalogue.
  s.recent_station_urls = {std::string(station::DEFAULT_STATION_URL)};
  auto found = s.recents_among(station::sorted::SORTED.rows());
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0]->name, "Radio Paradise");
}

}  // namespace
}  // namespace halcyra::settings
