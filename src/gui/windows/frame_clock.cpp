#include "gui/windows/frame_clock.h"

#include <QTimer>
#include <algorithm>
#include <chrono>

namespace halcyra::gui {

namespace {

Duration interval_for(double refresh_rate) {
  double rate = refresh_rate >= 1 ? refresh_rate : 60;
  return std::chrono::duration_cast<Duration>(std::chrono::duration<double>(1.0 / rate));
}

}  // namespace

TimerFrameClock::TimerFrameClock(double refresh_rate)
    : timer_(std::make_unique<QTimer>()), interval_(interval_for(refresh_rate)) {
  timer_->setSingleShot(true);
  timer_->setTimerType(Qt::PreciseTimer);
  QObject::connect(timer_.get(), &QTimer::timeout, [this] { tick(); });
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
  auto wait = ceil<milliseconds>(interval_ - into_interval).count();
  timer_->start(static_cast<int>(std::max<decltype(wait)>(wait, 0)));
}

}  // namespace halcyra::gui
