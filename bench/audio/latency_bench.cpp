// How soon `audio::Engine` is heard, side by side with `mpv --no-video` on the same
// streams (players alternating), and what its sessions cost the calling thread: from
// `Engine::play` (mpv: its launch) to the first audible sample at the null sink's monitor,
// for a fast local server with a 64 KiB burst and a local Icecast with and without its
// burst; the time `play`, a station change and `stop` hold the caller; stop to silence;
// the output's latency while playing; and the gaps heard in 60 s of play. Needs the paced
// audio server that scripts/run-benchmarks starts.

#include <fmt/format.h>
#include <signal.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <future>
#include <numbers>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "audio/engine.h"
#include "audio/output/output.h"
#include "support/audio_server.h"
#include "support/http_server.h"
#include "support/icecast.h"
#include "support/process.h"
#include "support/tone_media.h"

namespace {

using namespace halcyra;
using namespace halcyra::test_support;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int RUNS = 10;
// Louder than this counts as heard: -40 dBFS; the tone peaks at 1/8.
constexpr float AUDIBLE = 0.01f;
constexpr auto HEARD_WITHIN = 8s;
constexpr auto QUIET = 100ms;
// What the monitor still passes on of the run before.
constexpr auto SETTLED = 300ms;
constexpr std::size_t BURST_BYTES = 64 * 1024;
constexpr double MP3_BYTES_PER_SECOND = 128'000 / 8.0;
constexpr int UNDERRUN_SECONDS = 60;

double ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

struct Spread {
  std::vector<double> values;

  void add(double value) { values.push_back(value); }
  double median() const {
    std::vector<double> v = values;
    std::ranges::sort(v);
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  }
  std::string text() const {
    if (values.empty()) return fmt::format("{:>22}", "none");
    const auto [min, max] = std::ranges::minmax(values);
    return fmt::format("{:6.1f} {:7.1f} {:7.1f}", min, median(), max);
  }
};

// The MP3 as a station's server would send it: the first 64 KiB at once, then in real time.
Reply bursting_stream(const std::string& mp3) {
  return Reply::stream([&mp3, at = std::size_t{0},
                        start = Clock::time_point{}]() mutable -> std::optional<std::string> {
           if (at >= mp3.size()) return std::nullopt;
           if (at == 0) start = Clock::now();
           const std::size_t piece = at == 0 ? BURST_BYTES : 4096;
           const double due =
               static_cast<double>(at - std::min(at, BURST_BYTES)) / MP3_BYTES_PER_SECOND;
           std::this_thread::sleep_until(start + std::chrono::duration_cast<Clock::duration>(
                                                     std::chrono::duration<double>(due)));
           std::string out = mp3.substr(at, piece);
           at += out.size();
           return out;
         })
      .header("Content-Type", "audio/mpeg");
}

// What sessions cost the calling thread, and how soon a stop is heard.
struct SessionCosts {
  Spread play, change, stop, stop_silence;
};

// One session of `url`: heard, changed to the same station, heard again, stopped.
void engine_run(audio::Engine& engine, const AudioSink& sink, const std::string& url,
                Spread& heard_after, Spread& heard_after_change, SessionCosts& costs) {
  Recording recording(sink);
  recording.wait_for_silence(AUDIBLE, SETTLED, Clock::now() + HEARD_WITHIN);
  const auto played = Clock::now();
  engine.play(url);
  costs.play.add(ms(Clock::now() - played));
  if (const auto heard = recording.wait_for_sound(AUDIBLE, played + HEARD_WITHIN)) {
    heard_after.add(ms(*heard - played));
    const auto changed = Clock::now();
    engine.play(url);
    costs.change.add(ms(Clock::now() - changed));
    // The old session falls silent at once; the new one takes longer than this to be heard.
    recording.wait_for_silence(AUDIBLE, 20ms, changed + HEARD_WITHIN);
    if (const auto heard_again = recording.wait_for_sound(AUDIBLE, changed + HEARD_WITHIN))
      heard_after_change.add(ms(*heard_again - changed));
    std::this_thread::sleep_for(300ms);
  }
  const auto stopped = Clock::now();
  engine.stop();
  costs.stop.add(ms(Clock::now() - stopped));
  if (const auto silent = recording.wait_for_silence(AUDIBLE, QUIET, stopped + HEARD_WITHIN))
    costs.stop_silence.add(ms(*silent - stopped));
}

// mpv from its launch until it is heard; it is ended then.
void mpv_run(const AudioSink& sink, const std::string& url, Spread& heard_after) {
  Recording recording(sink);
  recording.wait_for_silence(AUDIBLE, SETTLED, Clock::now() + HEARD_WITHIN);
  std::atomic<bool> heard_yet{false};
  const auto launched = Clock::now();
  auto mpv = std::async(std::launch::async, [&] {
    return run_process({"mpv", "--no-video", "--no-config", "--really-quiet", url}, {sink.env()},
                       std::chrono::duration_cast<std::chrono::milliseconds>(HEARD_WITHIN + 2s),
                       [&](pid_t pid) {
                         if (heard_yet) kill(pid, SIGTERM);
                       });
  });
  const auto heard = recording.wait_for_sound(AUDIBLE, launched + HEARD_WITHIN);
  heard_yet = true;
  mpv.get();
  if (heard) heard_after.add(ms(*heard - launched));
}

// Silence with a short tone every half second; notes when each tone's first sample went
// to the mixer.
class Beeps final : public audio::output::SampleSource {
 public:
  static constexpr std::size_t COUNT = 20;
  static constexpr std::uint32_t RATE = 44'100;
  static constexpr std::size_t PERIOD = RATE / 2;
  static constexpr std::size_t LENGTH = RATE / 10;

