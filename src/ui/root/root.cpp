/*
 * Builds the window's top-level view and keeps which tab is shown. The stations list and the
 * settings view exist only while their tab is open, and each visit builds them anew; the player
 * tab shows the now-playing view while a station is current, else an empty state. Each tab change
 * bumps `transition_`, which keys the content slide and the sliding thumb of the tab toggle so
 * that every change starts fresh animations. App actions reach the root through listeners holding
 * a weak handle. Any player event brings the player tab forward, and a notification from the
 * player redraws the root.
 */
#include "ui/root/root.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <utility>

#include "app/actions.h"
#include "gui/elements/animation.h"
#include "gui/elements/div.h"
#include "gui/elements/view.h"
#include "gui/windows/cached_view.h"
#include "gui/windows/overlay_view.h"
#include "gui/windows/window_host_qt.h"
#include "logging/logging.h"
#include "platform/main_window.h"
#include "settings/settings.h"
#include "ui/station_list/sections.h"
#include "ui/widgets/spring.h"
#include "ui/widgets/widgets.h"
#include "update_check/update_check.h"
#include "window_position/save.h"

namespace halcyra::ui {
namespace {

using namespace std::chrono_literals;

// The track's padding; `thumb_frame` adds it to both the thumb's left and top so the thumb sits
// inside the track.
constexpr float TRACK_PADDING = 3;
constexpr float SEGMENT = 46;  // a 44-wide button and the 2 of gap after it
constexpr float THUMB_WIDTH = 44;
constexpr float THUMB_HEIGHT = 26;
// How far, sideways, new content starts from its place; `render` picks the sign from the direction
// of the change.
constexpr float TRANSITION_OFFSET = 36;
// Length of the content slide, and also the span over which `note_slide_frame` counts frames
// before it logs.
constexpr auto TRANSITION = 350ms;
constexpr float WINDOW_BUTTONS_AT = 18;
constexpr float WINDOW_BUTTON = 14;

// The spring's time scale: animation progress 0..1 maps onto 0..0.6 s of spring time, so the 600
// ms thumb animation plays the spring at its own pace.
constexpr widgets::SpringResponse THUMB_SPRING{1024, 48};
constexpr float THUMB_SPRING_SECONDS = 0.6f;

// One button of the tab toggle: its element id, icon name and tab.
struct TabButton {
  const char* id;
  const char* icon;
  Tab tab;
};
constexpr std::array<TabButton, 3> TAB_BUTTONS = {{
    {"tab-player", "play-circle", Tab::Player},
    {"tab-stations", "list", Tab::Stations},
    {"tab-settings", "wrench", Tab::Settings},
}};

// The tab's underlying enum value, used as a segment index. The thumb lands on button i only while
// that value equals the button's index in `TAB_BUTTONS`.
float tab_number(Tab tab) {
  return static_cast<float>(static_cast<std::uint8_t>(tab));
}

// False on the settings tab itself, when update checks are switched off, when no `UpdateCheck`
// global exists, or when it has found no newer version.
bool update_dot_due(Tab tab, gui::AppContext& cx) {
  if (tab == Tab::Settings || !cx.global<settings::Settings>().check_for_updates) return false;
  const auto* found = cx.try_global<update_check::UpdateCheck>();
  return found && found->newer_version.has_value();
}

// A listener for action `A` that runs `body` inside an update of the root.
template <typename A>
auto on_root(gui::WeakEntity<Root> self, void (*body)(Root&, gui::Context<Root>&)) {
  // Holds the root only weakly. Because `body` is a plain function pointer, only capture-less
  // lambdas convert to it.
  return [self, body](const A&, gui::Window&, gui::AppContext& cx) {
    self.update(cx, [body](Root& root, gui::Context<Root>& rcx) { body(root, rcx); });
  };
}

// A press that must not start a window drag.
void stop_press(const gui::MouseDownEvent&, gui::Window& window, gui::AppContext&) {
  // Title-bar presses start a window drag, so buttons inside the bar stop the press here before it
  // reaches the bar's handler.
  window.interaction().stop_propagation();
}

// The close and minimise buttons, where the desktop's own would stand.
gui::AnyElement window_buttons(gui::Hsla color) {
  // The id doubles as the icon's name. The action sits behind a shared pointer so that the click
  // handler stays copyable.
  auto button = [color](const char* id, std::shared_ptr<const gui::Action> action) {
    return gui::div()
        .id(id)
        .size(WINDOW_BUTTON)
        .flex()
        .items_center()
        .justify_center()
        .rounded_full()
        .opacity(0.7f)
        .hover([](gui::StyleEdit e) { e.opacity(1); })
        .on_mouse_down(gui::MouseButton::Left, stop_press)
        .on_click([action](const gui::ClickEvent&, gui::Window& window, gui::AppContext&) {
          window.dispatch_action(*action);
        })
        .child(widgets::icon(id).size(WINDOW_BUTTON).text_color(color));
  };
  // Pinned to the top-left corner, with close first and minimise after it.
  return gui::div()
      .absolute()
      .left(WINDOW_BUTTONS_AT)
      .top(WINDOW_BUTTONS_AT)
      .flex()
      .flex_row()
      .gap(8)
      .child(button("window-close", std::make_shared<app::CloseWindow>()))
      .child(button("window-minimize", std::make_shared<app::Minimize>()));
}

}  // namespace

// Feeds the root's key context, e.g. "Halcyra stations". A value outside the enum falls back to
// "player".
std::string_view tab_name(Tab tab) {
  switch (tab) {
    case Tab::Player:
      return "player";
    case Tab::Stations:
      return "stations";
    case Tab::Settings:
      return "settings";
  }
  return "player";
}

// Example: from Player to Settings, start 0 and end 92. While progress < 1, the spring is sampled
// at 0.6·progress s, and a negative progress is clamped to 0. At progress ≥ 1 the thumb rests on
// the end with no velocity, so a resting Stations thumb is left 49, top 3, 44 × 26. Stretch grows
// with distance times velocity up to `THUMB_MAX_STRETCH`. It widens the thumb by the full stretch,
// centred by shifting left half of it, and shortens the height by a quarter while moving the top
// down an eighth, which keeps the vertical centre.
ThumbFrame thumb_frame(Tab from, Tab to, float progress) {
  const float start = SEGMENT * tab_number(from);
  const float end = SEGMENT * tab_number(to);
  float p = 1;
  float v = 0;
  if (progress < 1) {
    const auto state = THUMB_SPRING.at(THUMB_SPRING_SECONDS * std::max(progress, 0.0f));
    p = state.position;
    v = state.velocity;
  }
  const float x = start + (end - start) * p;
  const float stretch = std::min(0.025f * std::abs((end - start) * v), THUMB_MAX_STRETCH);
  return {x + TRACK_PADDING - stretch / 2, TRACK_PADDING + stretch / 8, THUMB_WIDTH + stretch,
          THUMB_HEIGHT - stretch / 4};
}

// Dark themes move the foreground's lightness halfway toward white, so 0.8 becomes 0.9; light
// themes halve it, so 0.2 becomes 0.1. Alpha is always 1.
gui::Hsla tab_button_color(const theme::Theme& theme) {
  const gui::Hsla fg = theme.foreground;
  const float l = theme.is_dark ? fg.l + (1 - fg.l) * 0.5f : fg.l * 0.5f;
  return {fg.h, fg.s, l, 1};
}

Root::Root(gui::Entity<player::RadioPlayer> player,
           gui::Entity<now_playing::NowPlaying> now_playing, gui::Window& window)
    : player_(std::move(player)), now_playing_(std::move(now_playing)), window_(&window) {}

// The now-playing entity is made once here and lives as long as the root. Every `PlayerEvent`
// switches to the player tab, each player notification redraws the root, and when a native window
// is given, each bounds change schedules a save of its position.
Root Root::create(gui::Entity<player::RadioPlayer> player, gui::Window& window,
                  gui::Context<Root>& cx, gui::PlatformWindow* native) {
  auto now_playing =
      cx.new_entity<now_playing::NowPlaying>([&](gui::Context<now_playing::NowPlaying>& ncx) {
        return now_playing::NowPlaying::create(player, ncx);
      });
  Root root(player, std::move(now_playing), window);
  root.subscriptions_.push_back(cx.subscribe<player::PlayerEvent>(
      player, [](Root& r, gui::Entity<player::RadioPlayer>, const player::PlayerEvent&,
                 gui::Context<Root>& rcx) { r.set_tab(Tab::Player, rcx); }));
  root.subscriptions_.push_back(cx.observe(player, [](Root&, gui::Entity<player::RadioPlayer>,
                                                      gui::Context<Root>& rcx) { rcx.notify(); }));
  if (native)
    root.subscriptions_.push_back(native->observe_bounds(
        [native](gui::AppContext& acx) { window_position::save_soon(*native, acx); }));
  window.interaction().focus(root.focus_handle_);
  // Off the first stations tab's frame.
  cx.background().spawn([] { station_list::prepare_matching(); }).detach();
  // Without a current station the root opens on the stations tab. Resetting `transition_` to 0
  // makes the first frame draw the content and the thumb in place, with no slide.
  if (!root.player_.read(cx).current()) {
    root.set_tab(Tab::Stations, cx);
    root.transition_ = 0;
  }
  return root;
}

// Calling with the tab already shown does nothing, except on the stations tab when its list is
// missing, which rebuilds it. A real change records a new slide-frame tally and the previous tab
// for the animations.
void Root::set_tab(Tab tab, gui::Context<Root>& cx) {
  if (tab == tab_) {
    if (tab != Tab::Stations || stations_) return;
  } else {
    ++transition_;
    slide_frames_.emplace();
    previous_tab_ = tab_;
    tab_ = tab;
  }
  // Builds a fresh list each time, passing `list_scroll_`, which the root keeps across rebuilds.
  // Choosing a station plays it and then switches to the player tab.
  if (tab == Tab::Stations) {
    auto list =
        cx.new_entity<station_list::StationList>([&](gui::Context<station_list::StationList>& lcx) {
          return station_list::StationList::create(player_, list_scroll_, *window_, lcx);
        });
    auto overlay = cx.new_entity<station_list::EqualizerOverlay>(
        [&] { return station_list::EqualizerOverlay::of(list.read(cx)); });
    auto selected = cx.subscribe<station_list::StationSelected>(
        list, [](Root& r, gui::Entity<station_list::StationList>,
                 const station_list::StationSelected& chosen, gui::Context<Root>& rcx) {
          const station::Station& station = chosen.station;
          r.player_.update(
              rcx, [&station](player::RadioPlayer& p, gui::Context<player::RadioPlayer>& pcx) {
                p.play(station, pcx);
              });
          r.set_tab(Tab::Player, rcx);
        });
    stations_.emplace(StationsTab{std::move(list), std::move(overlay), std::move(selected)});
  } else {
    // Leaving the stations tab drops the list, its overlay and the selection subscription
    // together.
    stations_.reset();
  }
  if (tab == Tab::Settings) {
    // Settings are built on entry and dropped on leave, so each visit starts a new view.
    if (!settings_view_)
      settings_view_ = cx.new_entity<settings_view::SettingsView>(
          [&](gui::Context<settings_view::SettingsView>& scx) {
            return settings_view::SettingsView::create(player_, scx);
          });
  } else {
    settings_view_.reset();
  }
  // Focus returns to the root on every path that reaches here, including a same-tab rebuild of the
  // stations list.
  window_->interaction().focus(focus_handle_);
  cx.notify();
}

// `set_tab` builds `stations_` when it is missing, so the check guards only against a build that
// left it empty.
void Root::focus_search(gui::Context<Root>& cx) {
  set_tab(Tab::Stations, cx);
  if (stations_)
    window_->interaction().focus(stations_->list.read(cx).search.read(cx).focus_handle);
}

// No-op without a current station. Favourites are keyed by the station's URL.
void Root::toggle_favorite(gui::Context<Root>& cx) {
  const station::Station* station = player_.read(cx).current();
  if (!station) return;
  const std::string_view url = station->url;
  settings::Settings::update(cx, [url](settings::Settings& s) { s.toggle_favorite(url); });
}

// Checked in order: an open stations or settings tab, then now playing while a station is current,
// and otherwise an empty state. The empty state is padded by the title bar's height, so it centres
// below the bar.
gui::AnyElement Root::content(const theme::Theme& theme, gui::Context<Root>& cx) {
  if (tab_ == Tab::Stations && stations_) return gui::cached_view(stations_->list, cx);
  if (tab_ == Tab::Settings && settings_view_) return gui::AnyView(*settings_view_, cx);
  if (player_.read(cx).current()) return gui::AnyView(now_playing_, cx);
  return gui::div()
      .id("empty-state")
      .size_full()
      .flex()
      .flex_col()
      .pt(widgets::TITLE_BAR_HEIGHT)
      .items_center()
      .justify_center()
      .gap(6)
      .child(widgets::icon("antenna").size(40).text_color(theme.muted_foreground))
      .child(gui::div().mt(6).text_size(17).font_weight(700).child("Nothing Playing"))
      .child(gui::div()
                 .text_color(theme.muted_foreground)
                 .child("Pick a station to start listening."));
}

// With `transition_` at 0 the thumb is drawn resting on the tab. Otherwise it is animated from
// `previous_tab_` over 600 ms, under an id that changes with each transition, so every change
// replays the spring from its start.
gui::AnyElement Root::tab_toggle(const theme::Theme& theme, gui::Context<Root>& cx) {
  const gui::Hsla button_color = tab_button_color(theme);
  const bool dot = update_dot_due(tab_, cx);
  auto thumb = [raised = theme.raised_background](ThumbFrame f) {
    return gui::div()
        .id("tab-thumb")
        .absolute()
        .top(f.top)
        .left(f.left)
        .w(f.width)
        .h(f.height)
        .rounded_full()
        .bg(raised)
        .shadow(gui::small_shadow());
  };
  gui::Div track = gui::div()
                       .relative()
                       .h(32)
                       .p(TRACK_PADDING)
                       .flex()
                       .flex_row()
                       .gap(2)
                       .rounded_full()
                       .bg(theme.control_background.alpha_times(theme.is_dark ? 1.6f : 1.2f));
  if (transition_ == 0) {
    track.child(thumb(thumb_frame(tab_, tab_, 1)));
  } else {
    track.child(
        gui::with_animation(gui::ElementId("toggle-thumb", static_cast<std::int64_t>(transition_)),
                            gui::Animation{600ms},
                            [thumb, from = previous_tab_, to = tab_](float d) -> gui::AnyElement {
                              return thumb(thumb_frame(from, to, d));
                            }));
  }
  const gui::WeakEntity<Root> self = cx.weak_entity();
  for (const TabButton& b : TAB_BUTTONS) {
    gui::Div button =
        gui::div()
            .id(b.id)
            .relative()
            .w(THUMB_WIDTH)
            .h_full()
            .flex()
            .items_center()
            .justify_center()
            .rounded_full()
            .on_mouse_down(gui::MouseButton::Left, stop_press)
            .on_click([self, tab = b.tab](const gui::ClickEvent&, gui::Window&,
                                          gui::AppContext& acx) {
              self.update(acx, [tab](Root& r, gui::Context<Root>& rcx) { r.set_tab(tab, rcx); });
            })
            .child(widgets::icon(b.icon).size(17).text_color(button_color));
    // The update dot marks only the settings button.
    if (dot && b.tab == Tab::Settings)
      button.child(gui::div()
                       .id("update-dot")
                       .absolute()
                       .top(4)
                       .right(11)
                       .size(6)
                       .rounded_full()
                       .bg(theme.accent));
    track.child(std::move(button));
  }
  return track;
}

// A left press drags the window and a right press opens the popup menus. Other tabs get an opaque
// bar; the player tab in a dark theme gets a gradient from 60% of the background to none across
// 100 px, and in a light theme it gets nothing.
gui::AnyElement Root::title_bar(const theme::Theme& theme, gui::Context<Root>& cx) {
  gui::Div bar =
      gui::div()
          .id("title-bar")
          .absolute()
          .top(0)
          .left(0)
          .right(0)
          .h(widgets::TITLE_BAR_HEIGHT)
          .flex()
          .flex_row()
          .items_center()
          .justify_end()
          .px(12)
          .on_mouse_down(gui::MouseButton::Left,
                         [](const gui::MouseDownEvent&, gui::Window&, gui::AppContext& acx) {
                           platform::imp::start_window_drag(acx);
                         })
          .on_mouse_down(gui::MouseButton::Right,
                         [](const gui::MouseDownEvent& e, gui::Window&, gui::AppContext& acx) {
                           platform::imp::popup_menus(acx, e.position);
                         });
  if (tab_ != Tab::Player) {
    bar.bg(theme.background);
  } else if (theme.is_dark) {
    bar.child(gui::div()
                  .id("title-gradient")
                  .absolute()
                  .top(0)
                  .left(0)
                  .right(0)
                  .h(100)
                  .bg(gui::linear_gradient(180, {theme.background.alpha_times(0.6f), 0},
                                           {theme.background.alpha_times(0), 1})));
  }
  // The window buttons are absolutely placed, so the toggle alone is laid out and sits at the
  // right end.
  bar.child(window_buttons(tab_button_color(theme))).child(tab_toggle(theme, cx));
  return bar;
}

// Counts the frames since the slide began and keeps the longest gap with the frame count that
// closed it. For frames at 0, 16, 50 and 66 ms, the longest gap is 34 ms, before frame 3. Once
// `TRANSITION` has passed since the first frame, it logs one line and drops the record, so each
// slide logs at most once.
void Root::note_slide_frame(gui::TimePoint now) {
  SlideFrames& f = *slide_frames_;
  if (f.count++ == 0) f.first = f.last = now;
  if (now - f.last > f.longest) {
    f.longest = now - f.last;
    f.longest_before = f.count;
  }
  f.last = now;
  if (now - f.first < TRANSITION) return;
  using Ms = std::chrono::duration<double, std::milli>;
  logging::logger<"halcyra::ui">().debug(
      "tab slide: {} frames in {:.1f} ms, longest interval {:.1f} ms before frame {}", f.count,
      Ms(now - f.first).count(), Ms(f.longest).count(), f.longest_before);
  slide_frames_.reset();
}

gui::AnyElement Root::render(gui::Window& window, gui::Context<Root>& cx) {
  const theme::CurrentTheme current = theme::Theme::current(cx);
  // A theme change in progress keeps frames coming until it settles.
  if (current.morphing) window.request_animation_frame();
  const theme::Theme& theme = current.theme;

  if (slide_frames_ && transition_ != 0) note_slide_frame(cx.now());
  gui::AnyElement body;
  if (transition_ == 0) {
    body = gui::div().id("content").relative().size_full().child(content(theme, cx));
  } else {
    // Moving to a later tab brings content in from the right (+36), and moving to an earlier one
    // brings it in from the left.
    const float offset =
        tab_number(tab_) > tab_number(previous_tab_) ? TRANSITION_OFFSET : -TRANSITION_OFFSET;
    // Built once; the animation lays the same content out at each step.
    auto shown = std::make_shared<gui::AnyElement>(content(theme, cx));
    body = gui::with_animation(
        gui::ElementId("view-transition", static_cast<std::int64_t>(transition_)),
        gui::Animation{TRANSITION}.with_easing([](float d) { return 1 - std::pow(1 - d, 5.0f); }),
        [shown, offset](float e) -> gui::AnyElement {
          return gui::div()
              .id("content")
              .relative()
              .size_full()
              .left((1 - e) * offset)
              .opacity(std::min(2 * e, 1.0f))
              .child(gui::shared_element(shown));
        });
  }

  const gui::WeakEntity<Root> self = cx.weak_entity();
  gui::Div root = gui::div()
                      .id("root")
                      .relative()
                      .size_full()
                      .bg(theme.background)
                      .text_color(theme.foreground)
                      .text_size(13)
                      .line_height(gui::LineHeight{1.25f, true})
                      .font_family(gui::SYSTEM_UI_FONT)
                      .key_context(fmt::format("Halcyra {}", tab_name(tab_)))
                      .track_focus(focus_handle_);
  // Each action runs inside an update of the root through its weak handle.
  root
      .on_action<app::TogglePlayback>(on_root<app::TogglePlayback>(
          self,
          [](Root& r, gui::Context<Root>& rcx) { now_playing::toggle_playback(r.player_, rcx); }))
      .on_action<app::ToggleFavorite>(on_root<app::ToggleFavorite>(
          self, [](Root& r, gui::Context<Root>& rcx) { r.toggle_favorite(rcx); }))
      .on_action<app::FocusSearch>(on_root<app::FocusSearch>(
          self, [](Root& r, gui::Context<Root>& rcx) { r.focus_search(rcx); }))
      .on_action<app::ShowPlayer>(on_root<app::ShowPlayer>(
          self, [](Root& r, gui::Context<Root>& rcx) { r.set_tab(Tab::Player, rcx); }))
      .on_action<app::ShowStations>(on_root<app::ShowStations>(
          self, [](Root& r, gui::Context<Root>& rcx) { r.set_tab(Tab::Stations, rcx); }))
      .on_action<app::ShowSettings>(on_root<app::ShowSettings>(
          self, [](Root& r, gui::Context<Root>& rcx) { r.set_tab(Tab::Settings, rcx); }))
      .child(std::move(body));
  // Drawn over the content and under the title bar, because the bar is added last.
  if (stations_) root.child(gui::overlay_view(stations_->overlay, cx));
  root.child(title_bar(theme, cx));
  return root;
}

}  // namespace halcyra::ui
