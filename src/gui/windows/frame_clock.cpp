#include "gui/windows/frame_clock.h"

#include <QTimer>
#include <algorithm>
#include <chrono>

namespace halcyra::gui {

namespace {

// How late a request may come after a boundary to still take its tick.
constexpr Duration LATE_BY = std::chrono::milliseconds(2);

Duration interval_for(double refresh_rate) {
  double rate = refresh_rate >= 1 ? refresh_rate : 60;
  return std::chrono::duration_cast<Duration>(std::chrono::duration<double>(1.0 / rate));
}

}  // namespace

TimerFrameClock::TimerFrameClock(double refresh_rate)
    : timer_(std::make_unique<QTimer>()), interval_(interval_for(refresh_rate)) {
  timer_->setSingleShot(true);
  timer_->setTimerType(Qt::PreciseTimer);
  QObject::connect(timer_.get(), &QTimer::timeout, [this] {
    ticked_ = std::chrono::steady_clock::now().time_since_epoch() / interval_;
    tick();
  });
}

TimerFrameClock::~TimerFrameClock() = default;

void TimerFrameClock::set_refresh_rate(double refresh_rate) {
  interval_ = interval_for(refresh_rate);
}

bool TimerFrameClock::frame_pending() const {
  return timer_->isActive();
}

void TimerFrameClock::request_frame() {
  if (timer_->isActive()) return;
  using namespace std::chrono;
  // The next boundary of the interval, so that frames keep an even pace.
  auto since_epoch = steady_clock::now().time_since_epoch();
  auto into_interval = since_epoch % interval_;
  // Just past a boundary that no tick took yet, as when a timer set for that boundary asks:
  // the tick comes at once, in the same wake-up.
  if (into_interval < LATE_BY && since_epoch / interval_ != ticked_) {
    timer_->start(0);
    return;
  }
  auto wait = ceil<milliseconds>(interval_ - into_interval).count();
  timer_->start(static_cast<int>(std::max<decltype(wait)>(wait, 0)));
}

}  // namespace halcyra::gui