  explicit Beeps(std::shared_ptr<std::array<std::atomic<Clock::rep>, COUNT>> written)
      : written_(std::move(written)) {}

  bool next(float& sample) override {
    if (frame_ == COUNT * PERIOD) return false;
    const std::size_t within = frame_ % PERIOD;
    if (within == 0) (*written_)[frame_ / PERIOD] = Clock::now().time_since_epoch().count();
    sample = within < LENGTH
                 ? static_cast<float>(0.25 * std::sin(2 * std::numbers::pi * 440 * within / RATE))
                 : 0.0f;
    ++frame_;
    return true;
  }
  std::size_t span_samples_left() const override { return COUNT * PERIOD - frame_; }
  std::uint32_t sample_rate() const override { return RATE; }
  std::uint16_t channels() const override { return 1; }

 private:
  std::shared_ptr<std::array<std::atomic<Clock::rep>, COUNT>> written_;
  std::size_t frame_ = 0;
};

// From the mixer taking a tone's first sample to its being heard, once per tone.
Spread output_latency(const AudioSink& sink) {
  Recording recording(sink);
  auto device = audio::output::Device::open_default();
  if (!device) throw std::runtime_error(device.error().full());
  auto player = (*device)->new_player();
  auto written = std::make_shared<std::array<std::atomic<Clock::rep>, Beeps::COUNT>>();
  player->append(std::make_unique<Beeps>(written));
  Spread latency;
  for (std::size_t i = 0; i < Beeps::COUNT; ++i) {
    const auto heard = recording.wait_for_sound(AUDIBLE, Clock::now() + 2s);
    if (!heard) break;
    const Clock::time_point at{Clock::duration{(*written)[i].load()}};
    if (i > 0) latency.add(ms(*heard - at));  // the first one also waits for the device to start
    recording.wait_for_silence(AUDIBLE, 50ms, Clock::now() + 2s);
  }
  return latency;
}

// Open and close of the output device alone.
std::pair<Spread, Spread> device_costs() {
  Spread open, close;
  for (int i = 0; i < RUNS; ++i) {
    auto start = Clock::now();
    auto device = audio::output::Device::open_default();
    open.add(ms(Clock::now() - start));
    if (!device) throw std::runtime_error(device.error().full());
    std::this_thread::sleep_for(200ms);
    start = Clock::now();
    device->reset();
    close.add(ms(Clock::now() - start));
  }
  return {open, close};
}

// Gaps of 5 ms or more in `seconds` of play, counted at the monitor after the first sound.
std::pair<int, double> underruns(audio::Engine& engine, const AudioSink& sink,
                                 const std::string& url, int seconds) {
  Recording recording(sink);
  engine.play(url);
  const auto heard = recording.wait_for_sound(AUDIBLE, Clock::now() + HEARD_WITHIN);
  if (!heard) throw std::runtime_error("the underrun run was never heard");
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  const Recorded played = recording.stop();
  engine.stop();

  const std::vector<float> left = played.channel(0);
  const auto loud = loud_range(left, AUDIBLE);
  if (!loud) return {0, 0};
  const std::size_t min_gap = played.rate / 200;
  const std::size_t end = std::min(left.size(), loud->first + seconds * std::size_t{played.rate});
  int gaps = 0;
  std::size_t quiet = 0, lost = 0;
  for (std::size_t i = loud->first; i < end; ++i) {
    if (std::abs(left[i]) > AUDIBLE) {
      if (quiet >= min_gap) {
        ++gaps;
        lost += quiet;
      }
      quiet = 0;
    } else {
      ++quiet;
    }
  }
  return {gaps, 1000.0 * static_cast<double>(lost) / played.rate};
}

}  // namespace

