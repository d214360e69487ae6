#pragma once
// The application for tests: no event loop, a fake clock, and explicit control of the
// foreground executor. Background jobs run on real threads; `run_until_parked` waits for
// them, so a test sees their results applied deterministically.
//
//   TestApp app;
//   auto counter = app.cx().new_entity<Counter>([] { return Counter{}; });
//   app.advance(std::chrono::seconds(1));  // fires due timers, runs what they wake

#include <memory>

#include "gui/runtime/clock.h"
#include "gui/runtime/context.h"

namespace halcyra::gui {

class TestApp {
 public:
  enum class Platform {
    Headless,  // no Qt application (models, tasks, timers)
    QtGui,     // also a process-wide QApplication, offscreen unless QT_QPA_PLATFORM is set
  };

  explicit TestApp(Platform platform = Platform::Headless);
  ~TestApp();
  TestApp(const TestApp&) = delete;
  TestApp& operator=(const TestApp&) = delete;

  AppContext& cx() { return cx_; }
  FakeClock& clock() { return *clock_; }

  // Runs the ready foreground tasks and due timers without waiting for background jobs.
  void run_ready();
  // Runs every ready foreground task and due timer, waiting for running background jobs,
  // until nothing is left to do without moving the clock.
  void run_until_parked();
  // Moves the clock forward by `by`, stopping at each due timer on the way to fire it and
  // run what it woke.
  void advance(Duration by);

  bool quit_requested() const { return *quit_; }

 private:
  FakeClock* clock_;
  std::shared_ptr<bool> quit_ = std::make_shared<bool>(false);
  std::shared_ptr<detail::AppState> state_;
  AppContext cx_;
};

}  // namespace halcyra::gui
