#pragma once
// The settings tab's view: the bundled themes grouped into light and dark with the selected
// one marked, the volume slider, four switches and the aspect-ratio picker, and a notice while
// a newer release is known. Only the volume is changed here; everything else dispatches the
// "app::" actions. Main thread only.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "gui/elements/div.h"
#include "gui/elements/element.h"
#include "gui/elements/scroll.h"
#include "gui/elements/window.h"
#include "gui/runtime/context.h"
#include "gui/runtime/entity.h"
#include "gui/runtime/geometry.h"
#include "gui/runtime/subscription.h"
#include "player/radio_player.h"
#include "theme/theme.h"
#include "ui/scroll_area/scroll_area.h"

namespace halcyra::ui::settings_view {

// Where the update notice's link leads.
inline constexpr std::string_view DOWNLOAD_PAGE = "https://halcyra.app/download";

// The payload of the volume slider's drag.
struct VolumeDrag {};

class SettingsView {
 public:
  // The view over `player`, re-rendered whenever the player notifies; its first layout
  // brings the selected theme's row to the middle of the list.
  static SettingsView create(gui::Entity<player::RadioPlayer> player,
                             gui::Context<SettingsView>& cx);

  gui::AnyElement render(gui::Window& window, gui::Context<SettingsView>& cx);

  // Sets the player's and the running session's volume to `t` clamped to 0..1.
  void set_volume_at(float t, gui::Context<SettingsView>& cx);
  // Saves the player's volume in the settings when it differs from the saved one.
  void save_volume(gui::Context<SettingsView>& cx);

  std::optional<std::size_t> pending_scroll;  // child index of the row to centre
  gui::ScrollHandle theme_scroll;
  scroll_area::ScrollArea theme_area{theme_scroll};  // its bar and fades
  gui::Entity<player::RadioPlayer> player;
  std::shared_ptr<gui::Bounds> volume_bounds = std::make_shared<gui::Bounds>();

 private:
  explicit SettingsView(gui::Entity<player::RadioPlayer> player) : player(std::move(player)) {}

  void scroll_to_pending(gui::Window& window, gui::Context<SettingsView>& cx);
  gui::AnyElement theme_card(const theme::Theme& theme, gui::Context<SettingsView>& cx);
  gui::AnyElement settings_card(const theme::Theme& theme, gui::Window& window,
                                gui::Context<SettingsView>& cx) const;
  gui::AnyElement volume_slider(const theme::Theme& theme, gui::Context<SettingsView>& cx) const;

  gui::Subscription player_observation_;
};

// A small bold caption above a card.
gui::Div section_header(std::string title, const theme::Theme& theme);
// A 36-high row with `label` at the left; the caller adds the control as its second child.
gui::Div setting_row(std::string label);

}  // namespace halcyra::ui::settings_view
