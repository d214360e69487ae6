#pragma once
// The tests' real, paced audio server: PulseAudio with null sinks, which scripts/run-tests
// starts and makes ALSA's default device (through ALSA's pulse plugin), so the program's
// audio output reaches it as it would a sound card. Tests record what was played from a
// sink's monitor. Failures throw std::runtime_error.
//
//   AudioSink sink;                      // this process now plays into `sink`
//   Recording recording(sink);           // returns once the recorder receives
//   ... play ...
//   Recorded played = recording.stop();  // interleaved float samples
//   rms(played.channel(0));
//
// A child process plays into the sink when `sink.env()` is in its environment.

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "support/hls_media.h"

namespace halcyra::test_support {

// A null sink of this test's own on the server, so that tests running in parallel never
// hear each other. While it lives, PULSE_SINK names it in this process's environment.
class AudioSink {
 public:
  static constexpr std::uint32_t RATE = 44'100;
  static constexpr std::uint16_t CHANNELS = 2;

  AudioSink();
  ~AudioSink();
  AudioSink(const AudioSink&) = delete;
  AudioSink& operator=(const AudioSink&) = delete;

  const std::string& name() const { return name_; }
  // "PULSE_SINK=<name>", for a child process's environment.
  std::string env() const { return "PULSE_SINK=" + name_; }

 private:
  std::string name_;
  std::string module_;
  std::optional<std::string> previous_sink_;
};

// What a sink played: interleaved float samples at the sink's rate and channel count.
struct Recorded {
  std::vector<float> samples;
  std::uint32_t rate = AudioSink::RATE;
  std::uint16_t channels = AudioSink::CHANNELS;

  std::vector<float> channel(std::uint16_t index) const;
  double seconds() const;
};

// Records a sink's monitor with parec from construction until `stop`. While it records, it
// can follow what arrives, frame by frame, with the time the recorder received each (the
// monitor passes on what the sink plays within a few milliseconds).
class Recording {
 public:
  using Clock = std::chrono::steady_clock;

  // Returns once the recorder receives the sink's output.
  explicit Recording(const AudioSink& sink);
  ~Recording();
  Recording(const Recording&) = delete;
  Recording& operator=(const Recording&) = delete;

  // Follows the recording from where the last wait left off until a frame with a sample
  // louder than `threshold` arrives; returns when it was received, or none after `deadline`.
  std::optional<Clock::time_point> wait_for_sound(float threshold, Clock::time_point deadline);
  // Follows it until `quiet` of frames has passed without such a frame; returns when the
  // frame after the last loud one was received, or none after `deadline`.
  std::optional<Clock::time_point> wait_for_silence(float threshold, Clock::duration quiet,
                                                    Clock::time_point deadline);

  // Ends the recording and returns everything recorded.
  Recorded stop();

 private:
  void end_recorder();
  // Scans the frames that arrived since the last scan until `stop_at` returns true for one
  // (given its index and whether it is loud); false after `deadline`.
  bool follow(float threshold, Clock::time_point deadline,
              const std::function<bool(std::uint64_t, bool)>& stop_at);

  TempDir dir_;
  pid_t pid_ = -1;
  int file_ = -1;               // the recording, read as it grows
  std::string unread_;          // received, not yet followed
  Clock::time_point received_;  // when `unread_` was read
  std::uint64_t scanned_ = 0;   // frames followed so far
};

// With this in the environment no audio output device can be opened: the pulse plugin of
// ALSA's default device finds no server.
inline constexpr char NO_AUDIO_DEVICE_ENV[] = "PULSE_SERVER=unix:/nonexistent/halcyra-no-audio";

// Puts NO_AUDIO_DEVICE_ENV into this process's environment while it lives.
class NoAudioDevice {
 public:
  NoAudioDevice();
  ~NoAudioDevice();
  NoAudioDevice(const NoAudioDevice&) = delete;
  NoAudioDevice& operator=(const NoAudioDevice&) = delete;

 private:
  std::optional<std::string> previous_;
};

// A sound server that takes every connection and never answers: with `env()` in a
// process's environment, opening an audio output hangs until the server goes, then fails.
class SilentAudioServer {
 public:
  SilentAudioServer();  // throws std::runtime_error
  ~SilentAudioServer();
  SilentAudioServer(const SilentAudioServer&) = delete;
  SilentAudioServer& operator=(const SilentAudioServer&) = delete;

  // "unix:<socket>", for PULSE_SERVER.
  std::string address() const { return "unix:" + (dir_.path() / "native").string(); }
  // "PULSE_SERVER=unix:<socket>", for a child process's environment.
  std::string env() const { return "PULSE_SERVER=" + address(); }

 private:
  TempDir dir_;
  int fd_ = -1;
};

// A sound server of the test's own that it can stop and let go on, as `kill -STOP` and
// `kill -CONT` do: a real PulseAudio with one null sink, on a socket in a private folder.
// A process plays into it when `env()` is in its environment.
class PausableAudioServer {
 public:
  static constexpr char SINK[] = "halcyra_pausable";

  PausableAudioServer();   // returns once it answers; throws std::runtime_error
  ~PausableAudioServer();  // lets it go on, then ends it
  PausableAudioServer(const PausableAudioServer&) = delete;
  PausableAudioServer& operator=(const PausableAudioServer&) = delete;

  // "unix:<socket>", for PULSE_SERVER.
  std::string address() const { return "unix:" + (dir_.path() / "native").string(); }
  // PULSE_SERVER and PULSE_SINK for a child process's environment.
  std::vector<std::string> env() const {
    return {"PULSE_SERVER=" + address(), std::string("PULSE_SINK=") + SINK};
  }
  // Whether a client has a playback stream open on it now.
  bool playing() const;

  void pause();
  void resume();

 private:
  TempDir dir_;
  pid_t pid_ = -1;
};

// Root mean square of the samples; 0 for none.
double rms(std::span<const float> samples);
// Index of the first sample louder than `threshold` and one past the last; none if none is.
std::optional<std::pair<std::size_t, std::size_t>> loud_range(std::span<const float> samples,
                                                              float threshold);
// Seconds of the samples that are audible: the 10 ms windows with a sample louder than
// `threshold`. Unlike `loud_range`, a gap (an underrun on a loaded machine) does not count.
double audible_seconds(std::span<const float> samples, std::uint32_t rate, float threshold);
// Frequency in Hz of a steady tone, from its upward zero crossings.
double tone_frequency(std::span<const float> samples, std::uint32_t rate);

}  // namespace halcyra::test_support
