/*
 * Builds one row of the station list: the logo, a line with the name and country, and a second
 * line. That second line shows the station's current title or, while a title is still being
 * probed, a loading bar that pulses only while the row is in view. Every row has the same height,
 * set by the two text lines, so the list can size rows without building them. The playing
 * station's row also gets an empty slot box. At layout, the slot's bounds are appended to the
 * list's shared slot vector, where the equalizer overlay reads them to draw its bars. A left click
 * emits StationSelected and a right mouse press opens the list's context menu, both through a weak
 * handle to the list.
 */
#include "ui/station_list/row.h"

#include <chrono>
#include <cmath>
#include <numbers>
#include <string>

#include "gui/elements/animation.h"
#include "gui/elements/canvas.h"
#include "gui/elements/div.h"
#include "gui/elements/style.h"
#include "gui/elements/text_leaf.h"
#include "ui/station_list/station_list.h"
#include "ui/widgets/widgets.h"

namespace halcyra::ui::station_list {
namespace {

constexpr std::chrono::milliseconds PULSE_PERIOD{1400};
constexpr float ROW_PADDING = 3;
constexpr float NAME_TEXT_SIZE = 13;
constexpr float TITLE_TEXT_SIZE = 12;
constexpr float LINES_GAP = 2;
constexpr float SLOT_WIDTH = 16;
constexpr float SLOT_HEIGHT = 21;

float title_line_height() {
  return gui::LineHeight{}.resolve(TITLE_TEXT_SIZE);
}

// The name's line over the title's line.
float text_column_height() {
  return gui::LineHeight{}.resolve(NAME_TEXT_SIZE) + LINES_GAP + title_line_height();
}

gui::Div loading_placeholder(const station::Station& station, gui::Hsla color) {
  // A rounded bar 8 high whose width follows the name, so neighbouring loading rows differ in
  // length.
  return gui::div().w(placeholder_width(station.name)).h(8).rounded_full().bg(color);
}

// A box that draws nothing; its laid-out bounds become one of the list's slots.
gui::Div equalizer_slot(EqualizerSlots slots) {
  // Runs at layout with the slot's bounds; the vector is shared, so each push lands where the
  // overlay reads. The returned 0 is the int the paint step receives and ignores.
  auto record = [slots = std::move(slots)](gui::Bounds bounds, gui::Window&) {
    slots->push_back(bounds);
    return 0;
  };
  auto paint_nothing = [](gui::Bounds, int&, gui::Window&) {};
  // As tall as the text column, with the slot pinned to its bottom and lifted by 2.
  return gui::div()
      .h(text_column_height())
      .flex()
      .flex_row()
      .items_end()
      .pb(2)
      .child(gui::canvas(std::move(record), std::move(paint_nothing)).w(SLOT_WIDTH).h(SLOT_HEIGHT));
}

}  // namespace

float row_height() {
  // Computed without building a row, so the list can be given every row's height up front: 3
  // above, 3 below, plus both text lines and their gap.
  return 2 * ROW_PADDING + text_column_height();
}

float placeholder_width(std::string_view name) {
  // Example: a 4-byte name gives 37 * 4 = 148 and 148 % 70 = 8, so 88; the modulo keeps every
  // width within 80 to 149.
  return static_cast<float>((37 * name.size()) % 70 + 80);
}

float pulse_opacity(float progress) {
  // Example: progress 0.25 gives cos(pi / 2) = 0, so 0.7.
  return 0.7f + 0.3f * std::cos(2 * std::numbers::pi_v<float> * progress);
}

gui::ElementId row_id(const station::Station& station, std::string_view section_title) {
  return gui::ElementId(std::string(station.url)).child(std::string(section_title));
}

gui::AnyElement StationList::row(const station::Station& station, std::string_view section_title,
                                 const theme::Theme& theme, gui::Context<StationList>& cx) {
  const player::RadioPlayer& playing = player.read(cx);
  // The slot goes only to the row of the station that is both current and playing; a current but
  // stopped station gets none.
  const bool playing_here =
      playing.is_playing() && playing.current() && *playing.current() == station;
  const monitor::StationMonitor& probes = monitor.read(cx);
  std::optional<std::string> now_title;
  if (auto title = probes.now_playing(station)) now_title.emplace(*title);
  // A known title wins: the loading bar shows only while no title is known and the monitor is
  // still loading one.
  const bool probing = !now_title && probes.is_loading(station);
  // Looked up by address in the monitor's visible set, which the list's ticker refreshes; it gates
  // the pulse and is passed to the logo as well.
  const bool in_view = probes.visible.contains(&station);
  const gui::ElementId id = row_id(station, section_title);

  gui::AnyElement second_line;
  if (!probing) {
    // A single space stands in for an unknown title, so the line still has text to lay out.
    second_line = widgets::one_line_text(id.child("now-playing"), now_title.value_or(" "))
                      .text_size(TITLE_TEXT_SIZE)
                      .text_color(theme.muted_foreground);
  } else {
    const gui::ElementId loading = id.child("loading");
    // Built again at later layouts of the list's cached tree: it holds what it reads.
    auto line = [loading, &station, bar = theme.logo_background](float opacity) {
      return gui::div()
          .id(loading)
          .h(title_line_height())
          .flex()
          .flex_row()
          .items_center()
          .opacity(opacity)
          .child(loading_placeholder(station, bar));
    };
    if (in_view) {
      gui::Animation pulse{.duration = PULSE_PERIOD};
      // The animation is keyed by the loading id and repeats every 1.4 s; the line builder is
      // copied into the callback because the callback runs at later frames.
      second_line = gui::with_animation(loading, std::move(pulse).repeat(), [line](float p) {
        return gui::AnyElement(line(pulse_opacity(p)));
      });
    } else {
      // Out of view, the bar stays at full opacity and no animation is set up.
      second_line = line(1);
    }
  }

  const gui::WeakEntity<StationList> self = cx.weak_entity();
  // Both handlers keep only a weak handle to the list and reach it through update when the event
  // arrives.
  auto select = [self, &station](const gui::ClickEvent&, gui::Window&, gui::AppContext& acx) {
    self.update(acx, [&](StationList&, gui::Context<StationList>& lcx) {
      lcx.emit(StationSelected{station});
    });
  };
  auto open_menu = [self, &station](const gui::MouseDownEvent& event, gui::Window& window,
                                    gui::AppContext& acx) {
    self.update(acx, [&](StationList& l, gui::Context<StationList>& lcx) {
      l.open_menu(station, event.position, window, lcx);
    });
  };
  const gui::Hsla hover_bg = theme.hover_background;
  gui::Div line_one =
      gui::div()
          .flex()
          .flex_row()
          .gap(6)
          .text_size(NAME_TEXT_SIZE)
          .child(gui::div().flex_shrink(1).min_w(0).truncate().font_weight(600).child(
              gui::text(std::string(station.name))))
          .child(gui::div()
                     .flex_shrink(1)
                     .min_w(0)
                     .truncate()
                     .text_color(theme.faint_foreground)
                     .child(gui::text(std::string(station.country_name()))));
  gui::Div row_box = gui::div()
                         .id(id)
                         .flex_none()
                         .h(row_height())
                         .flex()
                         .flex_row()
                         .items_center()
                         .gap(12)
                         .py(ROW_PADDING)
                         .px(6)
                         .rounded(10)
                         .hover([hover_bg](gui::StyleEdit s) { s.bg(hover_bg); })
                         .on_click(std::move(select))
                         .on_mouse_down(gui::MouseButton::Right, std::move(open_menu))
                         .child(widgets::station_logo(station, theme, 30, 8, cx, in_view))
                         .child(gui::div()
                                    .flex_1()
                                    .min_w(0)
                                    .flex()
                                    .flex_col()
                                    .gap(LINES_GAP)
                                    .child(std::move(line_one))
                                    .child(std::move(second_line)));
  // Added after the flexible text column, so the slot sits at the row's right end.
  if (playing_here) row_box.child(equalizer_slot(equalizer_slots));
  return row_box;
}

}  // namespace halcyra::ui::station_list
