#include "gui/app/app.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "gui/runtime/channel.h"

namespace halcyra::gui {
namespace {

using namespace std::chrono_literals;

// The real application on Qt's loop: a timer, a background job and a channel fed by a
// thread all come back to the main thread, then the task quits the loop.
Task<void> exercise(AppContext cx, std::vector<std::string>* log) {
  const auto start = cx.now();
  co_await cx.timer(30ms);
  log->push_back(cx.now() - start >= 30ms ? "timer" : "timer too early");
  auto job = [] { return std::string("background"); };
  log->push_back(co_await cx.background().run(std::move(job)));
  auto [tx, rx] = unbounded<std::string>(cx);
  std::thread sender([tx = std::move(tx)] { tx.send("channel"); });
  while (auto item = co_await rx.recv()) log->push_back(*item);
  sender.join();
  cx.quit();
}

void run_app(App::Mode mode) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  int argc = 1;
  char name[] = "gui_app_test";
  char* argv[] = {name, nullptr};
  std::vector<std::string> log;
  App app(argc, argv, mode);
  const int code = app.run([&](AppContext& cx) {
    log.push_back("start");
    cx.spawn(exercise(cx, &log)).detach();
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(log, (std::vector<std::string>{"start", "timer", "background", "channel"}));
}

TEST(App, HeadlessLoopRunsTasksTimersAndChannels) {
  run_app(App::Mode::Headless);
}

TEST(App, WindowedLoopRunsOffscreen) {
  run_app(App::Mode::Windowed);
}

}  // namespace
}  // namespace halcyra::gui
