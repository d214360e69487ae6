// The whole process while `halcyra --play` runs 20 s of a 128 kbit/s MP3 from a local
// Icecast, side by side with `mpv --no-video --volume=0` on the same stream: CPU time and
// peak memory of each, and the time until audio started. Needs the paced audio server
// that scripts/run-benchmarks starts.

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "support/audio_server.h"
#include "support/icecast.h"
#include "support/process.h"
#include "support/tone_media.h"

namespace {

using namespace halcyra::test_support;
using namespace std::chrono_literals;

constexpr int SECONDS = 20;

double cpu_seconds(const rusage& usage) {
  auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double peak_mb(const rusage& usage) {
  return double(usage.ru_maxrss) / 1024.0;
}

// The largest proportional set and anonymous (the process's own) memory seen, in MB: the
// resident size also counts every page of the shared libraries it maps.
struct MemoryWatch {
  double pss_mb = 0;
  double anonymous_mb = 0;

  void operator()(pid_t pid) {
    std::ifstream in(fmt::format("/proc/{}/smaps_rollup", pid));
    std::string name;
    double kb = 0;
    std::string unit;
    std::getline(in, name);  // the address range line
    while (in >> name >> kb >> unit) {
      if (name == "Pss:") pss_mb = std::max(pss_mb, kb / 1024);
      if (name == "Anonymous:") anonymous_mb = std::max(anonymous_mb, kb / 1024);
    }
  }
};

// "audio after 85.3ms" in milliseconds; negative when the run printed none.
double audio_after_ms(const ProcessResult& run) {
  for (const auto& line : run.texts()) {
    double value = 0;
    char unit[8] = {};
    if (std::sscanf(line.c_str(), "audio after %lf%7s", &value, unit) != 2) continue;
    const std::string u = unit;
    if (u == "s") return value * 1000;
    if (u == "ms") return value;
    if (u == "µs") return value / 1000;
    return value / 1e6;
  }
  return -1;
}

ProcessResult play(const AudioSink& sink, const std::string& url, int seconds,
                   MemoryWatch* memory = nullptr) {
  std::function<void(pid_t)> watch;
  if (memory) watch = [memory](pid_t pid) { (*memory)(pid); };
  return run_process({HALCYRA_BINARY, "--play", url, std::to_string(seconds)}, {sink.env()},
                     std::chrono::seconds(seconds + 20), watch);
}

}  // namespace

int main() {
  auto mount = IcecastMount::tone("/live.mp3", "audio/mpeg", tone_format::MP3);
  mount.first_title = "Benchmark - Tone";
  Icecast icecast({mount});
  const std::string url = icecast.url("/live.mp3");
  AudioSink sink;

  MemoryWatch our_memory, their_memory;
  auto ours = std::async(std::launch::async, [&] { return play(sink, url, SECONDS, &our_memory); });
  // mpv plays until it is stopped: it gets the same 20 s.
  auto theirs = std::async(std::launch::async, [&] {
    return run_process({"mpv", "--no-video", "--volume=0", "--really-quiet", "--no-config", url},
                       {sink.env()}, std::chrono::seconds(SECONDS),
                       [&](pid_t pid) { their_memory(pid); });
  });
  const ProcessResult halcyra = ours.get();
  const ProcessResult mpv = theirs.get();
  if (halcyra.exit_status != 0 || halcyra.texts().empty() ||
      halcyra.texts().back() != "playing: true") {
    fmt::print(stderr, "halcyra --play failed (exit {}): {}\n", halcyra.exit_status,
               halcyra.standard_error);
    return 1;
  }

  std::vector<double> starts;
  for (int i = 0; i < 7; ++i) starts.push_back(audio_after_ms(play(sink, url, 3)));
  std::ranges::sort(starts);

  fmt::print("{} s of a 128 kbit/s MP3 from a local Icecast, both at the same time:\n", SECONDS);
  const auto row = [](std::string_view name, const ProcessResult& run, const MemoryWatch& m) {
    fmt::print(
        "  {:<26}CPU {:5.2f} s   peak resident {:5.1f} MB (proportional {:5.1f}, own {:5.1f})\n",
        name, cpu_seconds(run.usage), peak_mb(run.usage), m.pss_mb, m.anonymous_mb);
  };
  row("halcyra --play", halcyra, our_memory);
  row("mpv --no-video --volume=0", mpv, their_memory);
  fmt::print(
      "audio after: {:.1f} ms in the long run; median of 7 short runs {:.1f} ms "
      "(min {:.1f}, max {:.1f})\n",
      audio_after_ms(halcyra), starts[3], starts.front(), starts.back());
  fmt::print("goals: less CPU than mpv, memory under 40 MB, audio after under 150 ms\n");
  return 0;
}
