#include "ui/station_list/equalizer_overlay.h"

#include <algorithm>

#include "gui/elements/canvas.h"
#include "theme/theme.h"
#include "ui/scroll_area/scroll_area.h"
#include "ui/widgets/widgets.h"

namespace halcyra::ui::station_list {
namespace {

using scroll_area::FADE_HEIGHT;

float fraction(float distance) {
  return std::clamp(distance / FADE_HEIGHT, 0.0f, 1.0f);
}

EqualizerOverlay::Levels levels_of(const audio::source::Status* stream) {
  EqualizerOverlay::Levels levels{};
  if (stream)
    for (std::size_t i = 0; i < levels.size(); ++i)
      levels[i] = stream->bands[i].load(std::memory_order_relaxed);
  return levels;
}

EqualizerOverlay::Levels levels_of(const player::RadioPlayer& state) {
  return levels_of(state.stream().get());
}

// The first multiple of the meter's interval (since the clock's epoch) at least `interval`
// after `now`: at the display's rate of 60 Hz, frame ticks fall on those too, so a change is
// drawn in the wake-up that sees it.
gui::TimePoint next_look(gui::TimePoint now, gui::Duration interval) {
  constexpr gui::Duration METER = EqualizerOverlay::MOVING_INTERVAL;
  return gui::TimePoint(((now + interval - METER).time_since_epoch() / METER + 1) * METER);
}

// Notifies the overlay whenever the levels differ from those it showed, looking at them as
// often as the meter writes them while they move and seldom while they stand still.
gui::Task<void> watch_levels(gui::Context<EqualizerOverlay>& cx) {
  return cx.spawn([](gui::WeakEntity<EqualizerOverlay> self,
                     gui::AppContext cx) -> gui::Task<void> {
    gui::Duration interval = EqualizerOverlay::MOVING_INTERVAL;
    for (;;) {
      co_await cx.timer_at(next_look(cx.now(), interval));
      const bool alive =
          self.update(cx, [&interval](EqualizerOverlay& o, gui::Context<EqualizerOverlay>& ocx) {
            const bool moved = o.shown != levels_of(o.player.read(ocx));
            if (moved) ocx.notify();
            interval = moved || ocx.now() - o.moved_at < EqualizerOverlay::STILL_AFTER
                           ? EqualizerOverlay::MOVING_INTERVAL
                           : EqualizerOverlay::WATCH_INTERVAL;
          });
      if (!alive) co_return;
    }
  });
}

}  // namespace

float slot_alpha(const ScrollView& view, float center_y) {
  const float top_fade = fraction(-view.offset);
  const float bottom_fade = fraction(view.max_offset + view.offset);
  const float from_top = fraction(center_y - view.visible.top());
  const float from_bottom = fraction(view.visible.bottom() - center_y);
  return std::clamp((1 - (1 - from_top) * top_fade) * (1 - (1 - from_bottom) * bottom_fade), 0.0f,
                    1.0f);
}

gui::AnyElement EqualizerOverlay::render(gui::Window& window, gui::Context<EqualizerOverlay>& cx) {
  const player::RadioPlayer& state = player.read(cx);
  const bool playing = state.is_playing();
  const Levels levels = levels_of(state);
  if (!playing) {
    shown.reset();
    watch = {};
  } else {
    // A start counts as a move.
    if (shown != levels) {
      shown = levels;
      moved_at = cx.now();
    }
    if (!watch) watch = watch_levels(cx);
  }
  const theme::CurrentTheme current = theme::Theme::current(cx);
  if (current.morphing) window.request_animation_frame();

  auto paint = [playing, levels, accent = current.theme.accent, scroll = list_scroll,
                slots = equalizer_slots](gui::Bounds, int&, gui::Window& w) {
    if (!playing) return;
    const ScrollView view{scroll.bounds(), scroll.offset().y, scroll.max_offset().y};
    w.push_content_mask(view.visible);
    for (const gui::Bounds& slot : *slots) {
      gui::Hsla color = accent;
      color.a *= slot_alpha(view, slot.top() + slot.size.height / 2);
      widgets::paint_equalizer(slot, levels, color, w);
    }
    w.pop_content_mask();
  };
  return gui::canvas([](gui::Bounds, gui::Window&) { return 0; }, std::move(paint))
      .absolute()
      .w(0)
      .h(0);
}

}  // namespace halcyra::ui::station_list
