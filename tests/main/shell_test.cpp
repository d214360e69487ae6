// The application's commands: the registered actions, the key bindings in the root view's
// key contexts, the handlers against real settings files and real Qt menus, the close rule
// on a real offscreen window, and the theme and ratio choices.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QMenu>
#include <QWindow>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>

#include "app/actions.h"
#include "gui/desktop/appearance.h"
#include "gui/elements/div.h"
#include "gui/input/dispatch.h"
#include "gui/testing/app/test_app.h"
#include "gui/windows/window_host_qt.h"
#include "main/actions.h"
#include "main/keys.h"
#include "main/menus.h"
#include "platform/desktop.h"
#include "platform/main_window.h"
#include "resize/animation.h"
#include "settings/settings.h"
#include "support/hls_media.h"
#include "support/scoped_env.h"
#include "theme/bundled.h"
#include "theme/morph.h"

namespace halcyra::shell {
namespace {

using namespace std::chrono_literals;
using settings::Settings;
using settings::WindowRatio;

// Each command must be in the global registry under its full name. Actions marked from_json must
// build from both a null value and an object with a stray key, and the result must carry the same
// name; the two data-carrying actions must refuse both values with the message "<name> cannot be
// built from JSON".
TEST(ActionRegistry, HoldsEveryCommandUnderItsName) {
  struct Case {
    const char* name;
    bool from_json;
    // The documentation the entry must carry; empty where the action has none.
    std::optional<std::string> documentation;
  };
  const Case cases[] = {
      {"app::About", true, {}},
      {"app::Quit", true, {}},
      {"app::Hide", true, {}},
      {"app::HideOthers", true, {}},
      {"app::ShowAll", true, {}},
      {"app::CloseWindow", true, {}},
      {"app::Minimize", true, {}},
      {"app::TogglePlayOnLaunch", true, {}},
      {"app::ToggleQuitOnClose", true, {}},
      {"app::ToggleCheckForUpdates", true, {}},
      {"app::ToggleAlwaysOnTop", true, {}},
      {"app::SelectTheme", false, "Switches to a bundled theme."},
      {"app::SelectWindowRatio", false, "Reshapes the window."},
      {"halcyra::ShowPlayer", true, {}},
      {"halcyra::ShowStations", true, {}},
      {"halcyra::ShowSettings", true, {}},
      {"halcyra::FocusSearch", true, {}},
      {"halcyra::TogglePlayback", true, {}},
      {"halcyra::ToggleFavorite", true, {}},
  };
  const auto& registry = gui::ActionRegistry::global();
  for (const Case& c : cases) {
    const gui::ActionEntry* entry = registry.find(c.name);
    ASSERT_NE(entry, nullptr) << c.name;
    EXPECT_EQ(entry->documentation, c.documentation) << c.name;
    for (const nlohmann::json& value : {nlohmann::json(), nlohmann::json{{"x", 1}}}) {
      auto built = registry.build(c.name, value);
      EXPECT_EQ(built.has_value(), c.from_json) << c.name;
      if (built) {
        EXPECT_EQ((*built)->name(), c.name);
      } else {
        EXPECT_EQ(built.error().full(), std::string(c.name) + " cannot be built from JSON");
      }
    }
  }
}

// equals compares the carried data: a theme name given as a C string and as std::string compares
// equal, a different name or a different action type does not, and clone keeps the data intact.
TEST(ActionRegistry, DataActionsAreEqualByTheirDataAndShareTheThemeName) {
  const app::SelectTheme nord("Nord");
  EXPECT_TRUE(nord.equals(app::SelectTheme(std::string("Nord"))));
  EXPECT_FALSE(nord.equals(app::SelectTheme("Nord Light")));
  EXPECT_FALSE(nord.equals(app::About{}));
  auto copy = nord.clone();
  EXPECT_TRUE(copy->equals(nord));
  EXPECT_EQ(static_cast<const app::SelectTheme&>(*copy).data.text, nord.data.text);

  const app::SelectWindowRatio classic(WindowRatio::Classic);
  EXPECT_TRUE(classic.equals(*classic.clone()));
  EXPECT_FALSE(classic.equals(app::SelectWindowRatio(WindowRatio::Golden)));
}

// The name of the action the key map picks first for a keystroke in a focus path.
std::optional<std::string> bound(const gui::Keymap& keymap, std::string_view keystroke,
                                 std::initializer_list<std::string_view> path) {
  std::vector<gui::KeyContext> contexts;
  for (std::string_view text : path) contexts.push_back(*gui::KeyContext::parse(text));
  // Only the keystroke is set; the other two fields stay empty.
  const gui::KeyInput input{*gui::Keystroke::parse(keystroke), std::nullopt, ""};
  // matches returns the bindings in priority order, innermost context first, so front() is the one
  // that would run; with {STATIONS, "TextInput"} the field's binding comes before the root view's.
  auto matches = keymap.matches(input, contexts);
  if (matches.empty()) return std::nullopt;
  return std::string(matches.front()->action->name());
}

// The keymap is read back from the dispatcher rather than dispatched into, so no handler runs. An
// empty path means no view has focus: ctrl-q and alt-free app keys match there, but page switches
// like ctrl-1 need a root-view context, and space and ctrl-d only bind in the player page.
TEST(KeyBindings, PickTheirActionsInTheRootViewsContexts) {
  gui::TestApp app;
  bind_keys(app.cx());
  const gui::Keymap& keymap = gui::dispatcher(app.cx()).keymap();
  struct Case {
    std::string_view keystroke;
    std::initializer_list<std::string_view> path;
    std::optional<std::string> action;
  };
  const std::string_view PLAYER = "Halcyra player", STATIONS = "Halcyra stations",
                         SETTINGS = "Halcyra settings";
  const Case cases[] = {
      {"ctrl-q", {}, "app::Quit"},
      {"ctrl-q", {STATIONS, "TextInput"}, "app::Quit"},
      {"ctrl-w", {SETTINGS}, "app::CloseWindow"},
      {"ctrl-1", {STATIONS}, "halcyra::ShowPlayer"},
      {"ctrl-2", {PLAYER}, "halcyra::ShowStations"},
      {"ctrl-3", {PLAYER}, "halcyra::ShowSettings"},
      {"ctrl-,", {STATIONS}, "halcyra::ShowSettings"},
      {"ctrl-f", {SETTINGS}, "halcyra::FocusSearch"},
      {"ctrl-1", {}, std::nullopt},  // outside the root view
      {"space", {PLAYER}, "halcyra::TogglePlayback"},
      {"space", {STATIONS}, std::nullopt},
      {"space", {SETTINGS}, std::nullopt},
      {"ctrl-d", {PLAYER}, "halcyra::ToggleFavorite"},
      {"ctrl-d", {STATIONS}, std::nullopt},
      {"escape", {SETTINGS}, "halcyra::ShowPlayer"},
      {"escape", {STATIONS}, "halcyra::ShowPlayer"},
      // The search field hears it first.
      {"escape", {STATIONS, "TextInput"}, "text_input::Clear"},
      {"ctrl-h", {PLAYER}, std::nullopt},
      {"alt-ctrl-h", {}, std::nullopt},
      {"ctrl-m", {STATIONS}, "app::Minimize"},
  };
  // The message names the outermost context, or "nothing" for the empty path.
  for (const Case& c : cases)
    EXPECT_EQ(bound(keymap, c.keystroke, c.path), c.action)
        << c.keystroke << " in " << (c.path.size() ? *c.path.begin() : "nothing");
}

// Both bindings must be listed, the field's first, so escape can still reach ShowPlayer when the
// text input does not take it.
TEST(KeyBindings, EscapeInAnEmptySearchFieldFallsThroughToTheRootView) {
  gui::TestApp app;
  bind_keys(app.cx());
  const gui::KeyInput escape{*gui::Keystroke::parse("escape"), std::nullopt, ""};
  std::vector<gui::KeyContext> path = {*gui::KeyContext::parse("Halcyra stations"),
                                       *gui::KeyContext::parse("TextInput")};
  std::vector<std::string> order;
  for (const gui::KeyBinding* b : gui::dispatcher(app.cx()).keymap().matches(escape, path))
    order.emplace_back(b->action->name());
  EXPECT_EQ(order, (std::vector<std::string>{"text_input::Clear", "halcyra::ShowPlayer"}));
}

// A view that renders only a full-size empty div, enough for a real window to have content.
struct Blank {
  gui::AnyElement render(gui::Window&, gui::Context<Blank>&) { return gui::div().size_full(); }
};

// An item's title, without the keystroke shown after it.
std::string title_of(const QAction& action) {
  // An item's text is its title, a tab, then the shortcut; a text without a tab comes back whole,
  // so "Quit Halcyra\tCtrl+Q" gives "Quit Halcyra" and "Always on Top" stays as it is.
  return action.text().section('\t', 0, 0).toStdString();
}

// Every action item of the menus, by title, with its checked state.
std::map<std::string, bool> checked_items(const QMenu& menu) {
  // Submenus are flattened into one map, so the ratio and theme items appear under their own
  // titles; items that open a submenu and separators are not recorded. On a duplicate title, merge
  // keeps the entry already present.
  std::map<std::string, bool> items;
  for (QAction* action : menu.actions()) {
    if (action->menu()) {
      items.merge(checked_items(*action->menu()));
    } else if (!action->isSeparator()) {
      items[title_of(*action)] = action->isChecked();
    }
  }
  return items;
}

// The application as the window start-up leaves it, with a real settings file.
class Shell : public ::testing::Test {
 protected:
  // Replays the start-up order; the checkmarks are refreshed last so the menus show the default
  // settings before any test runs.
  Shell() {
    app.cx().set_global(Settings::defaults());
    bind_keys(app.cx());
    register_actions(app.cx());
    set_menus(app.cx());
    update_menu_checkmarks(app.cx());
  }

