/*
 * Helpers that run the suite's audio server through pactl, parec and pulseaudio child processes,
 * and that measure what was played. An AudioSink loads a null sink and points PULSE_SINK at it; a
 * Recording then starts parec on that sink's monitor and reads the growing raw file.
 * wait_for_sound and wait_for_silence share one stream of frames through follow, so each wait
 * resumes where the previous one stopped. stop ends parec and returns the whole file as samples,
 * which rms, loud_range, audible_seconds and tone_frequency then measure. The other servers either
 * never answer or can be frozen with signals.
 */
#include "support/audio_server.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "support/process.h"

namespace halcyra::test_support {
namespace fs = std::filesystem;

namespace {

constexpr char SINK_VARIABLE[] = "PULSE_SINK";

// Runs pactl with `args` and returns what it printed; throws when it fails.
std::string pactl(const std::string& args) {
  // Stderr is merged into the captured output so that a failure message carries pactl's own
  // explanation.
  const std::string command = "pactl " + args + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) throw std::runtime_error("cannot run " + command);
  std::string output;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
  // A nonzero status means pactl failed or the server could not be reached.
  if (pclose(pipe) != 0)
    throw std::runtime_error(fmt::format(
        "{} failed ({}); the test audio server is started by scripts/run-tests", command, output));
  // Trailing whitespace is trimmed so the module index printed by load-module can be passed
  // straight to unload-module.
  while (!output.empty() && std::isspace(static_cast<unsigned char>(output.back())))
    output.pop_back();
  return output;
}

std::optional<std::string> environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::optional<std::string>(value) : std::nullopt;
}

void restore_environment(const char* name, const std::optional<std::string>& value) {
  if (value)
    setenv(name, value->c_str(), 1);
  else
    unsetenv(name);
}

}  // namespace

AudioSink::AudioSink() {
  // The counter keeps names unique within this process, and the pid keeps them unique across
  // parallel test processes.
  static std::atomic<int> counter{0};
  name_ = fmt::format("halcyra_test_{}_{}", getpid(), counter++);
  // Without rewinds an idle sink does not render seconds of silence ahead of a new stream.
  module_ = pactl(fmt::format(
      "load-module module-null-sink sink_name={} format=float32le rate={} channels={} norewinds=1",
      name_, RATE, CHANNELS));
  // The environment is only changed after the module loaded, so a throwing pactl leaves PULSE_SINK
  // untouched.
  previous_sink_ = environment(SINK_VARIABLE);
  setenv(SINK_VARIABLE, name_.c_str(), 1);
}

AudioSink::~AudioSink() {
  restore_environment(SINK_VARIABLE, previous_sink_);
  // Errors are swallowed because a destructor must not throw.
  try {
    pactl("unload-module " + module_);
  } catch (const std::exception&) {
    // The server went away first; the sink went with it.
  }
}

std::vector<float> Recorded::channel(std::uint16_t index) const {
  std::vector<float> out;
  out.reserve(samples.size() / channels);
  for (std::size_t i = index; i < samples.size(); i += channels) out.push_back(samples[i]);
  return out;
}

double Recorded::seconds() const {
  return static_cast<double>(samples.size()) / channels / rate;
}

