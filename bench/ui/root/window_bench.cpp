// The program's root view in a real window on the event loop, over a player with a scripted
// engine: how long a change of the player takes to become a painted frame on the stations
// tab (195 rows), and what the open window costs over 5 s paused on the player tab, playing
// on the player tab and playing on the stations tab with the levels moving 25 times a second
// (frames, timer and queued wake-ups, CPU, and the pixels presented against the area of the
// level bars' slots).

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
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "assets/assets.h"
#include "gui/app/app.h"
#include "gui/elements/view.h"
#include "gui/testing/testing.h"
#include "gui/windows/window_host_qt.h"
#include "root_rig.h"
#include "settings/settings.h"
#include "station/sorted.h"
#include "theme/bundled.h"
#include "theme/morph.h"
#include "theme/theme.h"

namespace halcyra::gui {
namespace {

using Clock = std::chrono::steady_clock;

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

struct Idle {
  int frames;
  int timers;
  int queued;
  double cpu;           // the whole process
  double main_cpu;      // the main thread alone
  std::int64_t pixels;  // presented
};

// Levels that move as a playing stream's do, some 25 times a second.
class MovingLevels {
 public:
  explicit MovingLevels(bench::RootRig& rig) {
    QObject::connect(&timer_, &QTimer::timeout, [this, &rig] {
      for (auto& band : rig.engine->status->bands) {
        seed_ = seed_ * 1103515245 + 12345;
        band.store(static_cast<float>((seed_ >> 16) % 1000) / 1000);
      }
    });
    timer_.start(40);
  }

