#pragma once
// The live level bars of the playing station, drawn above the station list into the slots
// its rows left free. A tiny view of its own, drawn as an overlay view, that renders only
// when the levels changed, so nothing else on the tab is rendered or laid out for them. While
// the bars move it looks at the levels as often as the meter writes them; once they stand
// still (silence, a stalled stream) only a few times a second. It asks for no frames itself.
// Main thread only.

#include <array>
#include <chrono>
#include <optional>

#include "audio/source/level_meter.h"
#include "gui/elements/element.h"
#include "gui/elements/scroll.h"
#include "gui/elements/window.h"
#include "gui/runtime/context.h"
#include "gui/runtime/geometry.h"
#include "gui/runtime/task.h"
#include "player/radio_player.h"
#include "ui/station_list/station_list.h"

namespace halcyra::ui::station_list {

// Where the list's scroll state leaves a slot: the visible list and how far it is
// scrolled (offset 0 down to -max_offset).
struct ScrollView {
  gui::Bounds visible;
  float offset = 0;
  float max_offset = 0;
};

// The strength (0..1) of bars whose slot is centred at `center_y`: dimmed like the rows
// under an edge fade, full where no content is hidden beyond the nearer edge.
float slot_alpha(const ScrollView& view, float center_y);

struct EqualizerOverlay {
  // Each shares the station list's object.
  gui::Entity<player::RadioPlayer> player;
  gui::ScrollHandle list_scroll;
  EqualizerSlots equalizer_slots;

  using Levels = std::array<float, audio::source::BAND_COUNT>;
  // How often moving levels are looked at: as often as the meter writes them.
  static constexpr gui::Duration MOVING_INTERVAL =
      gui::Duration(std::chrono::seconds(1)) / audio::source::LEVELS_PER_SECOND;
  // Levels unchanged this long stand still.
  static constexpr gui::Duration STILL_AFTER = std::chrono::milliseconds(250);
  // How often levels that stand still are looked at.
  static constexpr gui::Duration WATCH_INTERVAL = std::chrono::milliseconds(100);

  std::optional<Levels> shown;  // by the last render, while playing
  gui::TimePoint moved_at{};
  gui::Task<void> watch;  // while playing

  // For the list the overlay goes with.
  static EqualizerOverlay of(const StationList& list) {
    return {list.player, list.scroll_area.handle, list.equalizer_slots, {}, {}, {}};
  }

  // A box that takes no room and paints the bars.
  gui::AnyElement render(gui::Window& window, gui::Context<EqualizerOverlay>& cx);
};

}  // namespace halcyra::ui::station_list