Recording::Recording(const AudioSink& sink) {
  const std::string device = "--device=" + sink.name() + ".monitor";
  const std::string rate = fmt::format("--rate={}", AudioSink::RATE);
  const std::string channels = fmt::format("--channels={}", AudioSink::CHANNELS);
  const std::string file = (dir_.path() / "recorded.raw").string();
  const std::string log = (dir_.path() / "parec.log").string();
  // parec records into a regular file that follow reads as it grows.
  pid_ = start_child(
      {"parec", device, "--format=float32le", rate, channels, "--raw", "--latency-msec=20", file},
      log);

  // The monitor delivers silence while nothing plays, so data means the recorder is on.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    std::error_code missing;
    // file_size returns -1 on error, which is also greater than 0, so the error code has to be
    // checked as well.
    if (fs::file_size(file, missing) > 0 && !missing) {
      file_ = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
      // A throwing constructor gets no destructor call, so the recorder is ended here by hand.
      if (file_ < 0) {
        end_recorder();
        throw std::runtime_error("cannot read the recording of " + sink.name());
      }
      return;
    }
    int status = 0;
    // A recorder that exited has already been reaped by this call, so pid_ is cleared and nothing
    // is left to kill.
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      throw std::runtime_error("parec ended before recording " + sink.name() + ": " +
                               read_file(log));
    }
    if (std::chrono::steady_clock::now() > deadline) {
      end_recorder();
      throw std::runtime_error("parec recorded nothing from " + sink.name());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

Recording::~Recording() {
  end_recorder();
}

std::optional<Recording::Clock::time_point> Recording::wait_for_sound(float threshold,
                                                                      Clock::time_point deadline) {
  if (!follow(threshold, deadline, [](std::uint64_t, bool loud) { return loud; }))
    return std::nullopt;
  return received_;
}

std::optional<Recording::Clock::time_point> Recording::wait_for_silence(
    float threshold, Clock::duration quiet, Clock::time_point deadline) {
  // For example, 500 ms of quiet is 0.5 × 44100 = 22050 frames.
  const auto quiet_frames =
      static_cast<std::uint64_t>(std::chrono::duration<double>(quiet).count() * AudioSink::RATE);
  std::optional<std::uint64_t> quiet_since;
  std::optional<Clock::time_point> quiet_received;
  const bool found = follow(threshold, deadline, [&](std::uint64_t frame, bool loud) {
    if (loud) {
      // Any loud frame restarts the quiet stretch.
      quiet_since.reset();
      return false;
    }
    if (!quiet_since) {
      quiet_since = frame;
      // This keeps the receive time of the first quiet frame, not of the frame that ends the wait.
      quiet_received = received_;
    }
    // The first quiet frame counts as frame 0, so with 22050 quiet frames the wait ends on the
    // frame that comes 22050 frames after it.
    return frame - *quiet_since >= quiet_frames;
  });
  if (!found) return std::nullopt;
  return quiet_received;
}

bool Recording::follow(float threshold, Clock::time_point deadline,
                       const std::function<bool(std::uint64_t, bool)>& stop_at) {
  // A frame holds one float per channel, so 8 bytes at two channels.
  constexpr std::size_t FRAME_BYTES = sizeof(float) * AudioSink::CHANNELS;
  for (;;) {
    std::size_t at = 0;
    // Only whole frames are scanned; a trailing partial frame stays in unread_ until the rest of
    // it arrives.
    for (; unread_.size() - at >= FRAME_BYTES; at += FRAME_BYTES) {
      float frame[AudioSink::CHANNELS];
      std::memcpy(frame, unread_.data() + at, FRAME_BYTES);
      const bool loud =
          std::ranges::any_of(frame, [threshold](float s) { return std::abs(s) > threshold; });
      // scanned_ keeps counting across calls, so frame indexes stay comparable between waits.
      if (stop_at(scanned_++, loud)) {
        // The stopping frame is consumed, so the next wait begins with the frame after it.
        unread_.erase(0, at + FRAME_BYTES);
        return true;
      }
    }
    unread_.erase(0, at);
    // Buffered frames are scanned before the deadline is checked, so data already received is
    // never ignored. After stop has closed the file, this returns false.
    if (file_ < 0 || Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    char buffer[1 << 16];
    // On a regular file, read returns 0 at the current end instead of blocking, so this drains
    // whatever parec has written so far.
    for (ssize_t n; (n = ::read(file_, buffer, sizeof buffer)) > 0;)
      unread_.append(buffer, static_cast<std::size_t>(n));
    // Every frame in this batch gets the same receive time: the moment the batch was read.
    received_ = Clock::now();
  }
}

void Recording::end_recorder() {
  // Both halves are guarded, so calling this again from the destructor after stop does nothing.
  if (file_ >= 0) {
    ::close(file_);
    file_ = -1;
  }
  if (pid_ < 0) return;
  kill(pid_, SIGINT);  // parec writes out what it holds on SIGINT
  int status = 0;
  // Waiting for exit guarantees that parec has flushed the file before stop reads it.
  waitpid(pid_, &status, 0);
  pid_ = -1;
}

Recorded Recording::stop() {
  end_recorder();
  // The file is read only after parec has exited, so it is complete.
  const std::string bytes = read_file(dir_.path() / "recorded.raw");
  Recorded recorded;
  // Bytes left over after the last whole float are dropped.
  recorded.samples.resize(bytes.size() / sizeof(float));
  std::memcpy(recorded.samples.data(), bytes.data(), recorded.samples.size() * sizeof(float));
  return recorded;
}

NoAudioDevice::NoAudioDevice() : previous_(environment("PULSE_SERVER")) {
  const std::string assignment = NO_AUDIO_DEVICE_ENV;
  const std::size_t equals = assignment.find('=');
  // The constant is split at its first '=' into a variable name and a value.
  setenv(assignment.substr(0, equals).c_str(), assignment.substr(equals + 1).c_str(), 1);
}

NoAudioDevice::~NoAudioDevice() {
  restore_environment("PULSE_SERVER", previous_);
}

SilentAudioServer::SilentAudioServer() {
  const std::string path = (dir_.path() / "native").string();
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // sun_path needs room for the terminating NUL, hence the strict bound.
  if (path.size() >= sizeof address.sun_path)
    throw std::runtime_error("silent audio server: socket path too long");
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // Connections wait in the backlog, never accepted: the client's greeting gets no answer.
  if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd_, 64) != 0) {
    // The message is built before close, because close may overwrite errno.
    const std::string error = std::string("silent audio server: ") + std::strerror(errno);
    if (fd_ >= 0) ::close(fd_);
    throw std::runtime_error(error);
  }
}