  // The window is 350 × 566 and frameless, with the Blank entity as its root view; the close rule
  // is attached and the window registered before settle, so the first gesture in a test already
  // goes through both.
  void open_window() {
    auto opened = gui::PlatformWindow::open(
        app.cx(), {.size = {350, 566}, .origin = gui::Point{100, 100}, .frameless = true},
        [this](gui::PlatformWindow&, gui::AppContext& cx) { return gui::AnyView(view, cx); });
    ASSERT_TRUE(opened.has_value());
    window = std::move(*opened);
    window->set_should_close(should_close);
    platform::imp::register_window(app.cx(), *window);
    settle();
  }
  // Drains the app's pending work first, then Qt's event queue, so both the handler's effects and
  // the Qt-side updates they post have landed before a check.
  void settle() {
    app.run_until_parked();
    QCoreApplication::processEvents();
  }
  // With a window, the action goes through its driver; without one, through the global dispatcher
  // with an empty context path, which MinimizeWithoutAWindowDoesNothing relies on.
  void dispatch(const gui::Action& action) {
    if (window) {
      window->driver().dispatch_action(action);
    } else {
      app.cx().update(
          [&](gui::AppContext& cx) { gui::dispatcher(cx).dispatch_action(action, {}); });
    }
    settle();
  }
  std::map<std::string, bool> marks() {
    std::map<std::string, bool> all;
    for (QMenu* menu : platform::imp::main_menu(app.cx())->menus()) all.merge(checked_items(*menu));
    return all;
  }
  // The menu item with that title, in any menu.
  QAction* menu_item(const QString& title) {
    // findChildren searches the whole menu tree, so submenu items such as "√2" are found too;
    // nullptr means no title matched.
    for (QMenu* menu : platform::imp::main_menu(app.cx())->menus())
      for (QAction* a : menu->findChildren<QAction*>())
        if (title_of(*a) == title.toStdString()) return a;
    return nullptr;
  }
  // Rereads the file from disk, so checks on saved() see what was persisted, while settings()
  // shows the in-memory global.
  Settings saved() const { return Settings::load_from(file); }
  const Settings& settings() { return app.cx().global<Settings>(); }

