#pragma once
// The application's commands: the application-wide "app::" actions (handled in src/main)
// and the root view's "halcyra::" actions (handled by ui::Root). Key bindings, menus and the
// settings view dispatch them.

#include <memory>
#include <string>
#include <string_view>

#include "gui/runtime/action.h"
#include "settings/window_geometry.h"

namespace halcyra::app {

#define HALCYRA_APP_ACTION(Prefix, Name)                   \
  struct Name : gui::UnitAction<Name> {                    \
    static constexpr const char* NAME = Prefix "::" #Name; \
  };                                                       \
  HALCYRA_REGISTER_ACTION(Name)

HALCYRA_APP_ACTION("app", About);
HALCYRA_APP_ACTION("app", Quit);
HALCYRA_APP_ACTION("app", Hide);
HALCYRA_APP_ACTION("app", HideOthers);
HALCYRA_APP_ACTION("app", ShowAll);
HALCYRA_APP_ACTION("app", CloseWindow);
HALCYRA_APP_ACTION("app", Minimize);
HALCYRA_APP_ACTION("app", TogglePlayOnLaunch);
HALCYRA_APP_ACTION("app", ToggleQuitOnClose);
HALCYRA_APP_ACTION("app", ToggleCheckForUpdates);
HALCYRA_APP_ACTION("app", ToggleAlwaysOnTop);

// The root view's: they act on the tab shown and the current station.
HALCYRA_APP_ACTION("halcyra", ShowPlayer);
HALCYRA_APP_ACTION("halcyra", ShowStations);
HALCYRA_APP_ACTION("halcyra", ShowSettings);
HALCYRA_APP_ACTION("halcyra", FocusSearch);
HALCYRA_APP_ACTION("halcyra", TogglePlayback);
HALCYRA_APP_ACTION("halcyra", ToggleFavorite);

#undef HALCYRA_APP_ACTION

// A theme name shared by every copy of the action that carries it; equal by its bytes.
struct ThemeName {
  std::shared_ptr<const std::string> text;

  explicit ThemeName(std::string_view name) : text(std::make_shared<const std::string>(name)) {}
  std::string_view view() const { return *text; }
  friend bool operator==(const ThemeName& a, const ThemeName& b) { return *a.text == *b.text; }
};

struct SelectTheme : gui::DataAction<SelectTheme, ThemeName> {
  static constexpr const char* NAME = "app::SelectTheme";
  static constexpr const char* DOCUMENTATION = "Switches to a bundled theme.";
  using DataAction::DataAction;
  explicit SelectTheme(std::string_view name) : DataAction(ThemeName(name)) {}
};
HALCYRA_REGISTER_ACTION(SelectTheme);

struct SelectWindowRatio : gui::DataAction<SelectWindowRatio, settings::WindowRatio> {
  static constexpr const char* NAME = "app::SelectWindowRatio";
  static constexpr const char* DOCUMENTATION = "Reshapes the window.";
  using DataAction::DataAction;
};
HALCYRA_REGISTER_ACTION(SelectWindowRatio);

}  // namespace halcyra::app
