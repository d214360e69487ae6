// The files that make Halcyra a desktop citizen: the desktop entry and the metainfo pass
// their validators, and an install staged with DESTDIR lays out the expected tree.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QImage>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/hls_media.h"
#include "support/process.h"
#include "version/version.h"

namespace halcyra {
namespace {

using test_support::describe;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The entry and the metainfo as the build generates them.
const fs::path BUILT = fs::path(HALCYRA_BINARY_DIR) / "desktop";

// The keys of the "[Desktop Entry]" group.
std::map<std::string, std::string> desktop_entry(const fs::path& file) {
  std::istringstream lines(test_support::read_file(file));
  std::map<std::string, std::string> keys;
  std::string line;
  bool in_entry = false;
  while (std::getline(lines, line)) {
    if (line.starts_with('[')) in_entry = line == "[Desktop Entry]";
    if (auto eq = line.find('='); in_entry && eq != std::string::npos)
      keys[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return keys;
}

TEST(DesktopFiles, TheDesktopEntryValidatesAndNamesTheProgramAndItsIcon) {
  const fs::path entry = BUILT / "halcyra.desktop";
  const auto run = test_support::run_process({"desktop-file-validate", entry.string()}, {}, 30s);
  EXPECT_EQ(run.exit_status, 0) << describe(run);
  EXPECT_TRUE(run.texts().empty()) << describe(run);  // not even a hint
  auto keys = desktop_entry(entry);
  EXPECT_EQ(keys["Name"], "Halcyra");
  EXPECT_EQ(keys["Exec"], "halcyra");
  EXPECT_EQ(keys["Icon"], "halcyra");
  EXPECT_EQ(keys["Categories"], "AudioVideo;Audio;Player;");
  EXPECT_EQ(keys["StartupWMClass"], "halcyra");
  EXPECT_FALSE(keys.contains("MimeType"));
}

TEST(DesktopFiles, TheMetainfoValidatesOffline) {
  const fs::path metainfo = BUILT / "app.halcyra.Halcyra.metainfo.xml";
  const auto run = test_support::run_process(
      {"appstreamcli", "validate", "--no-net", metainfo.string()}, {}, 60s);
  EXPECT_EQ(run.exit_status, 0) << describe(run);
  const std::string text = test_support::read_file(metainfo);
  for (const std::string& expected :
       std::vector<std::string>{"<id>app.halcyra.Halcyra</id>", "<name>Halcyra</name>",
                                "<launchable type=\"desktop-id\">halcyra.desktop</launchable>",
                                "<release version=\"" + std::string(VERSION) + "\""})
    EXPECT_NE(text.find(expected), std::string::npos) << expected;
}

TEST(DesktopFiles, AnInstallStagedInDestdirLaysOutTheTree) {
  test_support::TempDir stage;
  const auto run = test_support::run_process(
      {"cmake", "--install", HALCYRA_BINARY_DIR, "--prefix", "/usr/local"},
      {"DESTDIR=" + stage.path().string()}, 60s);
  ASSERT_EQ(run.exit_status, 0) << describe(run);
  const fs::path prefix = stage.path() / "usr" / "local";
  const fs::path binary = prefix / "bin" / "halcyra";
  ASSERT_TRUE(fs::is_regular_file(binary));
  EXPECT_NE(fs::status(binary).permissions() & fs::perms::owner_exec, fs::perms::none);
  const fs::path share = prefix / "share";
  EXPECT_EQ(test_support::read_file(share / "applications" / "halcyra.desktop"),
            test_support::read_file(BUILT / "halcyra.desktop"));
  EXPECT_TRUE(fs::is_regular_file(share / "metainfo" / "app.halcyra.Halcyra.metainfo.xml"));
  const fs::path icons = share / "icons" / "hicolor";
  EXPECT_TRUE(fs::is_regular_file(icons / "scalable" / "apps" / "halcyra.svg"));
  for (int size : {16, 24, 32, 48, 64, 128, 256, 512}) {
    SCOPED_TRACE(size);
    const std::string folder = std::to_string(size) + "x" + std::to_string(size);
    const QImage png(QString::fromStdString((icons / folder / "apps" / "halcyra.png").string()));
    ASSERT_FALSE(png.isNull());
    EXPECT_EQ(png.width(), size);
    EXPECT_EQ(png.height(), size);
    // Drawn: the middle is opaque, a corner of the rounded square is not.
    EXPECT_EQ(png.pixelColor(size / 2, size / 2).alpha(), 255);
    EXPECT_EQ(png.pixelColor(0, 0).alpha(), 0);
  }
  // Nothing was installed outside the prefix: the stage holds only the folders up to it.
  for (const auto& item : fs::recursive_directory_iterator(stage.path())) {
    const std::string path = item.path().string();
    EXPECT_TRUE(path.starts_with(prefix.string()) || prefix.string().starts_with(path)) << path;
  }
}

}  // namespace
}  // namespace halcyra