SilentAudioServer::~SilentAudioServer() {
  ::close(fd_);
}

PausableAudioServer::PausableAudioServer() {
  // Runtime and state paths in the private folder keep this daemon apart from the suite's shared
  // server.
  const std::string runtime = "PULSE_RUNTIME_PATH=" + dir_.path().string();
  const std::string state = "PULSE_STATE_PATH=" + dir_.path().string();
  pid_ = start_child({"env", runtime, state, "pulseaudio", "--daemonize=no", "-n",
                      "--exit-idle-time=-1", "--use-pid-file=no", "--enable-memfd=no",
                      "--load=module-native-protocol-unix auth-anonymous=1 socket=" +
                          (dir_.path() / "native").string(),
                      std::string("--load=module-null-sink norewinds=1 sink_name=") + SINK},
                     dir_.path() / "pulseaudio.log");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Each probe is bounded at 5 s, so the total wait can run past the 10 s deadline by up to one
  // probe.
  while (run_process({"pactl", "--server", address(), "info"}, {}, std::chrono::seconds(5))
             .exit_status != 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      const std::string log = read_file(dir_.path() / "pulseaudio.log");
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      throw std::runtime_error("the pausable audio server did not start: " + log);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

PausableAudioServer::~PausableAudioServer() {
  // A stopped process cannot act on SIGTERM until it is continued, and without that the waitpid
  // below would never return.
  kill(pid_, SIGCONT);
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

bool PausableAudioServer::playing() const {
  const ProcessResult listed =
      run_process({"pactl", "--server", address(), "list", "short", "sink-inputs"}, {},
                  std::chrono::seconds(5));
  // The short listing prints one line per playback stream; if pactl fails, this reports not
  // playing.
  return listed.exit_status == 0 && !listed.lines.empty();
}

void PausableAudioServer::pause() {
  // SIGSTOP cannot be caught or ignored, so the server freezes mid-stream.
  kill(pid_, SIGSTOP);
}

void PausableAudioServer::resume() {
  kill(pid_, SIGCONT);
}

double rms(std::span<const float> samples) {
  // An empty span returns early, which avoids dividing by zero.
  if (samples.empty()) return 0;
  double sum = 0;
  for (const float s : samples) sum += static_cast<double>(s) * s;
  return std::sqrt(sum / static_cast<double>(samples.size()));
}

std::optional<std::pair<std::size_t, std::size_t>> loud_range(std::span<const float> samples,
                                                              float threshold) {
  std::optional<std::pair<std::size_t, std::size_t>> range;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    if (std::abs(samples[i]) <= threshold) continue;
    // For example, loud samples at indexes 3 and 7 give the range (3, 8).
    if (!range) range.emplace(i, i + 1);
    range->second = i + 1;
  }
  return range;
}

double audible_seconds(std::span<const float> samples, std::uint32_t rate, float threshold) {
  // At 44100 Hz a window is 441 samples; for a rate below 100 Hz it falls back to one sample.
  const std::size_t window = std::max<std::size_t>(rate / 100, 1);
  std::size_t audible = 0;
  for (std::size_t start = 0; start < samples.size(); start += window) {
    // The last window may be shorter than the others.
    const auto part = samples.subspan(start, std::min(window, samples.size() - start));
    if (std::ranges::any_of(part, [&](float s) { return std::abs(s) > threshold; }))
      audible += part.size();
  }
  return static_cast<double>(audible) / rate;
}

double tone_frequency(std::span<const float> samples, std::uint32_t rate) {
  std::size_t first = 0, last = 0, crossings = 0;
  for (std::size_t i = 1; i < samples.size(); ++i) {
    if (samples[i - 1] < 0 && samples[i] >= 0) {
      if (crossings == 0) first = i;
      last = i;
      ++crossings;
    }
  }
  // At least two crossings are needed to measure one period.
  if (crossings < 2) return 0;
  // The crossings are counted from the first one to the last. For example, 441 crossings spanning
  // 44100 samples at 44100 Hz give 440 × 44100 / 44100 = 440 Hz.
  return static_cast<double>(crossings - 1) * rate / static_cast<double>(last - first);
}

}  // namespace halcyra::test_support
