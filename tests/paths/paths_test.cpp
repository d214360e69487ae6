#include "paths/paths.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/hls_media.h"
#include "support/scoped_env.h"

namespace halcyra::paths {
namespace {
namespace fs = std::filesystem;

class AppDir : public testing::Test {
 protected:
  test_support::TempDir base;
  fs::path current = base.path() / "halcyra";
  fs::path legacy = base.path() / LEGACY_APP_DIR_NAME;

  void make_legacy_with_file() {
    fs::create_directory(legacy);
    std::ofstream(legacy / "settings.json") << "{}";
  }
};

TEST_F(AppDir, AbsentBaseGivesNoDirectory) {
  EXPECT_EQ(app_dir(std::nullopt), std::nullopt);
}

TEST_F(AppDir, NamesTheDirectoryWithoutCreatingIt) {
  EXPECT_EQ(app_dir(base.path()), current);
  EXPECT_FALSE(fs::exists(current));
}

TEST_F(AppDir, MovesTheLegacyDirectoryWhenOnlyItExists) {
  make_legacy_with_file();
  EXPECT_EQ(app_dir(base.path()), current);
  EXPECT_TRUE(fs::exists(current / "settings.json"));
  EXPECT_FALSE(fs::exists(legacy));
}

TEST_F(AppDir, LeavesBothAloneWhenBothExist) {
  make_legacy_with_file();
  fs::create_directory(current);
  EXPECT_EQ(app_dir(base.path()), current);
  EXPECT_TRUE(fs::exists(legacy / "settings.json"));
  EXPECT_TRUE(fs::is_empty(current));
}

TEST_F(AppDir, LeavesTheLegacyDirectoryWhenAnythingIsAtTheNewPath) {
  make_legacy_with_file();
  fs::create_symlink(base.path() / "nowhere", current);  // dangling: still something there
  app_dir(base.path());
  EXPECT_TRUE(fs::exists(legacy / "settings.json"));
}

TEST_F(AppDir, MovesOnlyADirectoryFollowingLinks) {
  std::ofstream(legacy) << "not a directory";
  app_dir(base.path());
  EXPECT_TRUE(fs::is_regular_file(legacy));
  EXPECT_FALSE(fs::exists(fs::symlink_status(current)));

  fs::remove(legacy);
  fs::create_directory(base.path() / "elsewhere");
  fs::create_directory_symlink(base.path() / "elsewhere", legacy);
  app_dir(base.path());
  EXPECT_TRUE(fs::is_directory(current));
  EXPECT_FALSE(fs::exists(fs::symlink_status(legacy)));
}

struct BaseCase {
  std::optional<std::string> xdg;  // relative values are ignored
};

class BaseFolders : public testing::TestWithParam<BaseCase> {
 protected:
  test_support::TempDir home;
  test_support::ScopedEnv home_env{"HOME", home.path().string()};
};

TEST_P(BaseFolders, FollowTheXdgVariablesElseTheHomeDefaults) {
  const BaseCase& c = GetParam();
  test_support::ScopedEnv config{"XDG_CONFIG_HOME", c.xdg};
  test_support::ScopedEnv cache{"XDG_CACHE_HOME", c.xdg};
  if (c.xdg && fs::path(*c.xdg).is_absolute()) {
    EXPECT_EQ(config_home(), fs::path(*c.xdg));
    EXPECT_EQ(cache_home(), fs::path(*c.xdg));
  } else {
    EXPECT_EQ(config_home(), home.path() / ".config");
    EXPECT_EQ(cache_home(), home.path() / ".cache");
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, BaseFolders,
                         testing::Values(BaseCase{std::nullopt}, BaseCase{""},
                                         BaseCase{"relative/dir"}, BaseCase{"/somewhere/base"}));

TEST(HomeDir, FallsBackToThePasswordDatabaseWithoutHome) {
  test_support::ScopedEnv home{"HOME", std::nullopt};
  auto found = home_dir();
  ASSERT_TRUE(found.has_value());
  EXPECT_TRUE(found->is_absolute());
}

}  // namespace
}  // namespace halcyra::paths
