// The first visit to the stations tab (the root view over all 195 rows, 350 × 566,
// offscreen) with no logo on disk and every request going to a local proxy that accepts
// connections and never answers: how many threads the process holds and how many background
// jobs wait or run, at most, over the first 10 s, and how many logo loads were asked for.

#include <fmt/format.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QGuiApplication>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "assets/assets.h"
#include "gui/elements/view.h"
#include "gui/testing/app/test_app.h"
#include "gui/testing/test_window.h"
#include "gui/testing/testing.h"
#include "http/http.h"
#include "root_rig.h"

namespace halcyra::bench {
namespace {

using namespace std::chrono_literals;

constexpr auto VISIT = 10s;
constexpr auto FRAME = 16ms;

// A listening socket on 127.0.0.1 whose connections the kernel completes and nobody serves.
class SilentHost {
 public:
  SilentHost() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(fd_, 1024) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
      throw std::runtime_error("no listening socket");
    port_ = ntohs(addr.sin_port);
  }
  ~SilentHost() { ::close(fd_); }
  SilentHost(const SilentHost&) = delete;
  SilentHost& operator=(const SilentHost&) = delete;
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

std::size_t process_threads() {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.starts_with("Threads:")) return std::stoul(line.substr(8));
  return 0;
}

std::size_t logo_loads_asked(gui::AppContext& cx) {
  std::size_t n = 0;
  for (const auto& [url, entry] : cx.default_global<images::Images>().entries)
    n += !std::holds_alternative<images::Entry::Failed>(entry.state);
  return n;
}

int run() {
  http::global_init();
  gui::TestApp app{gui::TestApp::Platform::QtGui};
  test_support::TempDir cache;
  setenv("XDG_CACHE_HOME", cache.path().c_str(), 1);
  RootRig rig(app.cx(), RootRig::Logos::Load);
  SilentHost proxy;
  setenv("ALL_PROXY", fmt::format("http://127.0.0.1:{}", proxy.port()).c_str(), 1);
  gui::testing::TestWindow w{app.cx(), {350, 566}, std::make_shared<assets::Assets>()};
  const std::size_t threads_before = process_threads();
  w.show(gui::AnyView(rig.make_root(app.cx(), w.window()), app.cx()));
  std::size_t most_threads = 0, most_jobs = 0;
  for (const auto end = std::chrono::steady_clock::now() + VISIT;
       std::chrono::steady_clock::now() < end;) {
    // Not `advance`: that waits for the background jobs.
    app.clock().advance(FRAME);
    app.run_ready();
    w.tick();
    most_threads = std::max(most_threads, process_threads());
    most_jobs = std::max(most_jobs, app.cx().background().busy());
    std::this_thread::sleep_for(FRAME);
  }
  fmt::print(
      "first 10 s of the stations tab, 195 rows, every request stalled at a silent local proxy:\n"
      "  threads at most {} ({} before the tab; aim <= 32)\n"
      "  background jobs at most {} (queued or running)\n"
      "  logo loads asked for {}\n",
      most_threads, threads_before, most_jobs, logo_loads_asked(app.cx()));
  return 0;
}

}  // namespace
}  // namespace halcyra::bench

int main(int argc, char** argv) {
  halcyra::gui::testing::use_test_fonts();
  QGuiApplication app(argc, argv);
  return halcyra::bench::run();
}
