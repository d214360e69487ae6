// `halcyra` as a user starts it, in its window on a private X server, with the catalogue's
// hosts answered by a local HTTPS server in private mount and network namespaces:
// - whole-process CPU plus the X server's over 30 s of the default station, on the player
//   tab, on the stations tab (the playing row's equalizer animates), on the settings tab,
//   paused, and on the player tab while the station names a new song every 5 s, each against `mpv
//   --no-video --really-quiet` playing the same stream in the same 30 s (it draws nothing, so the X
//   server's CPU is the program's), and the peak resident memory of both;
// - the frames of tab slides and their longest interval ("tab slide" in the debug log);
// - launch to the first painted frame ("first frame drawn" in the debug log), 10 launches.
// Needs root for the namespaces (skipped otherwise) and the paced audio server that
// scripts/run-benchmarks starts.

#include <fcntl.h>
#include <fmt/format.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "support/audio_server.h"
#include "support/dbus_session.h"
#include "support/hls_media.h"
#include "support/http_server.h"
#include "support/icy_station.h"
#include "support/local_hosts.h"
#include "support/private_network.h"
#include "support/process.h"
#include "support/x_server.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace halcyra::test_support;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr char STATION_HOST[] = "stream.radioparadise.com";
constexpr char STATION_PATH[] = "/aac-320";
// Hosts the program reaches on its own; everything but the station answers 404 here.
constexpr const char* CATALOGUE_HOSTS[] = {STATION_HOST, "img.radioparadise.com",
                                           "itunes.apple.com", "is1-ssl.mzstatic.com",
                                           "halcyra.app"};

constexpr auto WARM_UP = 5s;
constexpr auto TITLE_PERIOD = 5s;
constexpr auto WINDOW = 30s;
constexpr int LAUNCHES = 10;

// The title bar's tab control, as laid out in a 350-wide window.
constexpr int WINDOW_WIDTH = 350;
constexpr int TRACK_WIDTH = 3 + 3 * 44 + 2 * 2 + 3;
constexpr int TRACK_LEFT = WINDOW_WIDTH - 12 - TRACK_WIDTH;
constexpr int TITLE_BAR_MIDDLE = 25;
constexpr int PLAYER_TAB = 0, STATIONS_TAB = 1, SETTINGS_TAB = 2;

int tab_centre(int tab) {
  return TRACK_LEFT + 3 + 46 * tab + 22;
}

// This process's environment with `extra` ("NAME=value") put over it.
std::vector<std::string> environment_with(const std::vector<std::string>& extra) {
  std::map<std::string, std::string> entries;
  auto put = [&](const std::string& entry) { entries[entry.substr(0, entry.find('='))] = entry; };
  for (char** e = environ; *e; ++e) put(*e);
  for (const auto& entry : extra) put(entry);
  std::vector<std::string> out;
  for (auto& [name, entry] : entries) out.push_back(std::move(entry));
  return out;
}

