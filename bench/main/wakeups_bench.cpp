// Wake-ups per second of the whole `halcyra --play` process, counted as the context
// switches of each of its threads over ten seconds: while it plays a 128 kbit/s MP3 from a
// local Icecast (paced like a station), while it plays one from a server that sends as fast
// as it is read (the chunk channel stays full), and while a station sends nothing after its
// headers (the session stays silent, its device not started). The audio output's own threads (the
// device callback and the sound server's client) are shown apart. Needs the paced audio server that
// scripts/run-benchmarks starts.

#include <fmt/format.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "support/audio_server.h"
#include "support/http_server.h"
#include "support/icecast.h"
#include "support/process.h"
#include "support/tone_media.h"

namespace {

using namespace halcyra::test_support;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr auto SETTLE = 4s;   // start-up and prebuffering are not counted
constexpr auto WINDOW = 10s;  // what is counted
constexpr int RUN_SECONDS = 16;

struct Thread {
  std::string name;
  long long switches = 0;
};

// Context switches of every thread of `pid`, by thread id.
std::map<int, Thread> threads_of(pid_t pid) {
  std::map<int, Thread> out;
  std::error_code error;
  for (const auto& task : fs::directory_iterator(fmt::format("/proc/{}/task", pid), error)) {
    Thread thread;
    std::ifstream(task.path() / "comm") >> thread.name;
    std::ifstream status(task.path() / "status");
    for (std::string key; status >> key;) {
      long long value = 0;
      if (key == "voluntary_ctxt_switches:" || key == "nonvoluntary_ctxt_switches:") {
        status >> value;
        thread.switches += value;
      }
    }
    out[std::stoi(task.path().filename().string())] = thread;
  }
  return out;
}

// Our own threads by name; the device's callback thread is started by the housekeeping
// thread and inherits its name, so the first "halcyra-audio" is housekeeping.
std::string role(int tid, pid_t pid, const Thread& thread, int housekeeping) {
  if (tid == pid) return "main";
  if (thread.name == "halcyra-stream" || thread.name == "halcyra-close") return thread.name;
  if (tid == housekeeping) return "halcyra-audio (housekeeping)";
  return "audio output";
}

struct Figures {
  std::map<std::string, double> per_second;  // by role
  double ours = 0;
  double output = 0;
};

Figures measure(const AudioSink& sink, const std::string& url) {
  std::map<int, Thread> first, last;
  const auto start = std::chrono::steady_clock::now();
  run_process({HALCYRA_BINARY, "--play", url, std::to_string(RUN_SECONDS)}, {sink.env()},
              std::chrono::seconds(RUN_SECONDS + 20), [&](pid_t pid) {
                const auto elapsed = std::chrono::steady_clock::now() - start;
                if (first.empty() && elapsed >= SETTLE) first = threads_of(pid);
                if (last.empty() && elapsed >= SETTLE + WINDOW) last = threads_of(pid);
              });
  Figures figures;
  if (first.empty() || last.empty()) return figures;
  int housekeeping = 0;
  for (const auto& [tid, thread] : last)
    if (thread.name == "halcyra-audio" && housekeeping == 0) housekeeping = tid;
  const pid_t pid = last.begin()->first;
  const double seconds = std::chrono::duration<double>(WINDOW).count();
  for (const auto& [tid, thread] : last) {
    const auto before = first.find(tid);
    const long long counted =
        thread.switches - (before == first.end() ? 0 : before->second.switches);
    const std::string name = role(tid, pid, thread, housekeeping);
    const double rate = double(counted) / seconds;
    figures.per_second[name] += rate;
    (name == "audio output" ? figures.output : figures.ours) += rate;
  }
  return figures;
}

void print(std::string_view what, const Figures& figures) {
  fmt::print("{}: {:.0f} wake-ups a second beside the audio output's {:.0f}\n", what, figures.ours,
             figures.output);
  for (const auto& [name, rate] : figures.per_second) fmt::print("  {:<30}{:8.1f}\n", name, rate);
}

}  // namespace

int main() {
  AudioSink sink;
  auto mount = IcecastMount::tone("/live.mp3", "audio/mpeg", tone_format::MP3);
  mount.first_title = "Benchmark - Tone";
  Icecast icecast({mount});
  HttpServer server;
  const std::string mp3 = ffmpeg_tone(tone_format::MP3, {30.0});
  server.route("/fast", Reply::stream([&mp3, at = std::size_t{0}]() mutable {
                          if (at + 8192 > mp3.size()) at = 0;
                          at += 8192;
                          return std::optional<std::string>(mp3.substr(at - 8192, 8192));
                        }).header("Content-Type", "audio/mpeg"));
  server.route("/silent",
               Reply::ok("").header("Content-Type", "audio/mpeg").without_content_length().stall());

  print("playing from Icecast", measure(sink, icecast.url("/live.mp3")));
  print("playing from a fast server", measure(sink, server.url("/fast")));
  print("silent", measure(sink, server.url("/silent")));
  fmt::print("goal: under 60 a second in steady play beside the audio output's own\n");
  return 0;
}