 private:
  QTimer timer_;
  unsigned seed_ = 1;
};

// What the window costs over `duration` with nothing but itself running.
Idle sit(PlatformWindow& w, std::chrono::milliseconds duration, QTimer& stop) {
  run_loop_for(std::chrono::milliseconds(1000), stop);  // animations of a change settle
  const int frames_before = w.driver().frames_drawn();
  const std::int64_t pixels_before = w.driver().pixels_presented();
  const double cpu_before = cpu_ms();
  const double main_before = thread_cpu_ms();
  WakeupCounter wakeups(&stop);
  run_loop_for(duration, stop);
  return {w.driver().frames_drawn() - frames_before,
          wakeups.timers,
          wakeups.queued,
          cpu_ms() - cpu_before,
          thread_cpu_ms() - main_before,
          w.driver().pixels_presented() - pixels_before};
}

void print_idle(const char* what, const Idle& i) {
  fmt::print(
      "{:<34} {:4} frames, {:3} timer and {:3} queued wake-ups, {:7.1f} ms CPU, {:7.1f} ms of it "
      "on the main thread{}\n",
      what, i.frames, i.timers, i.queued, i.cpu, i.main_cpu,
      i.frames ? fmt::format(" ({:.2f} ms per frame)", i.main_cpu / i.frames) : "");
}

// The pixels presented per second, against the level bars' slots presented in every frame.
void print_pixels(const Idle& i, std::chrono::seconds over, std::int64_t window_area,
                  std::int64_t slots_area) {
  const double seconds = static_cast<double>(over.count());
  fmt::print(
      "  pixels presented: {:.2f} Mpx/s, {:.0f} px per frame (the whole window: {} px; the "
      "slots: {} px, aim {:.2f} Mpx/s at this frame rate)\n",
      static_cast<double>(i.pixels) / seconds / 1e6,
      i.frames ? static_cast<double>(i.pixels) / i.frames : 0.0, window_area, slots_area,
      static_cast<double>(slots_area) * i.frames / seconds / 1e6);
}

// Draws at once what a change asked for: render, layout, paint and present.
std::pair<Figures, Figures> frames_after(PlatformWindow& w, const std::function<void(int)>& change,
                                         int count) {
  std::vector<double> wall, cpu;
  for (int i = 0; i < count; ++i) {
    auto start = Clock::now();
    double cpu_start = thread_cpu_ms();
    change(i);
    if (!w.driver().draw_if_needed()) fmt::print("no frame after a notification\n");
    wall.push_back(ms(Clock::now() - start));
    cpu.push_back(thread_cpu_ms() - cpu_start);
  }
  return {figures(wall), figures(cpu)};
}

// Every frame of the 350 ms transition that `start` begins, drawn as soon as the last one is
// done: the main thread's CPU per frame, which the display interval (16.7 ms at 60 Hz) must
// hold on any machine.
Figures transition_frames(PlatformWindow& w, const std::function<void()>& start) {
  std::vector<double> cpu;
  start();
  const auto end = Clock::now() + std::chrono::milliseconds(350);
  while (Clock::now() < end) {
    const double start = thread_cpu_ms();
    if (w.driver().draw_if_needed()) cpu.push_back(thread_cpu_ms() - start);
  }
  QTimer stop;
  run_loop_for(std::chrono::milliseconds(300), stop);
  return figures(cpu);
}

Figures slide_to(PlatformWindow& w, bench::RootRig& rig, AppContext cx, ui::Tab tab) {
  return transition_frames(w, [&] {
    rig.root->update(cx, [tab](ui::Root& r, gui::Context<ui::Root>& rcx) { r.set_tab(tab, rcx); });
  });
}

// A theme switch from the colours on screen to `name`, blended as the settings view starts it.
Figures blend_to(PlatformWindow& w, AppContext cx, const std::string& name) {
  return transition_frames(w, [&] {
    cx.set_global(theme::Morph{cx.now(), theme::Theme::current(cx).theme});
    settings::Settings::update(cx, [&name](settings::Settings& s) { s.theme = name; });
  });
}

void measure(PlatformWindow& w, bench::RootRig& rig, AppContext cx) {
  QTimer stop;
  // The first frame and the window's exposure.
  while (w.driver().frames_drawn() == 0 || !w.qwindow().isExposed())
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  run_loop_for(std::chrono::milliseconds(200), stop);
  auto [player_wall, player_cpu] = frames_after(
      w, [&](int) { rig.notify_player(cx); }, 300);
  auto notify_list = [&](int) {
    rig.root->read(cx).station_list()->update(cx, [](auto&, auto& lcx) { lcx.notify(); });
  };
  auto [list_wall, list_cpu] = frames_after(w, notify_list, 100);
  // The same through the frame clock, which waits for the next refresh boundary.
  run_loop_for(std::chrono::milliseconds(100), stop);
  std::vector<double> clocked;
  for (int i = 0; i < 60; ++i) {
    // Notifications come at any moment between two refresh boundaries.
    run_loop_for(std::chrono::milliseconds(i * 7 % 17), stop);
    QEventLoop loop;
    auto start = Clock::now();
    Clock::time_point painted;
    rig.notify_player(cx);
    w.driver().on_next_frame([&](AppContext&) {
      painted = Clock::now();
      loop.quit();
    });
    loop.exec();
    clocked.push_back(ms(painted - start));
  }

  // Paused on the player tab, then playing there, then playing on the stations tab.
  const station::Station& station = station::sorted::SORTED[0];
  rig.play(cx, station);
  rig.player->update(
      cx, [](player::RadioPlayer& p, gui::Context<player::RadioPlayer>& pcx) { p.stop(pcx); });
  const Idle paused = sit(w, std::chrono::seconds(5), stop);
  rig.play(cx, station);
  const Idle playing = sit(w, std::chrono::seconds(5), stop);
  // The station names a new song; its entrances have ended well within 2 s.
  const int frames_before_title = w.driver().frames_drawn();
  const std::int64_t pixels_before_title = w.driver().pixels_presented();
  rig.engine->send(rig.engine->last_id, audio::Event::title("Nina Blue - Night Train"));
  run_loop_for(std::chrono::milliseconds(2000), stop);
  const int title_frames = w.driver().frames_drawn() - frames_before_title;
  const std::int64_t title_pixels = w.driver().pixels_presented() - pixels_before_title;
  rig.root->update(
      cx, [](ui::Root& r, gui::Context<ui::Root>& rcx) { r.set_tab(ui::Tab::Stations, rcx); });
  std::optional<MovingLevels> moving(std::in_place, rig);
  const Idle equalizer = sit(w, std::chrono::seconds(5), stop);
  moving.reset();
  std::int64_t slots_area = 0;
  for (const Bounds& slot : *rig.root->read(cx).station_list()->read(cx).equalizer_slots)
    slots_area += static_cast<std::int64_t>(slot.size.width * slot.size.height);
  const Idle still = sit(w, std::chrono::seconds(5), stop);
  std::vector<Figures> slides;
  for (int i = 0; i < 5; ++i) {
    slides.push_back(slide_to(w, rig, cx, ui::Tab::Player));
    slides.push_back(slide_to(w, rig, cx, ui::Tab::Stations));
  }
  std::vector<Figures> blends;
  const std::string light = theme::BUNDLED_THEMES[0].name;
  const std::string dark = theme::BUNDLED_THEMES[theme::BUNDLED_THEMES.size() - 1].name;
  for (int i = 0; i < 3; ++i) {
    blends.push_back(blend_to(w, cx, dark));
    blends.push_back(blend_to(w, cx, light));
  }

  const Figures c = figures(clocked);
  fmt::print("root view, stations tab with 195 rows, 350 x 566, platform {}, {} Hz frame clock\n",
             QGuiApplication::platformName().toStdString(), w.qwindow().screen()->refreshRate());
  fmt::print(
      "player notified -> painted, at once:  median {:.2f} ms, p95 {:.2f} ms, max {:.2f} ms "
      "(goal median 4, p95 8: {}); main-thread CPU median {:.2f} ms\n",
      player_wall.median, player_wall.p95, player_wall.max,
      player_wall.median <= 4 && player_wall.p95 <= 8 ? "met" : "NOT met", player_cpu.median);
  fmt::print(
      "list notified -> painted, at once:    median {:.2f} ms, p95 {:.2f} ms, max {:.2f} ms "
      "(rows built again); main-thread CPU median {:.2f} ms\n",
      list_wall.median, list_wall.p95, list_wall.max, list_cpu.median);
  fmt::print(
      "player notified -> painted, on clock: median {:.2f} ms, p95 {:.2f} ms, max {:.2f} ms "
      "(includes the wait for the refresh boundary)\n",
      c.median, c.p95, c.max);
  print_idle("5 s paused on the player tab:", paused);
  print_idle("5 s playing on the player tab:", playing);
  fmt::print(
      "a title change on the player tab: {} frames, {:.0f} px presented ({:.1f} whole windows "
      "of {} px)\n",
      title_frames, static_cast<double>(title_pixels),
      static_cast<double>(title_pixels) / (350 * 566), 350 * 566);
  print_idle("5 s playing on the stations tab:", equalizer);
  print_pixels(equalizer, std::chrono::seconds(5), 350 * 566, slots_area);
  print_idle("5 s of still levels there:", still);
  for (std::size_t i = 0; i < slides.size(); ++i)
    fmt::print(
        "slide to the {} tab: main-thread CPU per frame median {:.2f} ms, p95 {:.2f} ms, max "
        "{:.2f} ms\n",
        i % 2 ? "stations" : "player", slides[i].median, slides[i].p95, slides[i].max);
  for (const Figures& blend : blends)
    fmt::print(
        "theme blend on the stations tab: main-thread CPU per frame median {:.2f} ms, p95 {:.2f} "
        "ms, max {:.2f} ms\n",
        blend.median, blend.p95, blend.max);
}

}  // namespace
}  // namespace halcyra::gui

int main(int argc, char** argv) {
  using namespace halcyra::gui;
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  testing::use_test_fonts();
  App app(argc, argv);
  std::unique_ptr<PlatformWindow> window;
  std::optional<halcyra::bench::RootRig> rig;
  int status = 0;
  app.run([&](AppContext& cx) {
    rig.emplace(cx);
    auto opened = PlatformWindow::open(
        cx,
        {.size = {350, 566},
         .title = "Halcyra",
         .frameless = true,
         .resizable = false,
         .assets = std::make_shared<halcyra::assets::Assets>()},
        [&](PlatformWindow& w, AppContext& cx) {
          w.window().text_system().set_system_font_family(testing::TEST_FONT_FAMILY);
          return AnyView(rig->make_root(cx, w.window()), cx);
        });
    if (!opened) {
      fmt::print(stderr, "open window: {}\n", opened.error().full());
      status = 1;
      cx.quit();
      return;
    }
    window = std::move(*opened);
    QTimer::singleShot(0, [&, cx] {
      measure(*window, *rig, cx);
      window.reset();
      AppContext app_cx = cx;
      app_cx.quit();
    });
  });
  return status;
}
