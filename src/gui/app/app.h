#pragma once
// The application object of the program: runs the runtime on Qt's event loop on the main
// thread. Foreground tasks are driven by queued Qt events, timers by one precise QTimer
// armed for the earliest deadline. Closing the last window does not quit. A windowed App fills
// Qt's font database on a thread of its own while the start-up goes on, so that the first
// text layout seldom waits for the system's fonts to be listed.
//
//   halcyra::gui::App app(argc, argv);
//   return app.run([](halcyra::gui::AppContext& cx) { /* open windows, create models */ });

#include <functional>
#include <memory>
#include <thread>

#include "gui/runtime/context.h"

class QCoreApplication;
class QObject;
class QTimer;

namespace halcyra::gui {

class App {
 public:
  enum class Mode {
    Windowed,  // a QApplication: windows, widgets, menus
    Headless,  // a QCoreApplication: tasks, timers and channels only
  };

  // `argc` and `argv` must outlive the App, as Qt requires.
  App(int& argc, char** argv, Mode mode = Mode::Windowed);
  // Destroys entities, globals and tasks, then waits for running background jobs.
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  AppContext& cx() { return cx_; }

  // Runs `on_start` once inside an update as soon as the loop runs, then the loop until
  // `AppContext::quit`. Returns the loop's exit code.
  int run(std::move_only_function<void(AppContext&)> on_start);

 private:
  void arm_timer();
  void fire_timers();

  std::unique_ptr<QCoreApplication> qt_;
  std::jthread font_listing_;          // joined before `qt_` goes
  std::unique_ptr<QObject> receiver_;  // target of the queued foreground wakes
  QTimer* timer_;                      // owned by `receiver_`
  std::shared_ptr<detail::AppState> state_;
  AppContext cx_;
};

}  // namespace halcyra::gui
