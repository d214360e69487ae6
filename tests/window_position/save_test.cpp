// The position memory on a real offscreen window: a save 500 ms after the last of several
// moves, with the window's display and origin, into the settings global and the file.

#include "window_position/save.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <chrono>
#include <filesystem>

#include "gui/elements/div.h"
#include "gui/testing/app/test_app.h"
#include "gui/windows/display.h"
#include "gui/windows/window_host_qt.h"
#include "settings/settings.h"
#include "support/hls_media.h"
#include "support/scoped_env.h"

namespace halcyra::window_position {
namespace {

using namespace std::chrono_literals;
using settings::Settings;
using settings::WindowPosition;

struct Blank {
  gui::AnyElement render(gui::Window&, gui::Context<Blank>&) { return gui::div().size_full(); }
};

class PositionMemory : public ::testing::Test {
 protected:
  PositionMemory() {
    app.cx().set_global(Settings::defaults());
    auto opened = gui::PlatformWindow::open(
        app.cx(), {.size = {350, 566}, .origin = gui::Point{100, 200}, .resizable = false},
        [this](gui::PlatformWindow&, gui::AppContext& cx) { return gui::AnyView(view, cx); });
    EXPECT_TRUE(opened.has_value());
    window = std::move(*opened);
    QCoreApplication::processEvents();
    // As the root view does: every move or resize asks for a save.
    moves = window->observe_bounds([this](gui::AppContext& cx) { save_soon(*window, cx); });
    changes = app.cx().observe_global<Settings>([this](gui::AppContext&) { ++settings_changes; });
  }

  void move_to(float x, float y) {
    window->set_bounds({{x, y}, {350, 566}});
    QCoreApplication::processEvents();
  }
  std::optional<std::string> display_text() const {
    return gui::find_display(*window->display())->uuid;
  }
  std::optional<WindowPosition> saved() { return app.cx().global<Settings>().window_position; }
  std::optional<WindowPosition> on_disk() const {
    if (!std::filesystem::exists(file)) return std::nullopt;
    return Settings::load_from(file).window_position;
  }

  test_support::TempDir config;
  test_support::ScopedEnv config_env{"XDG_CONFIG_HOME", config.path().string()};
  std::filesystem::path file = config.path() / "halcyra" / "settings.json";
  gui::TestApp app{gui::TestApp::Platform::QtGui};
  gui::Entity<Blank> view = app.cx().new_entity<Blank>([] { return Blank{}; });
  std::unique_ptr<gui::PlatformWindow> window;
  gui::Subscription moves, changes;
  int settings_changes = 0;
};

TEST_F(PositionMemory, SavesOnce500msAfterTheLastOfSeveralMoves) {
  move_to(300, 250);
  app.advance(200ms);
  move_to(320, 260);
  app.advance(400ms);
  move_to(340, 270);
  app.advance(499ms);
  EXPECT_EQ(saved(), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_EQ(settings_changes, 0);

  app.advance(1ms);
  const WindowPosition expected{display_text(), 340, 270};
  EXPECT_EQ(saved(), expected);
  EXPECT_EQ(on_disk(), expected);
  EXPECT_EQ(settings_changes, 1);
  app.advance(5s);
  EXPECT_EQ(settings_changes, 1);
}

TEST_F(PositionMemory, AMoveBackToTheSavedPlaceStartsNoSave) {
  move_to(300, 250);
  app.advance(500ms);
  ASSERT_EQ(saved(), (WindowPosition{display_text(), 300, 250}));
  std::filesystem::remove(file);

  move_to(310, 250);
  move_to(300, 250);
  app.advance(2s);
  // The move away was not written: the saved place is where the window is.
  EXPECT_EQ(saved(), (WindowPosition{display_text(), 300, 250}));
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_EQ(settings_changes, 1);
}

TEST_F(PositionMemory, TheOpeningPlaceIsLeftUnsavedOnlyUntilTheFirstSave) {
  remember_opened(*window, app.cx());
  // Away and back before the delay is over: nothing to write.
  move_to(300, 250);
  move_to(100, 200);
  app.advance(2s);
  EXPECT_EQ(saved(), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(file));

  move_to(300, 250);
  app.advance(500ms);
  ASSERT_EQ(saved(), (WindowPosition{display_text(), 300, 250}));
  // Back where it opened, after that save: the next start must open here.
  move_to(100, 200);
  app.advance(500ms);
  EXPECT_EQ(saved(), (WindowPosition{display_text(), 100, 200}));
  EXPECT_EQ(on_disk(), (WindowPosition{display_text(), 100, 200}));
}

TEST_F(PositionMemory, APositionIsItsOriginAndItsDisplaysText) {
  move_to(20, 5);
  // The offscreen display has no readable identity: its text is absent, saved as null.
  EXPECT_EQ(position_of(*window), (WindowPosition{display_text(), 20, 5}));
}

TEST_F(PositionMemory, WithoutSettingsNothingIsSaved) {
  gui::TestApp bare{gui::TestApp::Platform::QtGui};
  save_soon(*window, bare.cx());
  bare.advance(1s);
  EXPECT_EQ(bare.cx().try_global<PendingSave>(), nullptr);
  EXPECT_EQ(bare.cx().try_global<Settings>(), nullptr);
}

}  // namespace
}  // namespace halcyra::window_position
