// The desktop side: the palette Qt draws with, checkmarks by title in the recorded menus, and
// the question about a "spotify:" handler in a private desktop.

#include "platform/desktop.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QWindow>
#include <filesystem>
#include <fstream>

#include "gui/desktop/appearance.h"
#include "gui/desktop/menu.h"
#include "gui/elements/div.h"
#include "gui/input/keymap.h"
#include "gui/runtime/action.h"
#include "gui/testing/app/test_app.h"
#include "gui/windows/window_host_qt.h"
#include "platform/main_window.h"
#include "support/hls_media.h"
#include "support/scoped_env.h"

namespace halcyra::platform::imp {
namespace {

namespace fs = std::filesystem;

struct Noop : gui::UnitAction<Noop> {
  static constexpr auto NAME = "platform_test::Noop";
};
HALCYRA_REGISTER_ACTION(Noop);

TEST(Appearance, FollowsTheDarkOrLightChoice) {
  gui::TestApp app{gui::TestApp::Platform::QtGui};
  set_dark_appearance(true);
  EXPECT_EQ(QApplication::palette().color(QPalette::Window),
            gui::desktop::dark_palette().color(QPalette::Window));
  set_dark_appearance(false);
  EXPECT_EQ(QApplication::palette().color(QPalette::Window),
            gui::desktop::light_palette().color(QPalette::Window));
}

struct Blank {
  gui::AnyElement render(gui::Window&, gui::Context<Blank>&) { return gui::div().size_full(); }
};

TEST(AboutPanel, StandsAboveTheMainWindowAsItsTransient) {
  gui::TestApp app{gui::TestApp::Platform::QtGui};
  auto view = app.cx().new_entity<Blank>([] { return Blank{}; });
  auto window = gui::PlatformWindow::open(
      app.cx(), {.size = {350, 566}, .always_on_top = true},
      [&](gui::PlatformWindow&, gui::AppContext& cx) { return gui::AnyView(view, cx); });
  ASSERT_TRUE(window);
  register_window(app.cx(), **window);
  show_about_panel(app.cx());
  QDialog* about = nullptr;
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible())
      about = dialog;
  ASSERT_TRUE(about) << "no About dialog shown";
  ASSERT_TRUE(about->windowHandle());
  EXPECT_EQ(about->windowHandle()->transientParent(), &(*window)->qwindow());
  about->close();
}

// Every action item of the menus, by title, with its checked state.
std::map<std::string, bool> checked_items(const QMenu& menu) {
  std::map<std::string, bool> items;
  for (QAction* action : menu.actions()) {
    if (action->menu()) {
      items.merge(checked_items(*action->menu()));
    } else if (!action->isSeparator()) {
      items[action->text().toStdString()] = action->isChecked();
    }
  }
  return items;
}

TEST(MenuCheckmarks, MarkItemsByTitleInEveryMenuOnceMenusAreRecorded) {
  gui::TestApp app{gui::TestApp::Platform::QtGui};
  // Without menus: nothing to mark, and no harm done.
  set_menu_checkmarks(app.cx(), {"Golden"}, {"4:3"});
  EXPECT_EQ(main_menu(app.cx()), nullptr);

  auto item = [](std::string title) {
    return gui::desktop::MenuItem::action_item(std::move(title), std::make_unique<Noop>());
  };
  std::vector<gui::desktop::Menu> menus{
      {"Halcyra", {item("Play on Launch"), item("Quit on Close")}},
      {"Window",
       {item("Always on Top"), gui::desktop::MenuItem::submenu(
                                   "Window Size", {item("4:3"), item("√2"), item("Golden")})}}};
  gui::Keymap keymap;
  set_main_menu(app.cx(),
                std::make_unique<gui::desktop::MenuSet>(menus, keymap, [](const gui::Action&) {}));
  ASSERT_NE(main_menu(app.cx()), nullptr);

  set_menu_checkmarks(app.cx(), {"Golden", "Play on Launch", "Always on Top"}, {"4:3", "√2"});
  // A title in both lists keeps its checkmark; titles in neither are left alone.
  set_menu_checkmarks(app.cx(), {"√2"}, {"Golden", "√2", "Always on Top"});
  std::map<std::string, bool> all;
  for (QMenu* menu : main_menu(app.cx())->menus()) all.merge(checked_items(*menu));
  EXPECT_EQ(all, (std::map<std::string, bool>{{"Play on Launch", true},
                                              {"Quit on Close", false},
                                              {"Always on Top", false},
                                              {"4:3", false},
                                              {"√2", true},
                                              {"Golden", false}}));
}

// A private desktop with nothing installed.
class SpotifyHandler : public ::testing::Test {
 protected:
  SpotifyHandler() {
    for (const char* dir : {"data/applications", "system", "config", "etc"})
      fs::create_directories(root.path() / dir);
  }
  void write(const fs::path& below_root, const std::string& text) {
    std::ofstream(root.path() / below_root) << text;
  }
  bool asked() {
    gui::TestApp app;
    auto answer = is_spotify_installed(app.cx());
    app.run_until_parked();
    EXPECT_TRUE(answer.finished());
    return answer.result().value_or(false);
  }

  test_support::TempDir root;
  test_support::ScopedEnv data{"XDG_DATA_HOME", (root.path() / "data").string()};
  test_support::ScopedEnv dirs{"XDG_DATA_DIRS", (root.path() / "system").string()};
  test_support::ScopedEnv config{"XDG_CONFIG_HOME", (root.path() / "config").string()};
  test_support::ScopedEnv config_dirs{"XDG_CONFIG_DIRS", (root.path() / "etc").string()};
};

TEST_F(SpotifyHandler, IsInstalledOnlyWhenTheDesktopHasAHandlerForTheScheme) {
  EXPECT_FALSE(asked());
  write("data/applications/music.desktop", "[Desktop Entry]\nName=Music\n");
  write("config/mimeapps.list", "[Default Applications]\nx-scheme-handler/tidal=music.desktop\n");
  EXPECT_FALSE(asked());
  write("config/mimeapps.list", "[Default Applications]\nx-scheme-handler/spotify=music.desktop\n");
  EXPECT_TRUE(asked());
}

}  // namespace
}  // namespace halcyra::platform::imp