// A child process, ended by SIGTERM (SIGKILL after 5 s) when the object goes. Its standard
// error is either read here line by line or dropped.
class Child {
 public:
  Child(const std::vector<std::string>& argv, const std::vector<std::string>& extra_env,
        bool read_errors) {
    int err[2] = {-1, -1};
    if (read_errors && pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    const std::vector<std::string> env = environment_with(extra_env);
    std::vector<char*> args, envp;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    args.push_back(nullptr);
    envp.push_back(nullptr);
    started_ = Clock::now();
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      const int null_in = open("/dev/null", O_RDONLY), null_out = open("/dev/null", O_WRONLY);
      dup2(null_in, 0);
      dup2(null_out, 1);
      dup2(read_errors ? err[1] : null_out, 2);
      execvpe(args[0], args.data(), envp.data());
      _exit(127);
    }
    if (read_errors) {
      close(err[1]);
      errors_ = err[0];
    }
  }
  ~Child() {
    stop();
    if (errors_ >= 0) close(errors_);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t pid() const { return pid_; }
  Clock::time_point started() const { return started_; }
  bool running() const { return !ended_ && waitpid(pid_, nullptr, WNOHANG) == 0; }

  // When a line of standard error containing `text` arrived; none when the output ended or
  // `deadline` passed first.
  std::optional<Clock::time_point> wait_for_error_line(std::string_view text,
                                                       Clock::time_point deadline) {
    auto line = next_error_line(text, deadline);
    if (!line) return std::nullopt;
    return line->first;
  }
  // The next line of standard error containing `text` and when it arrived.
  std::optional<std::pair<Clock::time_point, std::string>> next_error_line(
      std::string_view text, Clock::time_point deadline) {
    while (Clock::now() < deadline) {
      pollfd fd{errors_, POLLIN, 0};
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
      if (poll(&fd, 1, int(std::max<long>(left.count(), 1))) <= 0) continue;
      char buffer[4096];
      const ssize_t n = read(errors_, buffer, sizeof buffer);
      if (n <= 0) return std::nullopt;
      const auto at = Clock::now();
      unread_.append(buffer, std::size_t(n));
      for (std::size_t end; (end = unread_.find('\n')) != std::string::npos;) {
        std::string line = unread_.substr(0, end);
        unread_.erase(0, end + 1);
        if (line.find(text) != std::string::npos) return std::pair{at, std::move(line)};
      }
    }
    return std::nullopt;
  }

  void stop() {
    if (ended_) return;
    ended_ = true;
    ::kill(pid_, SIGTERM);
    for (auto until = Clock::now() + 5s; Clock::now() < until; std::this_thread::sleep_for(10ms))
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
    ::kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }

 private:
  pid_t pid_ = -1;
  int errors_ = -1;
  std::string unread_;
  Clock::time_point started_;
  bool ended_ = false;
};

// User plus system CPU seconds of the whole process so far, from /proc/<pid>/stat.
// The command and the user and system CPU seconds of a /proc stat file.
struct StatCpu {
  std::string command;
  double seconds = 0;
};
StatCpu read_stat(const fs::path& file) {
  std::ifstream in(file);
  const std::string stat((std::istreambuf_iterator<char>(in)), {});
  StatCpu cpu;
  const auto open = stat.find('('), close = stat.rfind(')');
  if (open == std::string::npos || close == std::string::npos) return cpu;
  cpu.command = stat.substr(open + 1, close - open - 1);
  // The fields after the command name, which may hold spaces, start with field 3.
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  for (int number = 3; fields >> field && number <= 15; ++number)
    if (number == 14 || number == 15) cpu.seconds += std::stod(field);
  cpu.seconds /= double(sysconf(_SC_CLK_TCK));
  return cpu;
}

double cpu_seconds(pid_t pid) {
  return read_stat(fmt::format("/proc/{}/stat", pid)).seconds;
}

// CPU seconds of the threads of Qt's thread pool ("Thread (pooled)"), which its raster
// engine hands the blending of large shapes to.
double pooled_cpu_seconds(pid_t pid) {
  double seconds = 0;
  std::error_code error;
  for (const auto& task : fs::directory_iterator(fmt::format("/proc/{}/task", pid), error))
    if (const StatCpu cpu = read_stat(task.path() / "stat"); cpu.command == "Thread (pooled)")
      seconds += cpu.seconds;
  return seconds;
}

// Context switches of each thread of the process so far, voluntary or not, from
// /proc/<pid>/task/*/status: about one for each time the thread wakes.
std::map<std::string, std::int64_t> context_switches(pid_t pid) {
  std::map<std::string, std::int64_t> switches;
  std::error_code error;
  for (const auto& task : fs::directory_iterator(fmt::format("/proc/{}/task", pid), error)) {
    std::ifstream in(task.path() / "status");
    std::int64_t& of_task = switches[task.path().filename().string()];
    for (std::string line; std::getline(in, line);)
      if (line.starts_with("voluntary_ctxt_switches:") ||
          line.starts_with("nonvoluntary_ctxt_switches:"))
        of_task += std::stoll(line.substr(line.find(':') + 1));
  }
  return switches;
}

// The wake-ups since `before` of the threads alive now (those that ended meanwhile are not
// counted).
std::int64_t wakeups_since(const std::map<std::string, std::int64_t>& before, pid_t pid) {
  std::int64_t wakeups = 0;
  for (const auto& [task, switches] : context_switches(pid)) {
    const auto then = before.find(task);
    wakeups += switches - (then == before.end() ? 0 : then->second);
  }
  return wakeups;
}

// The peak resident size so far in MB, from VmHWM in /proc/<pid>/status.
double peak_resident_mb(pid_t pid) {
  std::ifstream in(fmt::format("/proc/{}/status", pid));
  for (std::string line; std::getline(in, line);)
    if (line.starts_with("VmHWM:")) return std::stod(line.substr(6)) / 1024;
  return 0;
}

std::vector<std::string> tool_lines(const std::vector<std::string>& argv) {
  return run_process(argv, {}, 10s).texts();
}

template <typename Check>
bool eventually(Check check, std::chrono::milliseconds timeout) {
  for (const auto deadline = Clock::now() + timeout; !check(); std::this_thread::sleep_for(100ms))
    if (Clock::now() > deadline) return false;
  return true;
}

// Where the shown window named "Halcyra" lies on the screen; none while there is none.
std::optional<ScreenArea> window_area() {
  const auto named = tool_lines({"xdotool", "search", "--onlyvisible", "--name", "^Halcyra$"});
  if (named.size() != 1) return std::nullopt;
  std::map<std::string, int> shell;
  for (const auto& l : tool_lines({"xdotool", "getwindowgeometry", "--shell", named[0]}))
    if (auto eq = l.find('='); eq != std::string::npos)
      shell[l.substr(0, eq)] = std::stoi(l.substr(eq + 1));
  return ScreenArea{shell["X"], shell["Y"], shell["WIDTH"], shell["HEIGHT"]};
}

// The program's MPRIS status is "Playing".
bool reports_playing() {
  const auto status = tool_lines({"playerctl", "-p", "halcyra", "status"});
  return !status.empty() && status[0] == "Playing";
}

// Clicks the tab's segment, then parks the pointer off the window so nothing stays hovered.
void click_tab(const ScreenArea& window, int tab) {
  tool_lines({"xdotool", "mousemove", "--sync", std::to_string(window.x + tab_centre(tab)),
              std::to_string(window.y + TITLE_BAR_MIDDLE), "click", "1"});
  tool_lines({"xdotool", "mousemove", "--sync", "1200", "780"});
}

struct CpuRatio {
  double ours = 0, server = 0, theirs = 0;  // the program, the X server, mpv
  double pooled = 0;                        // the program's pooled threads, within `ours`
  double wakeups = 0;                       // of the program's threads, per second
  double ratio() const { return theirs > 0 ? (ours + server) / theirs : 0; }
  double pooled_share() const { return ours > 0 ? pooled / ours : 0; }
};

CpuRatio measure_cpu(const Child& halcyra, pid_t server, const Child& mpv) {
  const double ours = cpu_seconds(halcyra.pid()), drawn = cpu_seconds(server),
               theirs = cpu_seconds(mpv.pid()), pooled = pooled_cpu_seconds(halcyra.pid());
  const auto switches = context_switches(halcyra.pid());
  std::this_thread::sleep_for(WINDOW);
  return {cpu_seconds(halcyra.pid()) - ours, cpu_seconds(server) - drawn,
          cpu_seconds(mpv.pid()) - theirs, pooled_cpu_seconds(halcyra.pid()) - pooled,
          static_cast<double>(wakeups_since(switches, halcyra.pid())) /
              static_cast<double>(WINDOW.count())};
}

struct Slides {
  std::vector<int> frames;
  std::vector<double> longest_ms;   // interval of each slide
  std::vector<int> longest_before;  // the frame that ended it
};

// Slides between the tabs, each logged as "tab slide: <n> frames in <t> ms, longest interval
// <l> ms before frame <k>"; empty when the program logged none.
std::optional<Slides> measure_slides(Child& halcyra, const ScreenArea& window) {
  Slides slides;
  for (int tab : {STATIONS_TAB, SETTINGS_TAB, PLAYER_TAB, SETTINGS_TAB, STATIONS_TAB, PLAYER_TAB}) {
    click_tab(window, tab);
    const auto line = halcyra.next_error_line("tab slide:", Clock::now() + 5s);
    if (!line) return std::nullopt;
    int frames = 0, before = 0;
    double took = 0, longest = 0;
    const std::string& text = line->second;
    if (std::sscanf(text.c_str() + text.find("tab slide:"),
                    "tab slide: %d frames in %lf ms, longest interval %lf ms before frame %d",
                    &frames, &took, &longest, &before) != 4)
      return std::nullopt;
    slides.frames.push_back(frames);
    slides.longest_ms.push_back(longest);
    slides.longest_before.push_back(before);
    // Settled, as a user would look before the next click.
    std::this_thread::sleep_for(1s);
  }
  return slides;
}

struct Spread {
  double median = 0, min = 0, max = 0;
};

Spread spread(std::vector<double> values) {
  std::ranges::sort(values);
  return {values[values.size() / 2], values.front(), values.back()};
}

}  // namespace