int main() {
  const std::string mp3 = ffmpeg_tone(tone_format::MP3, {UNDERRUN_SECONDS + 20.0});
  HttpServer server;
  server.route("/burst.mp3", bursting_stream(mp3));
  auto with_burst = IcecastMount::tone("/burst.mp3", "audio/mpeg", tone_format::MP3);
  auto without_burst = IcecastMount::tone("/live.mp3", "audio/mpeg", tone_format::MP3);
  without_burst.burst_size = 0;
  Icecast icecast({with_burst, without_burst});
  AudioSink sink;

  auto [tx, rx] = sync::unbounded<audio::SessionEvent>();
  audio::Engine engine(tx);
  engine.set_volume(1.0f);

  // The first play of a process also scans the devices.
  const auto first = Clock::now();
  engine.play(server.url("/burst.mp3"));
  const double first_play = ms(Clock::now() - first);
  engine.stop();

  struct Stream {
    const char* name;
    std::string url;
    Spread engine, mpv, engine_after_change;
  };
  std::vector<Stream> streams = {
      {"fast local server, 64 KiB burst", server.url("/burst.mp3"), {}, {}, {}},
      {"local Icecast with its burst", icecast.url("/burst.mp3"), {}, {}, {}},
      {"local Icecast without burst", icecast.url("/live.mp3"), {}, {}, {}},
  };
  SessionCosts costs;
  for (auto& stream : streams) {
    for (int i = 0; i < RUNS; ++i) {
      engine_run(engine, sink, stream.url, stream.engine, stream.engine_after_change, costs);
      mpv_run(sink, stream.url, stream.mpv);
    }
  }
  const auto [device_open, device_close] = device_costs();
  const Spread latency = output_latency(sink);
  const auto [gaps, lost_ms] = underruns(engine, sink, server.url("/burst.mp3"), UNDERRUN_SECONDS);

  fmt::print("first audible sample at the sink's monitor, ms, {} runs each: min median max\n",
             RUNS);
  fmt::print("  {:<34}{:<24}{:<24}{}\n", "", "Engine::play", "mpv launch", "ratio of medians");
  for (const auto& s : streams) {
    const bool both = !s.engine.values.empty() && !s.mpv.values.empty();
    fmt::print("  {:<34}{:<24}{:<24}{}\n", s.name, s.engine.text(), s.mpv.text(),
               both ? fmt::format("{:.2f}", s.engine.median() / s.mpv.median()) : "-");
  }

  fmt::print("engine, ms: min median max\n");
  const auto row = [](std::string_view name, const Spread& spread) {
    fmt::print("  {:<58}{}\n", name, spread.text());
  };
  fmt::print("  {:<58}{:6.1f}\n", "main thread: the process's first Engine::play", first_play);
  row("main thread: Engine::play", costs.play);
  row("main thread: station change (Engine::play over a session)", costs.change);
  row("main thread: Engine::stop", costs.stop);
  row("  opening the output device alone", device_open);
  row("  closing the output device alone", device_close);
  row("Engine::stop to silence", costs.stop_silence);
  for (const auto& s : streams)
    row(fmt::format("station change to heard, {}", s.name), s.engine_after_change);
  row("output latency while playing (write to heard)", latency);
  fmt::print("  {:<58}{} ({:.0f} ms of silence)\n",
             fmt::format("gaps of 5 ms or more in {} s of play", UNDERRUN_SECONDS), gaps, lost_ms);
  fmt::print(
      "goals: ratio at most 1.0 for the burst streams, output latency at most 200 ms without "
      "gaps, main thread at most 8 ms per station change\n");
  return 0;
}
