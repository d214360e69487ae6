#pragma once
// Frame clocks: a window asks its clock for a frame and the clock calls back once, on the
// main thread, at its next tick. A clock with no request pending wakes nobody.

#include <cstdint>
#include <functional>
#include <memory>

#include "gui/runtime/clock.h"

class QTimer;

namespace halcyra::gui {

class FrameClock {
 public:
  virtual ~FrameClock() = default;
  // The callback the next tick calls; set once by the window that owns the clock.
  void set_callback(std::function<void()> on_tick) { on_tick_ = std::move(on_tick); }
  // Asks for one tick; further requests before it are merged into it.
  virtual void request_frame() = 0;
  virtual bool frame_pending() const = 0;

 protected:
  void tick() {
    if (on_tick_) on_tick_();
  }

 private:
  std::function<void()> on_tick_;
};

// Ticks on the boundaries of the refresh interval (1 / `refresh_rate` s) of a steady clock,
// through one single-shot precise Qt timer armed only while a frame is asked for. A request
// that comes just after a boundary with no tick yet (woken by a timer set for it) ticks at
// once instead of an interval later.
class TimerFrameClock final : public FrameClock {
 public:
  explicit TimerFrameClock(double refresh_rate);
  ~TimerFrameClock() override;
  void request_frame() override;
  bool frame_pending() const override;
  void set_refresh_rate(double refresh_rate);

 private:
  std::unique_ptr<QTimer> timer_;
  Duration interval_;
  std::int64_t ticked_ = -1;  // the boundary of the last tick, counted from the clock's epoch
};

// Ticks only when a test calls `tick_if_pending`, so that a test counts every frame.
class ManualFrameClock final : public FrameClock {
 public:
  void request_frame() override {
    if (!pending_) ++requests_;
    pending_ = true;
  }
  bool frame_pending() const override { return pending_; }
  // Runs the pending tick; false when none was asked for.
  bool tick_if_pending() {
    if (!pending_) return false;
    pending_ = false;
    tick();
    return true;
  }
  // How many ticks were asked for (merged requests count once).
  int requests() const { return requests_; }

 private:
  bool pending_ = false;
  int requests_ = 0;
};

}  // namespace halcyra::gui
