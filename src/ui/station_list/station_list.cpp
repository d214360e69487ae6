/*
 * Runs the stations tab: a search field, optional Favorites and Recently played sections, and the
 * catalogue filtered by the search, laid out as one scrolling list of headers and rows whose
 * heights are known before they are built. create wires the search field, station monitor and
 * player to the list and starts a ticker that keeps telling the monitor which stations are on
 * screen, so rows and logos load only for those. Each render rebuilds the entry list and a
 * parallel rows vector, which the ticker reads back by index. Search matches are cached until the
 * text changes. A right-click menu takes the focus while open and hands it back when closed.
 */
#include "ui/station_list/station_list.h"

#include <fmt/format.h>

#include <string>
#include <unordered_set>

#include "error/fatal.h"
#include "gui/elements/canvas.h"
#include "gui/elements/deferred.h"
#include "gui/elements/div.h"
#include "gui/elements/style.h"
#include "gui/elements/text_leaf.h"
#include "gui/elements/view.h"
#include "gui/input/dispatch.h"
#include "images/images.h"
#include "settings/settings.h"
#include "text/text.h"
#include "ui/station_list/row.h"
#include "ui/station_list/sections.h"
#include "ui/widgets/widgets.h"

namespace halcyra::ui::station_list {
namespace {

// The first header sits close to the top; later headers also separate sections, so they get more
// room.
constexpr float FIRST_HEADER_PADDING = 6;
constexpr float HEADER_PADDING = 22;
constexpr float HEADER_TEXT_SIZE = 11;
constexpr gui::ListSpacing LIST_SPACING{.gap = 6, .top = 4, .sides = 10, .bottom = 10};
constexpr float MENU_WINDOW_MARGIN = 8;
constexpr int MENU_PRIORITY = 1;

float header_height(float top_padding) {
  // Must equal section_header's box height, since the list is given these heights before anything
  // is built.
  return top_padding + gui::LineHeight{}.resolve(HEADER_TEXT_SIZE);
}

text_input::TextInputColors field_colors(const theme::Theme& theme) {
  return {.text_color = theme.foreground,
          .placeholder_color = theme.faint_foreground,
          .cursor_color = theme.accent,
          .selection_color = theme.selection};
}

gui::Div section_header(std::string_view title, float top_padding, const theme::Theme& theme) {
  return gui::div()
      .flex_none()
      .h(header_height(top_padding))
      .px(6)
      .pt(top_padding)
      .text_size(HEADER_TEXT_SIZE)
      .font_weight(600)
      .text_color(theme.muted_foreground)
      .child(gui::text(std::string(title)));
}

gui::Div empty_state(std::string_view query, const theme::Theme& theme) {
  // Placed absolutely over the whole root, so the message is centred on the tab; children added to
  // the root after it are drawn above it.
  return gui::div()
      .absolute()
      .top(0)
      .left(0)
      .size_full()
      .flex()
      .flex_col()
      .items_center()
      .justify_center()
      .gap(6)
      .px(24)
      .child(widgets::icon("search").size(36).text_color(theme.muted_foreground))
      .child(gui::div()
                 .id("empty-title")
                 .mt(6)
                 .max_w_full()
                 .truncate()
                 .text_size(17)
                 .font_weight(700)
                 .child(gui::text(fmt::format("No Results for \u201c{}\u201d", query))))
      .child(gui::div()
                 .text_size(13)
                 .text_color(theme.muted_foreground)
                 .child("Check the spelling or try a new search."));
}

}  // namespace

void bind_keys(gui::AppContext& cx) {
  // Escape maps to CloseMenu only inside MENU_CONTEXT, the key context the open menu sets.
  auto added = gui::bind_keys(cx, {{"escape", std::make_shared<const CloseMenu>(), MENU_CONTEXT}});
  // A failed binding stops the program with the error's full text.
  if (!added) fatal(added.error().full());
}

const station::Station* playing_station(const player::RadioPlayer& player) {
  // Null while stopped, so in the player observer a stopped station and no station compare equal.
  return player.is_playing() ? player.current() : nullptr;
}

// The slot vector made here is shared by pointer with every playing row's slot box and with the
// overlay built by EqualizerOverlay::of, which reads what the rows record.
StationList::StationList(gui::Entity<player::RadioPlayer> player, gui::ScrollHandle list_scroll,
                         gui::Entity<monitor::StationMonitor> monitor,
                         gui::Entity<text_input::TextInput> search)
    : scroll_area(list_scroll),
      player(std::move(player)),
      monitor(std::move(monitor)),
      search(std::move(search)),
      equalizer_slots(std::make_shared<std::vector<gui::Bounds>>()),
      list_(std::move(list_scroll), LIST_SPACING) {}

StationList StationList::create(gui::Entity<player::RadioPlayer> player,
                                gui::ScrollHandle list_scroll, gui::Window& window,
                                gui::Context<StationList>& cx, monitor::Prober probe,
                                monitor::TitleCache& cache) {
  const theme::CurrentTheme current = theme::Theme::current(cx);
  // While the theme is morphing, another frame is requested so the colours keep moving.
  if (current.morphing) window.request_animation_frame();
  // The field starts with the query stored in settings, the same place search_changed writes each
  // new text.
  auto search = cx.new_entity<text_input::TextInput>([&] {
    return text_input::TextInput(cx.global<settings::Settings>().search_query,
                                 std::string(SEARCH_PLACEHOLDER), field_colors(current.theme));
  });
  auto monitor = monitor::StationMonitor::create(cx, std::move(probe), cache);
  StationList list(std::move(player), std::move(list_scroll), std::move(monitor), search);

  list.subscriptions.push_back(cx.subscribe<text_input::Changed>(
      list.search,
      [](StationList& l, gui::Entity<text_input::TextInput>, const text_input::Changed&,
         gui::Context<StationList>& lcx) { l.search_changed(lcx); }));
  list.subscriptions.push_back(cx.observe(
      list.monitor, [](StationList&, auto, gui::Context<StationList>& lcx) { lcx.notify(); }));
  // Rows show only which station plays, so the player's other changes leave them be.
  list.playing = playing_station(list.player.read(cx));
  list.subscriptions.push_back(
      cx.observe(list.player, [](StationList& l, auto, gui::Context<StationList>& lcx) {
        const station::Station* now = playing_station(l.player.read(lcx));
        // Same playing station, or still none, leaves the rows alone.
        if (now == l.playing) return;
        l.playing = now;
        lcx.notify();
      }));

  // Runs until update gives back no value, waiting VISIBLE_ROWS_INTERVAL after a pass that found
  // the list laid out and LAYOUT_WAIT otherwise.
  list.ticker =
      cx.spawn([](gui::WeakEntity<StationList> self, gui::AppContext acx) -> gui::Task<void> {
        while (auto laid_out = self.update(acx, [](StationList& l, gui::Context<StationList>& lcx) {
          return l.update_visible_rows(lcx);
        }))
          co_await acx.timer(*laid_out ? VISIBLE_ROWS_INTERVAL : LAYOUT_WAIT);
      });
  return list;
}

void StationList::search_changed(gui::Context<StationList>& cx) {
  // Scrolls back to the top, since the old offset means nothing in the new result list.
  scroll_area.handle.set_offset({0, 0});
  std::string text = *search.read(cx).content;
  // Clearing the cache makes the next render match the new text.
  matches.reset();
  settings::Settings::update(
      cx, [&](settings::Settings& settings) { settings.search_query = std::move(text); });
}

std::optional<gui::Bounds> StationList::entry_bounds(std::size_t i) const {
  return list_.entry_bounds(i);
}

bool StationList::update_visible_rows(gui::Context<StationList>& cx) {
  // A scroll since the last render makes the list render again.
  if (scroll_area.changed_since_render()) cx.notify();
  std::unordered_set<const station::Station*> visible;
  const gui::EntryRange shown = list_.visible_range();
  // rows comes from the last render while the range comes from the list's layout, so i is bounded
  // by both; header entries are null and skipped.
  for (std::size_t i = shown.first; i < shown.end && i < rows.size(); ++i)
    if (rows[i]) visible.insert(rows[i]);
  // Rows ask for their logos only while in view, so they render again when the set changes.
  if (visible != monitor.read(cx).visible) {
    std::unordered_set<std::string_view> logos;
    for (const station::Station* station : visible)
      if (station->logo) logos.insert(*station->logo);
    // Logo loads are kept only for stations now on screen.
    images::keep_logo_loads(logos, cx);
    cx.notify();
  }
  // The monitor's set is replaced on every pass, after the comparison above that needed the old
  // set.
  monitor.update(cx, [&](monitor::StationMonitor& m, gui::Context<monitor::StationMonitor>&) {
    m.visible = std::move(visible);
  });
  // True once the list has width, or when there is nothing to lay out; the ticker then waits its
  // regular interval instead of LAYOUT_WAIT.
  return rows.empty() || scroll_area.handle.bounds().size.width > 0;
}

gui::AnyElement StationList::render(gui::Window& window, gui::Context<StationList>& cx) {
  const theme::CurrentTheme current = theme::Theme::current(cx);
  const theme::Theme& theme = current.theme;
  if (current.morphing) window.request_animation_frame();
  // Field colours follow the theme on every render, including while it morphs.
  search.update(cx, [&](text_input::TextInput& field, gui::Context<text_input::TextInput>&) {
    field.colors = field_colors(theme);
  });
  const std::string content = *search.read(cx).content;
  // Recomputed only after search_changed cleared it, so renders for other reasons reuse the
  // result.
  if (!matches) matches = matching_stations(content);
  const std::string_view query = text::trim_unicode(content);
  // Searching depends on the trimmed text; matching ignores surrounding white space anyway,
  // because words splits on it.
  const bool searching = !query.empty();

  // Every entry: a row of `station`, or a header padded by `padding` above its title.
  struct Entry {
    const station::Station* station;
    std::string_view section;
    float padding;
  };
  std::vector<Entry> entries;
  const std::vector<Section> sections = shown_sections(cx.global<settings::Settings>(), searching);
  for (std::size_t i = 0; i < sections.size(); ++i) {
    // Example: two favourites and one recent give the Favorites header (6), 2 rows, the Recently
    // played header (22), 1 row, then the All stations header (22) followed by the matches.
    entries.push_back({nullptr, sections[i].title, i == 0 ? FIRST_HEADER_PADDING : HEADER_PADDING});
    for (const station::Station* s : sections[i].stations)
      entries.push_back({s, sections[i].title, 0});
  }
  // The All stations header appears only below another section; while searching, the matches
  // appear with no header.
  if (!sections.empty()) entries.push_back({nullptr, ALL_STATIONS_TITLE, HEADER_PADDING});
  for (const station::Station* s : *matches) entries.push_back({s, ALL_STATIONS_TITLE, 0});

  // rows and heights stay aligned with entries by index, with null in rows for each header, which
  // update_visible_rows relies on.
  rows.clear();
  std::vector<float> heights;
  for (const Entry& entry : entries) {
    rows.push_back(entry.station);
    heights.push_back(entry.station ? row_height() : header_height(entry.padding));
  }
  auto build = [&](std::size_t i) {
    const Entry& entry = entries[i];
    return entry.station ? row(*entry.station, entry.section, theme, cx)
                         : gui::AnyElement(section_header(entry.section, entry.padding, theme));
  };

  // Scroll handlers get the list back and reach its scroll area through this accessor.
  auto area_of = [](StationList& l) -> scroll_area::ScrollArea& { return l.scroll_area; };
  gui::Div scrolling =
      list_.render(heights, build, window)
          .id("stations")
          .size_full()
          .on_scroll_wheel(scroll_area::ScrollArea::render_after_wheel(area_of, cx));
  gui::Div list_box = gui::div()
                          .relative()
                          .flex_1()
                          .min_h(0)
                          .child(std::move(scrolling))
                          .children(scroll_area.overlays(theme.background, theme, area_of, cx));

  // The rows' slots are found anew at every frame's prepaint, also when this tree is drawn
  // again without a render; this comes before the rows.
  auto forget_slots = [slots = equalizer_slots](gui::Bounds, gui::Window&) {
    slots->clear();
    return 0;
  };
  auto paint_nothing = [](gui::Bounds, int&, gui::Window&) {};
  gui::Div root =
      gui::div()
          .relative()
          .size_full()
          .flex()
          .flex_col()
          .pt(widgets::TITLE_BAR_HEIGHT)
          .child(gui::canvas(std::move(forget_slots), std::move(paint_nothing)).absolute().size(0))
          .child(std::move(list_box));
  // An empty result shows the no-results message over the list.
  if (matches->empty()) root.child(empty_state(query, theme));
  root.child(search_bar(theme, window, cx));
  // Added last and deferred, so the menu is drawn above everything else.
  if (context_menu)
    root.child(context_menu_element(*context_menu->first, context_menu->second, theme, cx));
  return root;
}

gui::AnyElement StationList::search_bar(const theme::Theme& theme, gui::Window& window,
                                        gui::Context<StationList>& cx) {
  const text_input::TextInput& field = search.read(cx);
  // A focused field gets the accent border.
  const bool focused = window.interaction().is_focused(field.focus_handle);
  gui::Div pill =
      gui::div()
          .id("search-pill")
          .flex()
          .flex_row()
          .items_center()
          .gap(8)
          .px(12)
          .py(7)
          .rounded_full()
          .bg(theme.field_background)
          .border(1)
          .border_color(focused ? theme.accent : theme.border)
          .text_size(15)
          .child(widgets::icon("search").size(15).flex_none().text_color(theme.muted_foreground))
          .child(gui::div().id("search-box").flex_1().min_w(0).child(gui::AnyView(search, cx)));
  // The clear button appears only while the field holds text.
  if (!field.content->empty()) {
    auto clear = [entity = search](const gui::ClickEvent&, gui::Window&, gui::AppContext& acx) {
      entity.update(acx, [](text_input::TextInput& f, gui::Context<text_input::TextInput>& fcx) {
        f.reset(fcx);
      });
    };
    pill.child(gui::div()
                   .id("clear-search")
                   .flex_none()
                   .cursor_pointer()
                   .on_click(std::move(clear))
                   .child(widgets::icon("clear").size(15).text_color(theme.muted_foreground)));
  }
  return gui::div().flex_none().pt(8).px(12).pb(10).child(std::move(pill));
}

void StationList::open_menu(const station::Station& station, gui::Point at, gui::Window& window,
                            gui::Context<StationList>& cx) {
  gui::Interaction& input = window.interaction();
  // Only the first open records the prior focus, so reopening on another row still hands focus
  // back to what held it before any menu.
  if (!context_menu) focus_before_menu_ = input.focused();
  context_menu.emplace(&station, at);
  // Focusing the menu puts its key context in effect, so Escape reaches the CloseMenu handler.
  input.focus(menu_focus_);
  cx.notify();
}

void StationList::close_menu(gui::Window& window, gui::Context<StationList>& cx) {
  // Returns at once when no menu is open, so repeated closes do nothing.
  if (!context_menu) return;
  context_menu.reset();
  // Unless something else took the focus from the menu meanwhile.
  gui::Interaction& input = window.interaction();
  if (input.is_focused(menu_focus_)) input.restore_focus(focus_before_menu_);
  cx.notify();
}

gui::AnyElement StationList::context_menu_element(const station::Station& station, gui::Point at,
                                                  const theme::Theme& theme,
                                                  gui::Context<StationList>& cx) {
  const gui::WeakEntity<StationList> self = cx.weak_entity();
  // Read at render, so the label shows the favourite state when the menu was built.
  const bool favorite =
      cx.global<settings::Settings>().favorite_station_urls.contains(std::string(station.url));
  // Every way of closing goes through the weak handle into close_menu, which also hands the focus
  // back.
  auto close_in = [self](gui::Window& window, gui::AppContext& acx) {
    self.update(acx,
                [&](StationList& l, gui::Context<StationList>& lcx) { l.close_menu(window, lcx); });
  };
  auto close = [close_in](const gui::MouseDownEvent&, gui::Window& window, gui::AppContext& acx) {
    close_in(window, acx);
  };
  auto toggle = [close_in, &station](const gui::ClickEvent&, gui::Window& window,
                                     gui::AppContext& acx) {
    settings::Settings::update(
        acx, [&](settings::Settings& settings) { settings.toggle_favorite(station.url); });
    close_in(window, acx);
  };
  gui::Div menu =
      gui::div()
          .id("station-menu")
          .occlude()
          .min_w(180)
          .p(5)
          .rounded(8)
          .bg(theme.menu_background)
          .border(1)
          .border_color(theme.border)
          .shadow(gui::large_shadow())
          .text_size(13)
          .key_context(MENU_CONTEXT)
          .track_focus(menu_focus_)
          .on_action<CloseMenu>([close_in](const CloseMenu&, gui::Window& window,
                                           gui::AppContext& acx) { close_in(window, acx); });
  // A press with any of these buttons outside the menu closes it.
  for (gui::MouseButton button :
       {gui::MouseButton::Left, gui::MouseButton::Right, gui::MouseButton::Middle})
    menu.on_mouse_down_out(button, close);
  const gui::Hsla hover_bg = theme.accent;
  const gui::Hsla hover_text = theme.accent_foreground;
  menu.child(gui::div()
                 .id("toggle-favorite")
                 .px(9)
                 .py(3)
                 .rounded(4)
                 .hover([hover_bg, hover_text](gui::StyleEdit s) {
                   s.bg(hover_bg).text_color(hover_text);
                 })
                 .on_click(std::move(toggle))
                 .child(favorite ? "Remove from Favorites" : "Add to Favorites"));
  // Anchored at the click point and kept 8 inside the window's edges, with the deferred priority
  // deciding its order among other deferred elements.
  return gui::deferred(gui::anchored()
                           .position(at)
                           .snap_to_window_with_margin(MENU_WINDOW_MARGIN)
                           .child(std::move(menu)))
      .priority(MENU_PRIORITY);
}

}  // namespace halcyra::ui::station_list
