#pragma once
// The application-wide "app::" actions. Declared here, below the views, so that views can
// dispatch them; the program registers their handlers at start-up.

#include <string>

#include "gui/action.h"
#include "settings/window.h"

namespace halcyra::app {

struct About : gui::UnitAction<About> {
  static constexpr auto NAME = "app::About";
};
struct Quit : gui::UnitAction<Quit> {
  static constexpr auto NAME = "app::Quit";
};
struct Hide : gui::UnitAction<Hide> {
  static constexpr auto NAME = "app::Hide";
};
struct HideOthers : gui::UnitAction<HideOthers> {
  static constexpr auto NAME = "app::HideOthers";
};
struct ShowAll : gui::UnitAction<ShowAll> {
  static constexpr auto NAME = "app::ShowAll";
};
struct CloseWindow : gui::UnitAction<CloseWindow> {
  static constexpr auto NAME = "app::CloseWindow";
};
struct Minimize : gui::UnitAction<Minimize> {
  static constexpr auto NAME = "app::Minimize";
};
struct TogglePlayOnLaunch : gui::UnitAction<TogglePlayOnLaunch> {
  static constexpr auto NAME = "app::TogglePlayOnLaunch";
};
struct ToggleQuitOnClose : gui::UnitAction<ToggleQuitOnClose> {
  static constexpr auto NAME = "app::ToggleQuitOnClose";
};
struct ToggleCheckForUpdates : gui::UnitAction<ToggleCheckForUpdates> {
  static constexpr auto NAME = "app::ToggleCheckForUpdates";
};
struct ToggleAlwaysOnTop : gui::UnitAction<ToggleAlwaysOnTop> {
  static constexpr auto NAME = "app::ToggleAlwaysOnTop";
};
// Carries the name of a bundled theme.
struct SelectTheme : gui::DataAction<SelectTheme, std::string> {
  using DataAction::DataAction;
  static constexpr auto NAME = "app::SelectTheme";
  static constexpr auto DOCUMENTATION = "Switches to a bundled theme.";
};
struct SelectWindowRatio : gui::DataAction<SelectWindowRatio, settings::WindowRatio> {
  using DataAction::DataAction;
  static constexpr auto NAME = "app::SelectWindowRatio";
  static constexpr auto DOCUMENTATION = "Reshapes the window.";
};

HALCYRA_REGISTER_ACTION(About);
HALCYRA_REGISTER_ACTION(Quit);
HALCYRA_REGISTER_ACTION(Hide);
HALCYRA_REGISTER_ACTION(HideOthers);
HALCYRA_REGISTER_ACTION(ShowAll);
HALCYRA_REGISTER_ACTION(CloseWindow);
HALCYRA_REGISTER_ACTION(Minimize);
HALCYRA_REGISTER_ACTION(TogglePlayOnLaunch);
HALCYRA_REGISTER_ACTION(ToggleQuitOnClose);
HALCYRA_REGISTER_ACTION(ToggleCheckForUpdates);
HALCYRA_REGISTER_ACTION(ToggleAlwaysOnTop);
HALCYRA_REGISTER_ACTION(SelectTheme);
HALCYRA_REGISTER_ACTION(SelectWindowRatio);

}  // namespace halcyra::app
