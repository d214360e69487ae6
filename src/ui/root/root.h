#pragma once
// The main window's one view: the player, stations and settings tabs under a custom title
// bar with a three-segment tab control whose thumb springs between segments, a slide and
// fade between tabs, and the "halcyra::" view actions. The tab views are created on entering
// a tab and dropped on leaving it; the now-playing view lives as long as the root. Main
// thread only.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "gui/elements/element.h"
#include "gui/elements/scroll.h"
#include "gui/elements/window.h"
#include "gui/input/focus.h"
#include "gui/runtime/context.h"
#include "gui/runtime/subscription.h"
#include "player/radio_player.h"
#include "theme/theme.h"
#include "ui/now_playing/now_playing.h"
#include "ui/settings_view/settings_view.h"
#include "ui/station_list/equalizer_overlay.h"
#include "ui/station_list/station_list.h"

namespace halcyra::gui {
class PlatformWindow;
}

namespace halcyra::ui {

// In the order of the tab control's segments, left to right.
enum class Tab : std::uint8_t { Player = 0, Stations = 1, Settings = 2 };

// The tab's name in the root's key context: "player", "stations" or "settings".
std::string_view tab_name(Tab tab);

// Where the tab control's thumb is drawn, within the track.
struct ThumbFrame {
  float left = 0;
  float top = 0;
  float width = 0;
  float height = 0;
};
inline constexpr float THUMB_MAX_STRETCH = 14;
// The thumb `progress` (0..1, linear) of the way through its spring from `from` to `to`:
// it widens and flattens around its centre with its speed, at most THUMB_MAX_STRETCH.
ThumbFrame thumb_frame(Tab from, Tab to, float progress);

// The icons' colour: the foreground's hue and saturation, half-way to black on a light
// theme and half-way to white on a dark one, opaque.
gui::Hsla tab_button_color(const theme::Theme& theme);

class Root {
 public:
  // The root of `window`, opening on the stations tab without animation when the player has
  // no current station. With `native`, every move of that window is remembered in the
  // settings.
  static Root create(gui::Entity<player::RadioPlayer> player, gui::Window& window,
                     gui::Context<Root>& cx, gui::PlatformWindow* native = nullptr);

  // Shows `tab`, creating its view (a new list each time the stations tab is entered) and
  // dropping the views of the others; focuses the root. Showing the shown tab does nothing.
  void set_tab(Tab tab, gui::Context<Root>& cx);
  // The stations tab, with the keyboard focus in its search field.
  void focus_search(gui::Context<Root>& cx);

  gui::AnyElement render(gui::Window& window, gui::Context<Root>& cx);

  Tab tab() const { return tab_; }
  Tab previous_tab() const { return previous_tab_; }
  // Real tab changes so far; 0 draws both tab animations at rest.
  std::uint64_t transition() const { return transition_; }
  const gui::FocusHandle& focus_handle() const { return focus_handle_; }
  const gui::Entity<player::RadioPlayer>& player() const { return player_; }
  // The stations tab's list, present exactly while that tab is shown.
  const gui::Entity<station_list::StationList>* station_list() const {
    return stations_ ? &stations_->list : nullptr;
  }
  const gui::Entity<settings_view::SettingsView>* settings_view() const {
    return settings_view_ ? &*settings_view_ : nullptr;
  }

 private:
  struct StationsTab {
    gui::Entity<station_list::StationList> list;
    gui::Entity<station_list::EqualizerOverlay> overlay;
    gui::Subscription selected;
  };

  Root(gui::Entity<player::RadioPlayer> player, gui::Entity<now_playing::NowPlaying> now_playing,
       gui::Window& window);

  void toggle_favorite(gui::Context<Root>& cx);
  void note_slide_frame(gui::TimePoint now);
  gui::AnyElement content(const theme::Theme& theme, gui::Context<Root>& cx);
  gui::AnyElement title_bar(const theme::Theme& theme, gui::Context<Root>& cx);
  gui::AnyElement tab_toggle(const theme::Theme& theme, gui::Context<Root>& cx);

  // The PlayerEvent subscription, the player observation, the window-bounds observation.
  std::vector<gui::Subscription> subscriptions_;
  gui::FocusHandle focus_handle_;
  gui::Entity<player::RadioPlayer> player_;
  gui::Entity<now_playing::NowPlaying> now_playing_;
  gui::ScrollHandle list_scroll_;
  std::optional<StationsTab> stations_;
  std::optional<gui::Entity<settings_view::SettingsView>> settings_view_;
  // The window the root fills; it outlives the root.
  gui::Window* window_;
  std::uint64_t transition_ = 0;
  // The frames of the running tab slide so far, told to the debug log when it ends.
  struct SlideFrames {
    int count = 0;
    gui::TimePoint first{}, last{};
    gui::Duration longest{};
    int longest_before = 0;  // the frame that ended that interval
  };
  std::optional<SlideFrames> slide_frames_;
  Tab tab_ = Tab::Player;
  Tab previous_tab_ = Tab::Player;
};

}  // namespace halcyra::ui