// The program to measure: the one built beside this benchmark, or the one named.
int main(int argc, char** argv) {
  const std::string program = argc > 1 ? argv[1] : HALCYRA_BINARY;
  if (auto refused = enter_private_network()) {
    fmt::print("bench_app skipped: {}\n", *refused);
    return 0;
  }
  const LocalHosts hosts({{443, {std::begin(CATALOGUE_HOSTS), std::end(CATALOGUE_HOSTS)}}});
  HttpServer& server = hosts.server(443);
  auto adts = std::make_shared<const std::string>(ffmpeg_adts(10));
  // From the title-change case on, the station names a new song every TITLE_PERIOD.
  auto changing_titles = std::make_shared<std::atomic<bool>>(false);
  auto title = [changing_titles] {
    if (!*changing_titles) return std::string(STREAM_TITLE);
    const auto since = Clock::now().time_since_epoch();
    return fmt::format("Artist - Song {}", since / TITLE_PERIOD);
  };
  server.route(STATION_PATH,
               [adts, title](const Request& r) { return icy_station(adts, r, title); });

  XServer x;
  DbusSession bus;
  AudioSink sink;
  TempDir home;
  for (const char* name : {"config", "cache", "state"}) fs::create_directories(home.path() / name);
  // The audio server's client settings live in the config folder replaced here.
  if (const char* config = std::getenv("XDG_CONFIG_HOME");
      config && fs::exists(fs::path(config) / "pulse"))
    fs::copy(fs::path(config) / "pulse", home.path() / "config" / "pulse",
             fs::copy_options::recursive);
  const std::vector<std::string> env = {
      "QT_QPA_PLATFORM=xcb", "XDG_CONFIG_HOME=" + (home.path() / "config").string(),
      "XDG_CACHE_HOME=" + (home.path() / "cache").string(),
      "XDG_STATE_HOME=" + (home.path() / "state").string(), sink.env()};
  const std::string url = std::string("https://") + STATION_HOST + STATION_PATH;

  // Whole-process CPU: the program's first start autoplays the default station.
  CpuRatio player, stations, settings, paused, titles;
  std::optional<Slides> slides;
  double our_peak = 0, their_peak = 0;
  {
    std::vector<std::string> debug_env = env;
    debug_env.push_back("HALCYRA_LOG=halcyra::ui=debug");
    Child halcyra({program}, debug_env, true);
    Child mpv({"mpv", "--no-video", "--really-quiet", url}, env, false);
    auto station_requests = [&] {
      std::size_t n = 0;
      for (const Request& r : server.requests()) n += r.path() == STATION_PATH;
      return n;
    };
    std::optional<ScreenArea> window;
    const bool playing = eventually([&] { return (window = window_area()).has_value(); }, 20s) &&
                         eventually([&] { return station_requests() >= 2; }, 20s) &&
                         eventually(reports_playing, 20s);
    if (!playing || !halcyra.running() || !mpv.running()) {
      fmt::print(stderr, "bench_app: the program ({}) or mpv ({}) did not start playing\n",
                 halcyra.running() ? "runs" : "ended", mpv.running() ? "runs" : "ended");
      return 1;
    }
    auto measure_tab = [&](int tab) {
      click_tab(*window, tab);
      std::this_thread::sleep_for(WARM_UP);
      return measure_cpu(halcyra, x.pid(), mpv);
    };
    player = measure_tab(PLAYER_TAB);
    stations = measure_tab(STATIONS_TAB);
    settings = measure_tab(SETTINGS_TAB);
    tool_lines({"playerctl", "-p", "halcyra", "pause"});
    paused = measure_tab(PLAYER_TAB);
    tool_lines({"playerctl", "-p", "halcyra", "play"});
    *changing_titles = true;
    titles = measure_tab(PLAYER_TAB);
    *changing_titles = false;
    // The slides of the clicks above.
    while (halcyra.next_error_line("tab slide:", Clock::now() + 200ms)) {
    }
    slides = measure_slides(halcyra, *window);
    if (!halcyra.running() || !mpv.running()) {
      fmt::print(stderr, "bench_app: the program or mpv ended while measured\n");
      return 1;
    }
    our_peak = peak_resident_mb(halcyra.pid());
    their_peak = peak_resident_mb(mpv.pid());
  }

  // Printed before the launches, which a busy session bus may fail.
  fmt::print(
      "the program in its window (Xvfb) and mpv --no-video --really-quiet, both playing the same "
      "local 96 kbit/s AAC ICY stream over HTTPS at the same time; CPU from /proc/<pid>/stat "
      "over {} s after {} s of warm-up; the ratio counts the program and the X server against "
      "mpv; wakes: the context switches of the program's threads (/proc/<pid>/task/*/status, "
      "those alive at the end)\n",
      WINDOW.count(), WARM_UP.count());
  auto row = [](std::string_view tab, const CpuRatio& cpu, std::string_view aim) {
    fmt::print(
        "  {:<16}halcyra {:6.2f} s + X server {:6.2f} s   mpv {:6.2f} s   ratio {:5.2f}   (aim <= "
        "{} x mpv)   Qt's pooled threads {:4.1f} % of halcyra   halcyra wakes {:4.0f} times/s\n",
        tab, cpu.ours, cpu.server, cpu.theirs, cpu.ratio(), aim, 100 * cpu.pooled_share(),
        cpu.wakeups);
  };
  row("player tab", player, "1.5");
  row("stations tab", stations, "1.3");
  row("settings tab", settings, "1.5");
  row("paused", paused, "1.5");
  row("title each 5 s", titles, "1.5");
  if (slides) {
    fmt::print(
        "  tab slides of 350 ms (stations, settings, player, settings, stations, player), frames "
        "and longest interval in ms (before frame n) each:");
    for (std::size_t i = 0; i < slides->frames.size(); ++i)
      fmt::print(" {}/{:.1f}@{}", slides->frames[i], slides->longest_ms[i],
                 slides->longest_before[i]);
    fmt::print("   (aim: ~21 at 60 Hz, none over 16.7)\n");
  } else {
    fmt::print("  tab slides: the program logged none\n");
  }
  fmt::print("  peak resident (VmHWM): halcyra {:.1f} MB, mpv {:.1f} MB\n", our_peak, their_peak);

  // Launch to the first painted frame; every launch after the first start above.
  std::vector<double> launches;
  std::vector<std::string> debug_env = env;
  debug_env.push_back("HALCYRA_LOG=debug");
  for (int i = 0; i < LAUNCHES; ++i) {
    Child halcyra({HALCYRA_BINARY}, debug_env, true);
    const auto drawn = halcyra.wait_for_error_line("first frame drawn", Clock::now() + 15s);
    if (!drawn) {
      fmt::print(stderr, "bench_app: launch {} logged no first frame\n", i + 1);
      return 1;
    }
    launches.push_back(
        std::chrono::duration<double, std::milli>(*drawn - halcyra.started()).count());
    halcyra.stop();
    // The session bus lets go of the ended instance's name before the next launch.
    std::this_thread::sleep_for(300ms);
  }
  const Spread launch = spread(launches);

  fmt::print(
      "launch to first painted frame, {} launches, ms: median {:.1f} (min {:.1f}, max {:.1f})"
      "   (aim <= 300)\n",
      LAUNCHES, launch.median, launch.min, launch.max);
  return 0;
}
