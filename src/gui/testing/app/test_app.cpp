/*
 * Sets up an application state with a fake clock and a quit flag, under a process-wide offscreen
 * QApplication when the platform asks for one, and runs its work only when the test asks.
 * run_ready drains foreground tasks and due timers. run_until_parked also waits out background
 * jobs. advance moves the fake clock one timer deadline at a time and settles the app after each
 * step.
 */
#include "gui/testing/app/test_app.h"

#include <QApplication>
#include <limits>

#include "sync/main_thread.h"

namespace halcyra::gui {

namespace {

void ensure_qt_application();

// `clock` gets a raw pointer to the fake clock whose ownership moves into the hooks; the quit hook
// only sets the shared flag that quit_requested reads.
std::shared_ptr<detail::AppState> make_state(TestApp::Platform platform, FakeClock*& clock,
                                             std::shared_ptr<bool> quit) {
  if (platform == TestApp::Platform::QtGui) ensure_qt_application();
  auto fake = std::make_unique<FakeClock>();
  clock = fake.get();
  detail::Hooks hooks;
  hooks.clock = std::move(fake);
  hooks.quit = [quit] { *quit = true; };
  return std::make_shared<detail::AppState>(std::move(hooks));
}

// One per process, kept to its end: Qt allows a single application object.
void ensure_qt_application() {
  // An existing application object is reused rather than a second one made.
  if (QCoreApplication::instance()) return;
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Static because QApplication keeps referring to argc and argv for as long as it lives.
  static int argc = 1;
  static char name[] = "halcyra-test";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
}

}  // namespace

// quit_ is declared before state_, so its flag already exists when make_state copies the pointer.
TestApp::TestApp(Platform platform) : state_(make_state(platform, clock_, quit_)), cx_(*state_) {
  sync::mark_main_thread();
}

TestApp::~TestApp() {
  state_->shutdown();
}

void TestApp::run_ready() {
  auto& foreground = *state_->foreground();
  do {
    // Timers may queue foreground tasks and tasks may make timers due, so the loop repeats until a
    // pass fires no timer and leaves the queue empty.
    foreground.run_batch(std::numeric_limits<std::size_t>::max());
  } while (state_->timers().fire_due(clock_->now()) > 0 || !foreground.empty());
}

void TestApp::run_until_parked() {
  auto& foreground = *state_->foreground();
  auto& background = state_->background();
  for (;;) {
    run_ready();
    if (background.busy() == 0) return;
    // Sleeps on the foreground queue until no background job is busy, then loops to run what those
    // jobs queued.
    foreground.wait([&] { return background.busy() == 0; });
  }
}

void TestApp::advance(Duration by) {
  const TimePoint target = clock_->now() + by;
  run_until_parked();
  // Example: from time 0, advance(1s) with timers at 300ms and 700ms stops at 300ms, then at
  // 700ms, then sets 1s, settling after each; next_deadline is asked again each time, so timers
  // added by woken work are seen.
  for (auto next = state_->timers().next_deadline(); next && *next <= target;
       next = state_->timers().next_deadline()) {
    clock_->advance_to(*next);
    run_until_parked();
  }
  clock_->advance_to(target);
  run_until_parked();
}

}  // namespace halcyra::gui
