/*
 * Builds the settings tab: a scrolling list of the bundled themes under Light and Dark headers, a
 * card with the volume slider, four switches and the window-ratio picker, and an update notice.
 * Theme rows, switches and ratio segments only dispatch app actions to the window. The volume
 * slider alone changes state here: it sets the player's volume on each press and drag move and
 * saves it on release. create stores the selected theme's child index in pending_scroll, and the
 * first render that finds that row laid out scrolls it to the list's middle.
 */
#include "ui/settings_view/settings_view.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/actions.h"
#include "gui/desktop/open_url.h"
#include "gui/elements/canvas.h"
#include "settings/settings.h"
#include "settings/window_geometry.h"
#include "theme/bundled.h"
#include "theme/color.h"
#include "ui/widgets/toggles.h"
#include "ui/widgets/widgets.h"
#include "update_check/update_check.h"

namespace halcyra::ui::settings_view {
namespace {

// The knob is 16 wide; its centre travels 8 in from either end of the slider.
constexpr float KNOB = 16;

// The theme list's child index of the theme at `index`: each group has its header first.
std::size_t child_index(std::size_t index) {
  // Adds the headers that precede the row, one for a light theme and two for a dark one. This
  // matches theme_card's list only while the table holds its light themes in one run followed by
  // the dark ones: the dark theme at index 5 then sits at child 7.
  return index + (theme::BUNDLED_THEMES[index].theme.is_dark ? 2 : 1);
}

// Where along a slider with `bounds` the pointer at `x` sits, before clamping.
std::optional<float> slider_fraction(float x, gui::Bounds bounds) {
  // The knob's centre can travel from 8 in at the left to 8 in at the right, so a 216-wide slider
  // with the pointer 108 in gives (108 − 8) / 200 = 0.5. There is no value when the slider is no
  // wider than the knob, and a pointer outside the travel gives a value below 0 or above 1.
  const float travel = bounds.size.width - KNOB;
  if (travel <= 0) return std::nullopt;
  return (x - bounds.left() - KNOB / 2) / travel;
}

template <typename A>
gui::Interaction::ClickListener dispatch(A action) {
  // The action is copied into the listener and dispatched on the clicked window at each click.
  return [action](const gui::ClickEvent&, gui::Window& window, gui::AppContext&) {
    window.dispatch_action(action);
  };
}

gui::Div divider(const theme::Theme& theme) {
  return gui::div().h(1).bg(theme.border);
}

// What a card shows where nothing is drawn on it: its fill over the view's background.
gui::Hsla card_surface(const theme::Theme& theme) {
  // The fade colour for the theme list, so its edge fades blend into the card as it appears over
  // the view.
  return theme::over(theme.logo_background, theme.background);
}

gui::Div card(const theme::Theme& theme) {
  return gui::div()
      .flex()
      .flex_col()
      .rounded(10)
      .overflow_hidden()
      .bg(theme.logo_background)
      .border(1)
      .border_color(theme.border);
}

}  // namespace

gui::Div section_header(std::string title, const theme::Theme& theme) {
  return gui::div()
      .flex_none()
      .px(6)
      .text_size(11)
      .font_weight(600)
      .text_color(theme.muted_foreground)
      .child(std::move(title));
}

gui::Div setting_row(std::string label) {
  return gui::div().h(36).flex().flex_row().items_center().justify_between().child(
      gui::div().flex_none().child(std::move(label)));
}

SettingsView SettingsView::create(gui::Entity<player::RadioPlayer> player,
                                  gui::Context<SettingsView>& cx) {
  // If no bundled theme bears the selected name, pending_scroll stays empty and nothing is
  // scrolled; if several do, the last one wins.
  SettingsView view(player);
  const std::string& selected = theme::BundledTheme::selected(cx).name;
  for (std::size_t i = 0; i < theme::BUNDLED_THEMES.size(); ++i)
    if (theme::BUNDLED_THEMES[i].name == selected) view.pending_scroll = child_index(i);
  // Kept in a field so the view renders again whenever the player notifies, such as after a volume
  // change.
  view.player_observation_ =
      cx.observe(player, [](SettingsView&, gui::Entity<player::RadioPlayer>,
                            gui::Context<SettingsView>& vcx) { vcx.notify(); });
  return view;
}

void SettingsView::set_volume_at(float t, gui::Context<SettingsView>& cx) {
  player.update(cx, [t](player::RadioPlayer& p, gui::Context<player::RadioPlayer>& pcx) {
    p.set_volume(t, pcx);
  });
}

void SettingsView::save_volume(gui::Context<SettingsView>& cx) {
  player.read(cx).save_volume(cx);
}

void SettingsView::scroll_to_pending(gui::Window& window, gui::Context<SettingsView>& cx) {
  if (!pending_scroll) return;
  const std::optional<gui::Bounds> row = theme_scroll.bounds_for_child(*pending_scroll);
  // Before its first layout the row has no bounds, so another frame is asked for and the centring
  // is retried in the next render.
  if (!row) {
    window.request_animation_frame();  // not laid out yet
    return;
  }
  pending_scroll.reset();
  const gui::Bounds list = theme_scroll.bounds();
  // The distance of the row's centre below the list's centre, clamped to the range: a row centre
  // at 400, a list centre at 150 and a range of 180 give an offset of -180; rows above the middle
  // give 0.
  const float target = row->center().y - list.center().y;
  theme_scroll.set_offset({0, -std::clamp(target, 0.0f, theme_scroll.max_offset().y)});
  // Renders again so that the scroll bar and fades follow the new offset.
  cx.notify();
}

gui::AnyElement SettingsView::render(gui::Window& window, gui::Context<SettingsView>& cx) {
  scroll_to_pending(window, cx);
  const theme::CurrentTheme current = theme::Theme::current(cx);
  // Keeps frames coming while the theme morphs, so the colours move on each frame.
  if (current.morphing) window.request_animation_frame();
  const theme::Theme& theme = current.theme;

  gui::Div root = gui::div()
                      .size_full()
                      .flex()
                      .flex_col()
                      .pt(widgets::TITLE_BAR_HEIGHT)
                      .pr(12)
                      .pb(12)
                      .pl(12)
                      .gap(6)
                      .child(section_header("Theme", theme))
                      .child(theme_card(theme, cx))
                      .child(gui::div().h(8))
                      .child(section_header("Settings", theme))
                      .child(settings_card(theme, window, cx));

  // try_global allows for no UpdateCheck global at all; the notice needs the setting on and a
  // newer version known.
  const auto* updates = cx.try_global<update_check::UpdateCheck>();
  if (cx.global<settings::Settings>().check_for_updates && updates && updates->newer_version)
    root.child(gui::div()
                   .id("update-notice")
                   .flex_none()
                   .flex()
                   .flex_row()
                   .justify_center()
                   .gap(4)
                   .pt(2)
                   .text_size(11)
                   .text_color(theme.muted_foreground)
                   .child(fmt::format("Halcyra {} is available.", *updates->newer_version))
                   .child(gui::div()
                              .id("download-update")
                              .text_color(theme.accent)
                              .cursor_pointer()
                              .hover([](gui::StyleEdit s) {
                                s.underline({std::nullopt, 1});
                              })
                              .on_click([](const gui::ClickEvent&, gui::Window&, gui::AppContext&) {
                                // Whether the desktop managed to open it is not ours to report.
                                (void)gui::desktop::open_url(DOWNLOAD_PAGE);
                              })
                              .child("Download")));
  return root;
}

gui::AnyElement SettingsView::theme_card(const theme::Theme& theme,
                                         gui::Context<SettingsView>& cx) {
  const std::string& selected = theme::BundledTheme::selected(cx).name;
  // The listeners find theme_area through the view each time instead of holding the area itself.
  auto area_of = [](SettingsView& v) -> scroll_area::ScrollArea& { return v.theme_area; };
  gui::Div list = gui::div()
                      .id("themes")
                      .size_full()
                      .overflow_y_scroll()
                      .track_scroll(theme_scroll)
                      .on_scroll_wheel(scroll_area::ScrollArea::render_after_wheel(area_of, cx))
                      .p(5)
                      .flex()
                      .flex_col();
  // Starts empty so the first theme always gets a header; after that a header goes in wherever
  // is_dark changes from the theme before.
  std::optional<bool> group;  // is_dark of the group begun last
  for (const theme::BundledTheme& entry : theme::BUNDLED_THEMES) {
    const theme::Theme& own = entry.theme;
    if (group != own.is_dark) {
      group = own.is_dark;
      list.child(gui::div()
                     .id(own.is_dark ? "group-dark" : "group-light")
                     .flex_none()
                     .pl(7)
                     .pr(7)
                     .pt(10)
                     .pb(3)
                     .text_size(11)
                     .text_color(theme.faint_foreground)
                     .child(own.is_dark ? "Dark" : "Light"));
    }
    const bool is_selected = entry.name == selected;
    // min_w(0) lets a long name shrink and truncate within the flex row instead of widening it.
    gui::Div name = gui::div().flex_1().min_w(0).truncate().child(entry.name);
    if (is_selected) name.font_weight(600);
    gui::Div row = gui::div()
                       .id("theme-" + entry.name)
                       .flex_none()
                       .flex()
                       .flex_row()
                       .items_center()
                       .gap(10)
                       .px(7)
                       .py(5)
                       .rounded(6)
                       .cursor_pointer()
                       .child(gui::div()
                                  .w(18)
                                  .h(18)
                                  .flex_none()
                                  .rounded(5)
                                  .bg(own.background)
                                  .border(1)
                                  .border_color(theme.border)
                                  .flex()
                                  .items_center()
                                  .justify_center()
                                  .child(gui::div().w(8).h(8).rounded_full().bg(own.accent)))
                       .child(std::move(name))
                       .on_click(dispatch(app::SelectTheme(entry.name)));
    // The selected row keeps the hover colour and shows a checkmark; the other rows take that
    // colour only under the pointer.
    if (is_selected)
      row.bg(theme.hover_background)
          .child(widgets::icon("checkmark")
                     .id("checkmark")
                     .size(14)
                     .flex_none()
                     .text_color(theme.accent));
    else
      row.hover([hover = theme.hover_background](gui::StyleEdit s) { s.bg(hover); });
    list.child(std::move(row));
  }
  // The card is relative so that the absolute overlays cover exactly the visible list, and flex_1
  // with min_h(0) lets it shrink so that the list scrolls rather than grows.
  return card(theme)
      .flex_1()
      .min_h(0)
      .relative()
      .child(std::move(list))
      .children(theme_area.overlays(card_surface(theme), theme, area_of, cx));
}

gui::AnyElement SettingsView::settings_card(const theme::Theme& theme, gui::Window& window,
                                            gui::Context<SettingsView>& cx) const {
  // The switches and the picker show the settings as they stand at this render.
  const settings::Settings& s = cx.global<settings::Settings>();
  gui::Div rows = card(theme).flex_none().px(12);
  rows.child(setting_row("Volume").child(
      gui::div()
          .flex_1()
          .min_w(0)
          .ml(12)
          .flex()
          .flex_row()
          .items_center()
          .gap(6)
          .child(widgets::icon("speaker").size(14).flex_none().text_color(theme.muted_foreground))
          .child(volume_slider(theme, cx))
          .child(widgets::icon("speaker-wave")
                     .size(16)
                     .flex_none()
                     .text_color(theme.muted_foreground))));

  struct Switch {
    const char* label;
    const char* id;
    bool on;
    gui::Interaction::ClickListener click;
  };
  // The loop takes each entry by non-const reference into the temporary vector so that its
  // listener can be moved into the switch.
  for (Switch& sw : std::vector<Switch>{
           {"Play on launch", "autoplay", s.autoplay, dispatch(app::TogglePlayOnLaunch{})},
           {"Quit on close", "quit-on-close", s.quit_on_close, dispatch(app::ToggleQuitOnClose{})},
           {"Check for updates", "check-for-updates", s.check_for_updates,
            dispatch(app::ToggleCheckForUpdates{})},
           {"Always on top", "always-on-top", s.always_on_top, dispatch(app::ToggleAlwaysOnTop{})},
       })
    rows.child(divider(theme))
        .child(setting_row(sw.label).child(
            widgets::switch_(sw.id, sw.on, theme, window, cx).on_click(std::move(sw.click))));

  gui::Div picker = gui::div().flex_none().flex().flex_row().gap(2).p(2).rounded(7).bg(
      theme.control_hover_background);
  for (settings::WindowRatio ratio : settings::WINDOW_RATIOS) {
    const std::string label(settings::ratio_label(ratio));
    gui::Div segment = gui::div()
                           .id("ratio-" + label)
                           .w(52)
                           .flex()
                           .justify_center()
                           .py(2)
                           .rounded(5)
                           .text_size(12)
                           .cursor_pointer()
                           .on_click(dispatch(app::SelectWindowRatio(ratio)))
                           .child(label);
    // The current ratio is raised on the background; the others only change colour under the
    // pointer.
    if (ratio == s.window_ratio)
      segment.bg(theme.background).font_weight(600).shadow_sm();
    else
      segment.hover([hover = theme.hover_background](gui::StyleEdit e) { e.bg(hover); });
    picker.child(std::move(segment));
  }
  rows.child(divider(theme)).child(setting_row("Aspect ratio").child(std::move(picker)));
  return rows;
}

gui::AnyElement SettingsView::volume_slider(const theme::Theme& theme,
                                            gui::Context<SettingsView>& cx) const {
  // Read at each render; the fill's width and the knob's left are both this fraction.
  const float volume = player.read(cx).volume();
  const gui::WeakEntity<SettingsView> self = cx.weak_entity();
  // Updates the view only when slider_fraction gives a value.
  auto set_at = [self](float x, gui::Bounds bounds, gui::AppContext& acx) {
    if (const std::optional<float> t = slider_fraction(x, bounds))
      self.update(
          acx, [t](SettingsView& v, gui::Context<SettingsView>& vcx) { v.set_volume_at(*t, vcx); });
  };
  // Fires on release both over the slider and outside it, so a drag that ends off the slider still
  // saves.
  auto save = [self](const gui::MouseUpEvent&, gui::Window&, gui::AppContext& acx) {
    self.update(acx, [](SettingsView& v, gui::Context<SettingsView>& vcx) { v.save_volume(vcx); });
  };
  // The track is inset 8 at each side so that it spans the knob centre's travel. The knob's box
  // stops KNOB short of the right, so a volume of 1 puts the knob's left 16 from the right edge
  // and its centre 8 in.
  return gui::div()
      .id("volume")
      .relative()
      .flex_1()
      .h(16)
      .cursor_pointer()
      .child(gui::canvas(
                 [bounds = volume_bounds](gui::Bounds laid_out, gui::Window&) {
                   *bounds = laid_out;
                   // The layout callback only records the slider's laid-out bounds in the shared
                   // volume_bounds for the mouse-down listener, which gets no bounds of its own;
                   // its returned state is not used.
                   return 0;
                 },
                 [](gui::Bounds, int&, gui::Window&) {})
                 .size_full())
      .child(gui::div()
                 .absolute()
                 .top(6)
                 .left(8)
                 .right(8)
                 .h(4)
                 .rounded_full()
                 .bg(theme.control_hover_background)
                 .child(gui::div()
                            .id("volume-fill")
                            .h_full()
                            .w(gui::Length::fraction(volume))
                            .rounded_full()
                            .bg(theme.accent)))
      .child(gui::div().absolute().top(0).left(0).right(KNOB).h_full().child(
          gui::div()
              .id("volume-knob")
              .absolute()
              .top(0)
              .left(gui::Length::fraction(volume))
              .w(KNOB)
              .h(KNOB)
              .rounded_full()
              .bg(gui::white())
              .border(1)
              .border_color(theme.border)
              .shadow_sm()))
      .on_mouse_down(gui::MouseButton::Left,
                     [set_at, bounds = volume_bounds](const gui::MouseDownEvent& e, gui::Window&,
                                                      gui::AppContext& acx) {
                       // A press jumps the volume to the pointer, using the bounds from the last
                       // layout.
                       set_at(e.position.x, *bounds, acx);
                     })
      .on_drag(VolumeDrag{})
      .on_drag_move<VolumeDrag>(
          [set_at](const gui::DragMoveEvent<VolumeDrag>& e, gui::Window&, gui::AppContext& acx) {
            // Drag moves use the bounds the drag event carries.
            set_at(e.event.position.x, e.bounds, acx);
          })
      .on_mouse_up(gui::MouseButton::Left, save)
      .on_mouse_up_out(gui::MouseButton::Left, save);
}

}  // namespace halcyra::ui::settings_view
