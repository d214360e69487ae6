// A 200-row station list in a real window on the event loop: how long a notification of
// the list takes to become a painted frame, and what an open window with nothing moving
// costs over 5 s (frames drawn, timer and queued wake-ups, CPU time).

#include <fmt/core.h>
#include <sys/resource.h>

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gui/app.h"
#include "gui/elements/test_assets.h"
#include "gui/testing.h"
#include "gui/window_host_qt.h"
#include "station_list.h"

namespace halcyra::gui {
namespace {

using Clock = std::chrono::steady_clock;

struct StationList {
  std::vector<std::string> titles = bench::sample_titles(200);
  ScrollHandle handle;
  AnyElement render(Window&, Context<StationList>&) { return bench::station_list(handle, titles); }
};

// Counts what wakes the main thread: timer events and queued calls, except those of `own`.
class WakeupCounter : public QObject {
 public:
  explicit WakeupCounter(const QObject* own) : own_(own) {
    QCoreApplication::instance()->installEventFilter(this);
  }
  ~WakeupCounter() override { QCoreApplication::instance()->removeEventFilter(this); }
  int timers = 0, queued = 0;

 protected:
  bool eventFilter(QObject* target, QEvent* event) override {
    if (target == own_) return false;
    if (event->type() == QEvent::Timer) ++timers;
    if (event->type() == QEvent::MetaCall) ++queued;
    return false;
  }

 private:
  const QObject* own_;
};

double ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

struct Figures {
  double median, p95, max;
};

Figures figures(std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  auto at = [&](double q) { return samples[static_cast<std::size_t>(q * (samples.size() - 1))]; };
  return {at(0.5), at(0.95), samples.back()};
}

void run_loop_for(std::chrono::milliseconds duration, QTimer& stop) {
  QEventLoop loop;
  QObject::connect(&stop, &QTimer::timeout, &loop, &QEventLoop::quit);
  stop.setSingleShot(true);
  stop.start(static_cast<int>(duration.count()));
  loop.exec();
}

double cpu_ms() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto tv = [](timeval t) { return static_cast<double>(t.tv_sec) * 1e3 + t.tv_usec / 1e3; };
  return tv(usage.ru_utime) + tv(usage.ru_stime);
}

// The main thread's own CPU time, which other load on the machine does not stretch.
double thread_cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

void change_title(Entity<StationList>& list, AppContext& cx, int i) {
  list.update(cx, [i](StationList& l, Context<StationList>& cx) {
    l.titles[static_cast<std::size_t>(i % 10)] = "Now playing number " + std::to_string(i);
    cx.notify();
  });
}

void measure(PlatformWindow& w, Entity<StationList> list, AppContext cx) {
  QTimer stop;
  // The first frame and the window's exposure.
  while (w.driver().frames_drawn() == 0 || !w.qwindow().isExposed())
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  run_loop_for(std::chrono::milliseconds(200), stop);

  // Notification to painted frame, drawn at once: the render, layout, paint and present.
  std::vector<double> direct, direct_cpu;
  for (int i = 0; i < 300; ++i) {
    auto start = Clock::now();
    double cpu_start = thread_cpu_ms();
    change_title(list, cx, i);
    if (!w.driver().draw_if_needed()) fmt::print("no frame after a notification\n");
    direct.push_back(ms(Clock::now() - start));
    direct_cpu.push_back(thread_cpu_ms() - cpu_start);
  }
  // The same through the frame clock, which waits for the next refresh boundary.
  run_loop_for(std::chrono::milliseconds(100), stop);
  std::vector<double> clocked;
  for (int i = 0; i < 60; ++i) {
    // Notifications come at any moment between two refresh boundaries.
    run_loop_for(std::chrono::milliseconds(i * 7 % 17), stop);
    QEventLoop loop;
    auto start = Clock::now();
    Clock::time_point painted;
    change_title(list, cx, 1000 + i);
    w.driver().on_next_frame([&](AppContext&) {
      painted = Clock::now();
      loop.quit();
    });
    loop.exec();
    clocked.push_back(ms(painted - start));
  }

  // An open window with nothing moving.
  run_loop_for(std::chrono::milliseconds(200), stop);
  int frames_before = w.driver().frames_drawn();
  double cpu_before = cpu_ms();
  WakeupCounter wakeups(&stop);
  run_loop_for(std::chrono::seconds(5), stop);
  int idle_frames = w.driver().frames_drawn() - frames_before;
  double idle_cpu = cpu_ms() - cpu_before;

  Figures d = figures(direct), dc = figures(direct_cpu), c = figures(clocked);
  fmt::print("200-row list, 350 x 566, platform {}, {} Hz frame clock\n",
             QGuiApplication::platformName().toStdString(), w.qwindow().screen()->refreshRate());
  fmt::print(
      "notify -> painted frame, drawn at once:    median {:.2f} ms, p95 {:.2f} ms, max "
      "{:.2f} ms ({} samples; goal under 5 ms: {})\n",
      d.median, d.p95, d.max, direct.size(), d.median < 5 ? "met" : "NOT met");
  fmt::print("  of which main-thread CPU:                median {:.2f} ms, p95 {:.2f} ms\n",
             dc.median, dc.p95);
  fmt::print(
      "notify -> painted frame, on the clock:     median {:.2f} ms, p95 {:.2f} ms, max "
      "{:.2f} ms ({} samples, includes the wait for the refresh boundary)\n",
      c.median, c.p95, c.max, clocked.size());
  fmt::print(
      "idle 5 s: {} frames drawn (goal 0: {}), {} timer wake-ups, {} queued wake-ups, "
      "{:.1f} ms CPU\n",
      idle_frames, idle_frames == 0 ? "met" : "NOT met", wakeups.timers, wakeups.queued, idle_cpu);
}

}  // namespace
}  // namespace halcyra::gui

int main(int argc, char** argv) {
  using namespace halcyra::gui;
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  testing::use_test_fonts();
  App app(argc, argv);
  std::unique_ptr<PlatformWindow> window;
  std::optional<Entity<StationList>> list;
  int status = 0;
  app.run([&](AppContext& cx) {
    list = cx.new_entity<StationList>([] { return StationList{}; });
    auto opened = PlatformWindow::open(
        cx,
        {.size = {350, 566},
         .title = "Halcyra",
         .frameless = true,
         .resizable = false,
         .assets = std::make_shared<testing::TestAssets>()},
        [&](PlatformWindow& w, AppContext& cx) {
          w.window().text_system().set_system_font_family(testing::TEST_FONT_FAMILY);
          return AnyView(*list, cx);
        });
    if (!opened) {
      fmt::print(stderr, "open window: {}\n", opened.error().full());
      status = 1;
      cx.quit();
      return;
    }
    window = std::move(*opened);
    QTimer::singleShot(0, [&, cx] {
      measure(*window, *list, cx);
      window.reset();
      AppContext app_cx = cx;
      app_cx.quit();
    });
  });
  return status;
}