  // Member order matters: the temporary folder and XDG_CONFIG_HOME are set before app is built, so
  // the settings file is written under the temporary folder where file points.
  test_support::TempDir config;
  test_support::ScopedEnv config_env{"XDG_CONFIG_HOME", config.path().string()};
  std::filesystem::path file = config.path() / "halcyra" / "settings.json";
  gui::TestApp app{gui::TestApp::Platform::QtGui};
  // Declared after app, whose context creates it.
  gui::Entity<Blank> view = app.cx().new_entity<Blank>([] { return Blank{}; });
  std::unique_ptr<gui::PlatformWindow> window;
};

// Separators show as "-"; an item with a bound keystroke has it appended after a tab, and "Always
// on Top" has none, so its text is its title alone.
TEST_F(Shell, MenusHoldTheirItemsInOrderWithTheBoundKeystrokes) {
  std::vector<std::string> top;
  for (QMenu* menu : platform::imp::main_menu(app.cx())->menus())
    top.push_back(menu->title().toStdString());
  EXPECT_EQ(top, (std::vector<std::string>{"Halcyra", "Window"}));

  auto titles = [](const QMenu& menu) {
    std::vector<std::string> out;
    for (QAction* a : menu.actions()) out.push_back(a->isSeparator() ? "-" : title_of(*a));
    return out;
  };
  const auto& menus = platform::imp::main_menu(app.cx())->menus();
  EXPECT_EQ(titles(*menus[0]),
            (std::vector<std::string>{"About Halcyra", "-", "Play on Launch", "Quit on Close", "-",
                                      "Hide Halcyra", "-", "Quit Halcyra"}));
  EXPECT_EQ(titles(*menus[1]),
            (std::vector<std::string>{"Minimize", "Close", "-", "Player", "Stations", "Settings",
                                      "-", "Always on Top", "Aspect Ratio", "Theme"}));
  EXPECT_EQ(menu_item("Quit Halcyra")->text().toStdString(), "Quit Halcyra\tCtrl+Q");
  EXPECT_EQ(menu_item("Close")->text().toStdString(), "Close\tCtrl+W");
  EXPECT_EQ(menu_item("Settings")->text().toStdString(), "Settings\tCtrl+3");
  EXPECT_EQ(menu_item("Always on Top")->text().toStdString(), "Always on Top");
}

// A separator goes only where is_dark changes from the item before, never at the start; layout
// writes each title's first letter and "|" per separator. The bundled list gives exactly one more
// item than themes, so it switches lightness once, and every action item selects the theme of its
// own title.
TEST(ThemeMenu, SeparatesLightFromDarkThemesOnlyWhereTheyChange) {
  auto layout = [](std::span<const theme::BundledTheme> themes) {
    std::string out;
    for (const gui::desktop::MenuItem& item : theme_menu(themes))
      out += item.kind == gui::desktop::MenuItem::Kind::Separator ? "|" : item.title.substr(0, 1);
    return out;
  };
  auto make = [](std::string name, bool dark) {
    theme::BundledTheme t{std::move(name), {}};
    t.theme.is_dark = dark;
    return t;
  };
  const std::vector<theme::BundledTheme> light_only = {make("A", false), make("B", false)};
  const std::vector<theme::BundledTheme> mixed = {make("A", false), make("B", false),
                                                  make("C", true), make("D", true)};
  const std::vector<theme::BundledTheme> dark_first = {make("D", true), make("E", true)};
  EXPECT_EQ(layout(light_only), "AB");
  EXPECT_EQ(layout(mixed), "AB|CD");
  EXPECT_EQ(layout(dark_first), "DE");

  const auto built = theme_menu(theme::BUNDLED_THEMES.all());
  EXPECT_EQ(built.size(), theme::BUNDLED_THEMES.size() + 1);
  for (std::size_t i = 0; i < built.size(); ++i)
    if (built[i].kind == gui::desktop::MenuItem::Kind::Action) {
      EXPECT_TRUE(built[i].action->equals(app::SelectTheme(built[i].title))) << built[i].title;
    }
}

// Defaults: Play on Launch on, Quit on Close and Always on Top off, the Golden ratio, and of all
// bundled themes only "Alpine Light" checked.
TEST_F(Shell, FreshSettingsMarkTheirMenuItems) {
  const auto m = marks();
  EXPECT_TRUE(m.at("Play on Launch"));
  EXPECT_FALSE(m.at("Quit on Close"));
  EXPECT_FALSE(m.at("Always on Top"));
  EXPECT_TRUE(m.at("Golden"));
  EXPECT_FALSE(m.at("4:3"));
  EXPECT_FALSE(m.at("√2"));
  for (const theme::BundledTheme& t : theme::BUNDLED_THEMES)
    EXPECT_EQ(m.at(t.name), t.name == "Alpine Light") << t.name;
}

// A pointer to the Settings member lets one loop cover all four toggles. Each dispatch must flip
// the value in memory and on disk, refresh, and change only its own item's mark; check_for_updates
// has no menu item, so its marks stay equal. The second dispatch must write the old value back.
TEST_F(Shell, TogglesFlipTheirSettingSaveItAndMarkTheirItem) {
  struct Case {
    std::shared_ptr<const gui::Action> action;
    bool Settings::*field;
    std::optional<std::string> item;
  };
  const Case cases[] = {
      {std::make_shared<app::TogglePlayOnLaunch>(), &Settings::autoplay, "Play on Launch"},
      {std::make_shared<app::ToggleQuitOnClose>(), &Settings::quit_on_close, "Quit on Close"},
      {std::make_shared<app::ToggleAlwaysOnTop>(), &Settings::always_on_top, "Always on Top"},
      {std::make_shared<app::ToggleCheckForUpdates>(), &Settings::check_for_updates, {}},
  };
  for (const Case& c : cases) {
    // Read through the fixture, as the value before the first toggle.
    const bool before = settings().*c.field;
    const auto marks_before = marks();
    const std::size_t refreshes = app.cx().refresh_count();
    dispatch(*c.action);
    EXPECT_EQ(settings().*c.field, !before) << c.action->name();
    EXPECT_EQ(saved().*c.field, !before) << c.action->name();
    EXPECT_GT(app.cx().refresh_count(), refreshes) << c.action->name();
    auto expected = marks_before;
    if (c.item) expected[*c.item] = !before;
    EXPECT_EQ(marks(), expected) << c.action->name();
    dispatch(*c.action);
    EXPECT_EQ(saved().*c.field, before) << c.action->name();
  }
}

// The flag is checked on the QWindow itself, on and then off again.
TEST_F(Shell, AlwaysOnTopFloatsTheWindow) {
  open_window();
  dispatch(app::ToggleAlwaysOnTop{});
  EXPECT_TRUE(window->qwindow().flags().testFlag(Qt::WindowStaysOnTopHint));
  dispatch(app::ToggleAlwaysOnTop{});
  EXPECT_FALSE(window->qwindow().flags().testFlag(Qt::WindowStaysOnTopHint));
}

// Three ways to close: Qt's close request, the "Close" menu item and ctrl-w through the driver.
// With quit_on_close off, each must hide the window without asking to quit, so it is shown again
// before each. Once the setting is on, each gesture must request a quit while the window stays
// visible.
TEST_F(Shell, ClosingHidesTheWindowOrQuitsWithQuitOnClose) {
  open_window();
  struct Gesture {
    const char* name;
    std::function<void()> close;
  };
  const Gesture gestures[] = {
      {"window close request", [&] { window->qwindow().close(); }},
      {"Close menu item", [&] { menu_item("Close")->trigger(); }},
      {"ctrl-w",
       [&] {
         window->driver().dispatch_key({*gui::Keystroke::parse("ctrl-w"), {}, ""});
       }},
  };
  for (const Gesture& g : gestures) {
    window->show();
    settle();
    ASSERT_TRUE(window->visible()) << g.name;
    g.close();
    settle();
    EXPECT_FALSE(window->visible()) << g.name;
    EXPECT_FALSE(app.quit_requested()) << g.name;
  }
  // Set directly, without the menu, so only the close rule changes.
  Settings::update(app.cx(), [](Settings& s) { s.quit_on_close = true; });
  window->show();
  settle();
  for (const Gesture& g : gestures) {
    g.close();
    settle();
    EXPECT_TRUE(app.quit_requested()) << g.name;
    EXPECT_TRUE(window->visible()) << g.name;  // quitting leaves the window to the process end
  }
}

TEST_F(Shell, ChoosingAThemeBlendsFromTheColoursOnScreenAndFollowsItsLightness) {
  // The first dark theme and the last light one other than "Alpine Light", so the light choice is
  // never the default.
  const theme::BundledTheme* dark = nullptr;
  const theme::BundledTheme* light = nullptr;
  for (const theme::BundledTheme& t : theme::BUNDLED_THEMES) {
    if (t.theme.is_dark && !dark) dark = &t;
    if (!t.theme.is_dark && t.name != "Alpine Light") light = &t;
  }
  ASSERT_TRUE(dark && light);

  // The dark choice must switch the Qt palette to the dark one at once, while the theme colours
  // blend over time.
  dispatch(app::SelectTheme(dark->name));
  EXPECT_EQ(settings().theme, dark->name);
  EXPECT_EQ(saved().theme, dark->name);
  EXPECT_EQ(QApplication::palette().color(QPalette::Window),
            gui::desktop::dark_palette().color(QPalette::Window));
  EXPECT_TRUE(marks().at(dark->name));
  EXPECT_FALSE(marks().at("Alpine Light"));

  // Half-way through that blend, another choice starts from the blended colours.
  app.clock().advance(175ms);
  // Taken mid-blend, so it differs from the dark theme's own colours.
  const theme::Theme on_screen = theme::Theme::current(app.cx()).theme;
  ASSERT_NE(on_screen, dark->theme);
  dispatch(app::SelectTheme(light->name));
  const auto& morph = app.cx().global<theme::Morph>();
  // The new blend starts from those on-screen colours at the current clock time, not from the dark
  // theme.
  EXPECT_EQ(morph.from, on_screen);
  EXPECT_EQ(morph.start, app.cx().now());
  EXPECT_EQ(QApplication::palette().color(QPalette::Window),
            gui::desktop::light_palette().color(QPalette::Window));
  EXPECT_TRUE(marks().at(light->name));
  EXPECT_FALSE(marks().at(dark->name));
}

// The unknown name is saved as given, but the menu marks the fallback theme "Alpine Light".
TEST_F(Shell, AnUnknownThemeNameMarksTheFallback) {
  dispatch(app::SelectTheme("No Such Theme"));
  EXPECT_EQ(saved().theme, "No Such Theme");
  EXPECT_TRUE(marks().at("Alpine Light"));
}

// The menu item is triggered through Qt rather than dispatched, to cover the menu path too.
TEST_F(Shell, ChoosingARatioSavesItMarksItAndAnimatesTheHeight) {
  open_window();
  const std::size_t refreshes = app.cx().refresh_count();
  menu_item("√2")->trigger();
  EXPECT_EQ(settings().window_ratio, WindowRatio::Classic);
  EXPECT_EQ(saved().window_ratio, WindowRatio::Classic);
  EXPECT_GT(app.cx().refresh_count(), refreshes);
  const auto m = marks();
  EXPECT_TRUE(m.at("√2"));
  EXPECT_FALSE(m.at("4:3"));
  EXPECT_FALSE(m.at("Golden"));

  settle();
  // Advances 16 ms per frame for at most 200 frames (3.2 s) until there is no task or it has
  // finished.
  for (int frame = 0; frame < 200; ++frame) {
    const auto& animation = app.cx().global<resize::Animation>();
    if (!animation.task || animation.task.finished()) break;
    app.clock().advance(16ms);
    window->driver().draw_if_needed();
    settle();
  }
  // 495 is 350 × √2 ≈ 494.97 rounded, down from the Golden start of 566 (350 × 1.618).
  EXPECT_EQ(window->bounds().size, (gui::Size{350, 495}));
}

// Dispatched with no window, so both go through the global dispatcher and must neither fail nor
// ask to quit.
TEST_F(Shell, MinimizeWithoutAWindowDoesNothing) {
  dispatch(app::Minimize{});
  dispatch(app::Hide{});
  EXPECT_FALSE(app.quit_requested());
}

}  // namespace
}  // namespace halcyra::shell
