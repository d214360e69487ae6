#pragma once
// The audio output layer: the default output device, a mixer that runs on the device's
// real-time callback, and players that play pull-based sample sources one after another
// with a linear gain. The callback never blocks, locks, allocates or frees: sources and
// the buffers they are done with go back to a housekeeping thread that the device owns.
// A device starts only once a source has sound to play, so its buffer starts with sound
// rather than with silence.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

#include "error/error.h"
#include "sync/signal.h"

namespace halcyra::audio::output {

// A pull-based source of interleaved float samples, cut into spans: within a span the
// sample rate and the channel count stay the same; they may change from one span to the
// next. The mixer converts every span to the device's rate and channel count.
class SampleSource {
 public:
  virtual ~SampleSource() = default;

  // Writes the next sample and returns true, or returns false once the source is
  // exhausted, which is for good. Real-time thread only: must not block, lock, allocate
  // or free.
  virtual bool next(float& sample) = 0;
  // Samples left in the current span, the next one included; 0 once exhausted.
  virtual std::size_t span_samples_left() const = 0;
  // Sample rate (Hz, above 0) and channel count (above 0) of the current span.
  virtual std::uint32_t sample_rate() const = 0;
  virtual std::uint16_t channels() const = 0;

  // Whether the source would begin with sound now rather than with silence while it
  // waits for data. Asked on one non-real-time thread when the device's `readiness` is
  // notified, only until the device starts (so never while `next` runs); the source may
  // take its first span anew here.
  virtual bool ready_to_start() { return true; }
  // Frees what `next` has handed back (played buffers). Called now and then on one
  // non-real-time thread, possibly while `next` runs on the real-time thread.
  virtual void reclaim() {}
  // Called once, off the real-time thread, when the device has played the last sample of
  // the exhausted source; not for a source that was stopped or whose device closed first.
  virtual void played_out() {}
};

namespace detail {
class Mixer;
struct PlayerState;
}  // namespace detail

// One player on a device's mixer. Its methods are called from one thread at a time (the
// owner's), never from the real-time thread; they never wait for the callback.
class Player {
 public:
  ~Player();  // stops the player
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  // Queues `source` behind those already queued; a source plays once the one before it
  // is exhausted. After `stop` the source is released unplayed.
  void append(std::unique_ptr<SampleSource> source);
  // Linear gain for every sample of this player (1 = unity); no range check. Applies
  // from the next callback on.
  void set_volume(float linear);
  // Silences the player for good: the playing and the queued sources stop at the next
  // callback and are released off the real-time thread.
  void stop();

 private:
  friend class Device;
  Player(std::shared_ptr<detail::Mixer> mixer, detail::PlayerState* state);
  std::shared_ptr<detail::Mixer> mixer_;
  detail::PlayerState* state_;  // owned by the mixer, which outlives this handle
};

// The opened default output device with its mixer. It starts playing once the first
// source of a player that is not stopped is ready to start, and plays until it is
// destroyed. Closing it writes nothing to standard error.
class Device {
 public:
  // Opens the system's default output device. The error's message describes the failure
  // (for example "no default output device", or PortAudio's text for a failed open). A
  // failed open waits for the devices being closed by a `DeviceCloser` and tries again.
  static Result<std::unique_ptr<Device>> open_default();
  ~Device();
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  // A new, empty player at unity gain on this device's mixer.
  std::shared_ptr<Player> new_player();
  // Until the device starts it sleeps, asking its sources whether they are ready only when
  // this is notified: a source's feeder notifies it whenever the source may have become
  // ready (its data arrived, its feeder left). Appending a source notifies it too.
  std::shared_ptr<sync::Signal> readiness() const;

  // The format the mixer writes to the device.
  std::uint32_t sample_rate() const;
  std::uint16_t channels() const;

 private:
  struct Stream;
  explicit Device(std::unique_ptr<Stream> stream);
  std::unique_ptr<Stream> stream_;
};

// How long dropping a `DeviceCloser` or a `DeviceOpener` waits for the sound server.
inline constexpr std::chrono::milliseconds SOUND_SERVER_WAIT{500};

// Closes devices on a thread of its own, one after another, so that their owner does not
// wait for the sound server; the device falls silent as soon as the thread gets to it.
class DeviceCloser {
 public:
  DeviceCloser();
  // Waits until every device handed to it is closed, up to SOUND_SERVER_WAIT: closes that
  // take longer (a sound server that does not answer) are left to end on their own thread.
  ~DeviceCloser();
  DeviceCloser(const DeviceCloser&) = delete;
  DeviceCloser& operator=(const DeviceCloser&) = delete;

  void close(std::unique_ptr<Device> device);

 private:
  struct State;
  std::shared_ptr<State> state_;
  std::thread worker_;
};

// Opens the default device on a thread of its own, one request after another, so that the
// owner waits neither for the first open's device scan nor for the sound server.
class DeviceOpener {
 public:
  // Runs on the opener's thread with the device or the reason it could not be opened.
  using Opened = std::move_only_function<void(Result<std::unique_ptr<Device>>)>;

  DeviceOpener();
  // Drops the requests not begun and waits for the open under way, up to SOUND_SERVER_WAIT:
  // one that takes longer (a sound server that does not answer) is left to end on its own
  // thread, with its request, which must then own everything it uses.
  ~DeviceOpener();
  DeviceOpener(const DeviceOpener&) = delete;
  DeviceOpener& operator=(const DeviceOpener&) = delete;

  // Queues an open. `wanted` is asked on the opener's thread just before it opens: a
  // request no longer wanted is dropped unopened and `opened` is not called.
  void open(std::function<bool()> wanted, Opened opened);

 private:
  struct State;
  std::shared_ptr<State> state_;
  std::thread worker_;
};

}  // namespace halcyra::audio::output
