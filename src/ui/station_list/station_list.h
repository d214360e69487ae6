#pragma once
// The stations tab: the catalogue as one scrolling list with "Favorites" and "Recently
// played" above "All stations" while no search is entered, only the matches while one is,
// the search field below it, an empty state, and a right-click menu that toggles a
// favourite. Rows show what the list's station monitor found; the playing station's rows
// leave slots for the equalizer overlay. Only the entries near the visible part are built
// (a windowed list); every scroll renders the list again. Main thread only.

#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "gui/elements/element.h"
#include "gui/elements/scroll.h"
#include "gui/elements/window.h"
#include "gui/elements/windowed_list.h"
#include "gui/input/focus.h"
#include "gui/runtime/action.h"
#include "gui/runtime/context.h"
#include "gui/runtime/geometry.h"
#include "monitor/monitor.h"
#include "player/radio_player.h"
#include "station/station.h"
#include "theme/theme.h"
#include "ui/scroll_area/scroll_area.h"
#include "ui/text_input/text_input.h"

namespace halcyra::ui::station_list {

// A station row was clicked.
struct StationSelected {
  const station::Station& station;
};

// The window rectangles of the playing station's slots, refilled by every render of the
// list and read by the equalizer overlay in the same frame.
using EqualizerSlots = std::shared_ptr<std::vector<gui::Bounds>>;

inline constexpr std::string_view SEARCH_PLACEHOLDER = "Search stations or countries";
// How often the monitor learns which stations are on screen.
inline constexpr std::chrono::milliseconds VISIBLE_ROWS_INTERVAL{250};
// How soon the visible rows are looked at again while the list has not been laid out.
inline constexpr std::chrono::milliseconds LAYOUT_WAIT{16};

// Closes the open row menu: escape while the menu, which takes the keyboard focus, is open.
struct CloseMenu : gui::UnitAction<CloseMenu> {
  static constexpr const char* NAME = "station_list::CloseMenu";
};
HALCYRA_REGISTER_ACTION(CloseMenu);

// The key context of an open row menu.
inline constexpr const char* MENU_CONTEXT = "StationMenu";

// Adds the list's binding (escape closes a row menu) to the application's key map; a
// binding it refuses ends the program.
void bind_keys(gui::AppContext& cx);

// The player's current station while it plays, else null.
const station::Station* playing_station(const player::RadioPlayer& player);

class StationList {
 public:
  // The list of a newly entered stations tab: its field holds the saved search text, its
  // monitor (probing with `probe`, sharing `cache`) starts polling and the visible-rows
  // ticker starts.
  // `list_scroll` is shared with the caller, so the offset outlives the list.
  static StationList create(gui::Entity<player::RadioPlayer> player, gui::ScrollHandle list_scroll,
                            gui::Window& window, gui::Context<StationList>& cx,
                            monitor::Prober probe = monitor::probe_title,
                            monitor::TitleCache& cache = monitor::CACHE);

  StationList(StationList&&) = default;
  StationList& operator=(StationList&&) = default;

  gui::AnyElement render(gui::Window& window, gui::Context<StationList>& cx);

  // Tells the monitor (without notifying it) which stations have a row overlapping the
  // list's visible area; notifies the list when it was scrolled since its last render or
  // when that set changed, and drops the queued logo loads of rows gone out of view. False
  // while the list has not been laid out yet.
  bool update_visible_rows(gui::Context<StationList>& cx);

  // One station row listed under `section_title`.
  gui::AnyElement row(const station::Station& station, std::string_view section_title,
                      const theme::Theme& theme, gui::Context<StationList>& cx);

  // The list's entries in order: none for a header, else the row's station.
  std::vector<const station::Station*> rows;
  // Where entry `i` lies in the window when the list is not scrolled, as the scroll
  // handle's child bounds do; none before the list was laid out or past the last entry.
  std::optional<gui::Bounds> entry_bounds(std::size_t i) const;
  // The search field's Changed, then the observations of the monitor and the player.
  std::vector<gui::Subscription> subscriptions;
  // The stations matching the field's text; none until the next render computes them.
  std::optional<std::vector<const station::Station*>> matches;
  scroll_area::ScrollArea scroll_area;
  gui::Task<void> ticker;
  gui::Entity<player::RadioPlayer> player;
  gui::Entity<monitor::StationMonitor> monitor;
  gui::Entity<text_input::TextInput> search;
  EqualizerSlots equalizer_slots;
  // The station the rows show as playing: the player's current one while it plays.
  const station::Station* playing = nullptr;
  // The station whose menu is open and where it was asked for (window coordinates).
  std::optional<std::pair<const station::Station*, gui::Point>> context_menu;
  // Opens the menu of `station` at `at` (window coordinates); it takes the keyboard focus,
  // so that keys reach it before the field or the root view.
  void open_menu(const station::Station& station, gui::Point at, gui::Window& window,
                 gui::Context<StationList>& cx);
  // Closes the menu and gives the focus back to what held it before the menu took it.
  void close_menu(gui::Window& window, gui::Context<StationList>& cx);

 private:
  StationList(gui::Entity<player::RadioPlayer> player, gui::ScrollHandle list_scroll,
              gui::Entity<monitor::StationMonitor> monitor,
              gui::Entity<text_input::TextInput> search);
  void search_changed(gui::Context<StationList>& cx);
  gui::WindowedList list_;
  gui::FocusHandle menu_focus_;
  std::optional<gui::FocusId> focus_before_menu_;
  gui::AnyElement search_bar(const theme::Theme& theme, gui::Window& window,
                             gui::Context<StationList>& cx);
  gui::AnyElement context_menu_element(const station::Station& station, gui::Point at,
                                       const theme::Theme& theme, gui::Context<StationList>& cx);
};

}  // namespace halcyra::ui::station_list
