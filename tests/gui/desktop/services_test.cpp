/*
 * Exercises the desktop services on a Qt GUI test app: menus built from a keymap and the actions
 * they dispatch, checkmarks set by title, pop-up menus, clipboard text, the Fusion light or dark
 * palette, the about dialog's fixed size, URL opening and URL-scheme handler lookup. ServicesTest
 * gives each test a fresh TestApp on the QtGui platform. SchemeHandlerTest instead builds a
 * throwaway desktop under the temp directory and points the four XDG folder variables at it
 * through ScopedEnv, so a lookup sees only the files a test writes; its destructor deletes that
 * tree. Menu items are found by title with a recursive walk through submenus.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QStyle>
#include <filesystem>
#include <fstream>

#include "gui/desktop/appearance.h"
#include "gui/desktop/clipboard.h"
#include "gui/desktop/menu.h"
#include "gui/desktop/open_url.h"
#include "gui/testing/app/test_app.h"
#include "support/scoped_env.h"

namespace halcyra::gui::desktop {
namespace {

namespace fs = std::filesystem;
using test_support::ScopedEnv;

// An action with no payload; the first test's handler records it under its NAME.
struct Quit : UnitAction<Quit> {
  static constexpr const char* NAME = "services_test::Quit";
};
// An action carrying a string; the handlers record that string, so each Pick item can be told
// apart by the title it was built with.
struct Pick : DataAction<Pick, std::string> {
  using DataAction::DataAction;
  static constexpr const char* NAME = "services_test::Pick";
};

// Depth-first search for a leaf item whose text before the first tab equals title, since items
// show their keystroke after a tab, as in "Quit Halcyra\tCtrl+Q". An entry that opens a submenu is
// never returned itself, only searched; nullptr means no match anywhere.
QAction* find_item(QMenu* menu, const QString& title) {
  for (QAction* action : menu->actions()) {
    if (action->text().section('\t', 0, 0) == title && !action->menu()) return action;
    if (action->menu())
      if (QAction* found = find_item(action->menu(), title)) return found;
  }
  return nullptr;
}

class ServicesTest : public ::testing::Test {
 protected:
  TestApp app{TestApp::Platform::QtGui};
};

TEST_F(ServicesTest, MenusShowTheFirstKeystrokeAndDispatchTheirAction) {
  Keymap keymap;
  // Two bindings for Quit; the menu must show only the first one, and secondary-q must show as
  // Ctrl+Q here.
  ASSERT_TRUE(keymap.add({{"secondary-q", std::make_unique<Quit>(), std::nullopt},
                          {"cmd-shift-left", std::make_unique<Quit>(), std::nullopt}}));
  std::vector<std::string> chosen;
  MenuSet menus(
      {{"Halcyra",
        {MenuItem::action_item("Quit Halcyra", std::make_unique<Quit>()), MenuItem::separator(),
         MenuItem::submenu("Theme",
                           {MenuItem::action_item("Nord", std::make_unique<Pick>("Nord"))})}}},
      keymap, [&](const Action& action) {
        // Pick items report their payload and other actions their static name, so chosen records
        // the order in which items fired.
        auto* pick = dynamic_cast<const Pick*>(&action);
        chosen.push_back(pick ? pick->data : std::string(action.name()));
      });
  ASSERT_EQ(menus.menus().size(), 1u);
  EXPECT_EQ(menus.menus()[0]->title(), "Halcyra");
  QAction* quit = find_item(menus.menus()[0], "Quit Halcyra");
  ASSERT_NE(quit, nullptr);
  EXPECT_EQ(quit->text(), "Quit Halcyra\tCtrl+Q");
  // The keystroke appears only as text after the tab; the QAction carries no Qt shortcut of its
  // own.
  EXPECT_TRUE(quit->shortcut().isEmpty());
  // An item with no binding gets no tab suffix.
  EXPECT_EQ(find_item(menus.menus()[0], "Nord")->text(), "Nord");
  quit->trigger();
  find_item(menus.menus()[0], "Nord")->trigger();
  EXPECT_EQ(chosen, (std::vector<std::string>{"services_test::Quit", "Nord"}));
  // In menu notation alt becomes Alt, cmd becomes Super and the key is upper-cased.
  EXPECT_EQ(menu_keystroke_text(Keystroke::parse("alt-cmd-h").value()), "Alt+Super+H");
}

TEST_F(ServicesTest, CheckmarksAreSetByTitleInSubmenus) {
  Keymap keymap;
  auto pick = [](const char* name) {
    return MenuItem::action_item(name, std::make_unique<Pick>(name));
  };
  MenuSet menus({{"Halcyra", {pick("Play on Launch"), pick("Quit on Close")}},
                 {"Window",
                  {pick("Always on Top"),
                   MenuItem::submenu("Aspect Ratio", {pick("4:3"), pick("√2"), pick("Golden")})}}},
                keymap, [](const Action&) {});
  QMenu* window = menus.menus()[1];
  // Looks a title up in the Window menu first, then in the Halcyra menu, so one helper covers both
  // menus and their submenus.
  auto checked = [&](const char* title) {
    QAction* item = find_item(window, title);
    if (!item) item = find_item(menus.menus()[0], title);
    return item->isChecked();
  };
  // The first list marks items and the second unmarks them; an item named in neither list is not
  // touched.
  menus.set_checkmarks({"Golden", "Play on Launch"}, {"4:3", "√2", "Quit on Close"});
  EXPECT_TRUE(checked("Golden"));
  EXPECT_TRUE(checked("Play on Launch"));
  EXPECT_FALSE(checked("√2"));
  EXPECT_FALSE(find_item(window, "Always on Top")->isCheckable());  // left alone
  // A title in both lists gets the mark.
  menus.set_checkmarks({"√2"}, {"4:3", "Golden", "√2"});
  EXPECT_TRUE(checked("√2"));
  EXPECT_FALSE(checked("Golden"));
  // Play on Launch is named in neither list this time and keeps the mark it got from the first
  // call.
  EXPECT_TRUE(checked("Play on Launch"));
  // Choosing an item does not flip its mark: the handler recomputes the marks.
  find_item(window, "√2")->trigger();
  EXPECT_TRUE(checked("√2"));
}

TEST_F(ServicesTest, MenusOpenAsAPopUpAtAPoint) {
  Keymap keymap;
  MenuSet menus({{"Halcyra", {MenuItem::action_item("Quit Halcyra", std::make_unique<Quit>())}},
                 {"Window", {MenuItem::action_item("Close", std::make_unique<Quit>())}}},
                keymap, [](const Action&) {});
  // The pop-up must appear with its top-left corner exactly at the given point.
  QMenu* popup = menus.popup(QPoint(120, 80));
  // Lets the event loop handle the pending show before visibility and geometry are checked.
  QApplication::processEvents();
  EXPECT_TRUE(popup->isVisible());
  EXPECT_EQ(popup->geometry().topLeft(), QPoint(120, 80));
  EXPECT_EQ(popup->actions().size(), 2);
  popup->close();
}

TEST_F(ServicesTest, ClipboardRoundTripsPlainText) {
  // The text includes a character outside the Basic Multilingual Plane and must come back
  // unchanged.
  write_to_clipboard("Radio ☕ 😀");
  EXPECT_EQ(read_from_clipboard(), "Radio ☕ 😀");
}

TEST_F(ServicesTest, AppearanceUsesFusionWithALightOrDarkPalette) {
  set_dark_appearance(true);
  EXPECT_EQ(QApplication::style()->name().toLower(), "fusion");
  // QColor lightness runs from 0 to 255; dark must give a window colour under 80 and light one
  // over 200.
  EXPECT_LT(QApplication::palette().color(QPalette::Window).lightness(), 80);
  set_dark_appearance(false);
  EXPECT_GT(QApplication::palette().color(QPalette::Window).lightness(), 200);
}

TEST_F(ServicesTest, AboutDialogShowsNameAndVersion) {
  QDialog* about = show_about_dialog("Halcyra", "0.6.6");
  EXPECT_TRUE(about->isVisible());
  EXPECT_EQ(about->windowTitle(), "About Halcyra");
  EXPECT_EQ(about->findChild<QLabel*>("about-version")->text(), "Version 0.6.6");
  EXPECT_TRUE(about->findChild<QLabel*>("about-name")->text().contains("Halcyra"));
  about->close();
}

TEST_F(ServicesTest, AboutDialogHasOneSizeThatFitsItsTitleAndContents) {
  QDialog* about = show_about_dialog("Halcyra", "0.6.6");
  // A fixed size: minimum equals maximum, the dialog has exactly that size, and it has no maximise
  // button.
  EXPECT_EQ(about->minimumSize(), about->maximumSize());
  EXPECT_EQ(about->size(), about->minimumSize());
  EXPECT_FALSE(about->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
  // The title, bold, and a title bar's icon and buttons beside it.
  QFont bold = about->font();
  bold.setBold(true);
  EXPECT_GE(about->width(), QFontMetrics(bold).horizontalAdvance("About Halcyra") + 100);
  EXPECT_GE(about->width(), about->sizeHint().width());
  EXPECT_GE(about->height(), about->sizeHint().height());
  // findChildren is recursive, so every descendant's geometry must fit inside the dialog's rect; a
  // failure names the widget by its objectName.
  for (const QWidget* part : about->findChildren<QWidget*>())
    EXPECT_TRUE(about->rect().contains(part->geometry())) << part->objectName().toStdString();
  about->close();
}

TEST_F(ServicesTest, OpenUrlRefusesTextThatIsNoUrl) {
  auto opened = open_url("no url at all");
  ASSERT_FALSE(opened);
  // The error's full text quotes the rejected input.
  EXPECT_EQ(opened.error().full(), "invalid URL \"no url at all\"");
}

// A private desktop: data and config folders of its own.
class SchemeHandlerTest : public ::testing::Test {
 protected:
  // The folder name carries the process id and the test name, so concurrent test processes and
  // different tests never share a tree.
  SchemeHandlerTest()
      : root_(fs::temp_directory_path() /
              ("scheme-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name())),
        data_("XDG_DATA_HOME", (root_ / "data").string()),
        dirs_("XDG_DATA_DIRS", (root_ / "system").string()),
        config_("XDG_CONFIG_HOME", (root_ / "config").string()),
        config_dirs_("XDG_CONFIG_DIRS", (root_ / "etc").string()) {
    // Creates the folders the XDG variables point at, along with the applications folders where
    // the tests put desktop files and caches.
    for (const char* dir : {"data/applications", "system/applications", "config", "etc"})
      fs::create_directories(root_ / dir);
  }
  // Removes the whole temporary tree after each test.
  ~SchemeHandlerTest() override { fs::remove_all(root_); }

  // Creates or overwrites a file below root_; if its parent folder is missing, nothing is written.
  void write(const fs::path& below_root, const std::string& text) {
    std::ofstream(root_ / below_root) << text;
  }

  // root_ is declared before the ScopedEnv members, so it is initialised first and their
  // initialisers can build paths from it.
  fs::path root_;
  ScopedEnv data_, dirs_, config_, config_dirs_;
};

TEST_F(SchemeHandlerTest, AnswersFromTheDefaultListsAndTheInstalledDesktopFiles) {
  // With no association lists and no desktop files, nothing handles the scheme.
  EXPECT_FALSE(has_url_scheme_handler_blocking("spotify"));
  // A default naming a desktop file that is not installed counts for nothing.
  write("config/mimeapps.list",
        "[Added Associations]\nx-scheme-handler/spotify=other.desktop;\n"
        "[Default Applications]\nx-scheme-handler/spotifyx=player.desktop\n"
        "x-scheme-handler/spotify=gone.desktop;player.desktop;\n");
  // The default list names gone.desktop and player.desktop, and neither is installed yet. The
  // Added Associations entry and the key whose scheme has one extra letter do not count either.
  EXPECT_FALSE(has_url_scheme_handler_blocking("spotify"));
  write("system/applications/player.desktop", "[Desktop Entry]\nName=Player\n");
  // Once player.desktop exists in the system data folder, the second name in the default list is
  // enough.
  EXPECT_TRUE(has_url_scheme_handler_blocking("spotify"));
  EXPECT_FALSE(has_url_scheme_handler_blocking("tidal"));
  EXPECT_FALSE(has_url_scheme_handler_blocking("../x"));
  // The cache built from the desktop files' own declarations.
  write("data/applications/music.desktop", "[Desktop Entry]\nName=Music\n");
  write("data/applications/mimeinfo.cache",
        "[MIME Cache]\nx-scheme-handler/tidal=music.desktop;\n");
  // A scheme listed only in the user data folder's mimeinfo.cache counts once the desktop file it
  // names is installed there.
  EXPECT_TRUE(has_url_scheme_handler_blocking("tidal"));
}

TEST_F(SchemeHandlerTest, TheQuestionIsAnsweredInTheBackground) {
  write("data/applications/player.desktop", "[Desktop Entry]\nName=Player\n");
  // The default list lives under the XDG_CONFIG_DIRS folder this time, not the user config folder.
  write("etc/mimeapps.list", "[Default Applications]\nx-scheme-handler/spotify=player.desktop\n");
  TestApp app;
  // The asynchronous form runs on a fresh TestApp; run_until_parked drives the app's queued work
  // before the result is read.
  auto answer = has_url_scheme_handler(app.cx(), "spotify");
  app.run_until_parked();
  EXPECT_EQ(answer.result(), true);
}

}  // namespace
}  // namespace halcyra::gui::desktop
