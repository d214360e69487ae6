/*
 * Runs the runtime on Qt's event loop: it builds the Qt application, starts the font listing
 * thread when windowed, and creates the shared runtime state with three hooks. A foreground post
 * queues a Qt event that runs one batch, a change of timers re-arms the single-shot timer, and
 * quit leaves the loop. `run` queues the start callback ahead of `exec`. The destructor shuts the
 * state down before dropping the receiver.
 */
#include "gui/app/app.h"

#include <pthread.h>

#include <QApplication>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QObject>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <limits>

#include "sync/main_thread.h"

namespace halcyra::gui {

namespace {

// Foreground runnables handled per queued Qt event, so that input and painting interleave.
constexpr std::size_t BATCH = 256;

std::unique_ptr<QCoreApplication> make_qt(int& argc, char** argv, App::Mode mode) {
  // Headless mode gets no widgets and no font listing.
  if (mode == App::Mode::Headless) return std::make_unique<QCoreApplication>(argc, argv);
  auto app = std::make_unique<QApplication>(argc, argv);
  // Only the quit hook ends the loop, never the closing of a window.
  app->setQuitOnLastWindowClosed(false);
  return app;
}

// Qt's font database is shared by every thread and locks itself; the first use lists the
// system's fonts (fontconfig's configuration and caches), which takes tens of milliseconds.
std::jthread list_fonts(App::Mode mode) {
  // A default jthread is not joinable, so its destruction does nothing.
  if (mode == App::Mode::Headless) return {};
  return std::jthread([] {
    pthread_setname_np(pthread_self(), "halcyra-fonts");
    // Only the side effect matters; the list itself is discarded.
    QFontDatabase::families();
  });
}

}  // namespace

App::App(int& argc, char** argv, Mode mode)
    : qt_(make_qt(argc, argv, mode)),
      font_listing_(list_fonts(mode)),
      receiver_(std::make_unique<QObject>()),
      timer_(new QTimer(receiver_.get())),
      state_([this] {
        detail::Hooks hooks;
        // Each post queues one Qt event, and each event runs at most BATCH runnables, so a long
        // queue is spread over several turns of the loop. With `receiver_` as the context, Qt
        // drops calls still queued once the receiver is destroyed.
        hooks.foreground_posted = [receiver = receiver_.get(), this] {
          QMetaObject::invokeMethod(
              receiver, [this] { state_->foreground()->run_batch(BATCH); }, Qt::QueuedConnection);
        };
        hooks.timers_changed = [this] { arm_timer(); };
        hooks.quit = [] { QCoreApplication::exit(0); };
        return std::make_shared<detail::AppState>(std::move(hooks));
      }()),
      cx_(*state_) {
  // The thread that builds the App is recorded as the main thread.
  sync::mark_main_thread();
  timer_->setSingleShot(true);
  timer_->setTimerType(Qt::PreciseTimer);
  QObject::connect(timer_, &QTimer::timeout, receiver_.get(), [this] { fire_timers(); });
}

App::~App() {
  state_->shutdown();
  receiver_.reset();
}

int App::run(std::move_only_function<void(AppContext&)> on_start) {
  // A zero-delay single shot fires only once `exec` processes events, so `on_start` runs inside
  // the loop.
  QTimer::singleShot(0, receiver_.get(), [this, start = std::move(on_start)]() mutable {
    cx_.update([&](AppContext& cx) { start(cx); });
  });
  return qt_->exec();
}

void App::arm_timer() {
  const auto next = state_->timers().next_deadline();
  if (!next) {
    timer_->stop();
    return;
  }
  using namespace std::chrono;
  // Rounding up keeps the timer from firing before the deadline: 2.3 ms ahead waits 3 ms. A
  // deadline already past gives a negative wait, which the clamp turns into 0.
  const auto wait = ceil<milliseconds>(*next - state_->clock().now()).count();
  timer_->start(
      static_cast<int>(std::clamp<decltype(wait)>(wait, 0, std::numeric_limits<int>::max())));
}

void App::fire_timers() {
  // The timer is single-shot, so it is re-armed after every firing for the next deadline.
  state_->timers().fire_due(state_->clock().now());
  arm_timer();
}

}  // namespace halcyra::gui
