#include <portaudio.h>
#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "audio/output/mixer.h"
#include "audio/output/output.h"
#include "audio/output/quiet.h"

namespace halcyra::audio::output {

namespace {

constexpr std::uint16_t MAX_DEVICE_CHANNELS = 2;
// How often a playing device frees what its sources are done with.
constexpr auto HOUSEKEEPING_PERIOD = std::chrono::milliseconds(100);
// A device that has not started asks its sources whether they are ready when they signal
// it (`Device::readiness`); this often too, in case a start failed or a source is quiet.
constexpr auto START_RECHECK_PERIOD = std::chrono::seconds(1);
// A radio needs no low latency, but what plays now should be heard within a fifth of a
// second; this survives a busy machine without gaps.
constexpr double MIN_LATENCY_SECONDS = 0.15;

// PortAudio stays initialised for the life of the process, so that a new session skips the
// slow device scan. PortAudio's calls are not thread-safe: all of them, except the
// callback, run under this mutex.
std::mutex pa_mutex;
bool pa_initialized = false;
int pa_open_devices = 0;

// Devices handed to a `DeviceCloser` and not closed yet. Never destroyed: a close left to
// end on its own thread may still be under way when the process ends.
struct Closing {
  std::mutex mutex;
  std::condition_variable done;
  int devices = 0;
};
Closing& closing() {
  static Closing* const state = new Closing;
  return *state;
}

std::string describe(PaError error) {
  std::string text = Pa_GetErrorText(error);
  if (error == paUnanticipatedHostError) {
    const PaHostErrorInfo* host = Pa_GetLastHostErrorInfo();
    if (host && host->errorText && *host->errorText) text += std::string(": ") + host->errorText;
  }
  return text;
}

// Drops the device scan so that the next open scans again; only while no device is open.
// Caller holds pa_mutex.
bool forget_scan_if_unused() {
  if (pa_open_devices > 0 || !pa_initialized) return false;
  Pa_Terminate();
  pa_initialized = false;
  return true;
}

int render(const void*, void* output, unsigned long frames, const PaStreamCallbackTimeInfo* time,
           PaStreamCallbackFlags, void* mixer) {
  static_cast<detail::Mixer*>(mixer)->render(static_cast<float*>(output), frames, time->currentTime,
                                             time->outputBufferDacTime);
  return paContinue;
}

}  // namespace

struct Device::Stream {
  std::shared_ptr<detail::Mixer> mixer;
  PaStream* stream = nullptr;  // opened; null only while opening
  std::jthread housekeeping;   // starts the stream

  ~Stream() {
    if (!stream) return;
    housekeeping = {};  // joins
    {
      std::lock_guard lock(pa_mutex);
      detail::StderrMuted muted;
      Pa_AbortStream(stream);
      Pa_CloseStream(stream);
      --pa_open_devices;
    }
    mixer->collect();
  }

  void start_housekeeping() {
    housekeeping = std::jthread([mixer = mixer, stream = stream](std::stop_token stop) {
      pthread_setname_np(pthread_self(), "halcyra-audio");
      const std::shared_ptr<sync::Signal> ready = mixer->readiness();
      const std::stop_callback wake_on_stop(stop, [&ready] { ready->notify(); });
      std::mutex mutex;
      std::condition_variable_any wake;
      std::unique_lock lock(mutex);
      bool started = false;
      for (;;) {
        if (started)
          wake.wait_for(lock, stop, HOUSEKEEPING_PERIOD, [] { return false; });
        else
          ready->wait_until(std::chrono::steady_clock::now() + START_RECHECK_PERIOD);
        if (stop.stop_requested()) return;
        if (!started && mixer->ready_to_start()) started = start(stream);
        mixer->collect();
      }
    });
  }

  // A failed start is tried again at the next check.
  static bool start(PaStream* stream) {
    std::lock_guard lock(pa_mutex);
    detail::StderrMuted muted;
    return Pa_StartStream(stream) == paNoError;
  }
};

namespace {

struct Opened {
  PaStream* stream;
  std::shared_ptr<detail::Mixer> mixer;
};

// Opens the default output with a new mixer, not started; caller holds pa_mutex.
Result<Opened> open_default_stream() {
  if (!pa_initialized) {
    detail::StderrMuted muted;
    const PaError error = Pa_Initialize();
    if (error != paNoError) return fail(Error::other(describe(error)));
    pa_initialized = true;
  }

  const PaDeviceIndex index = Pa_GetDefaultOutputDevice();
  const PaDeviceInfo* info = index == paNoDevice ? nullptr : Pa_GetDeviceInfo(index);
  if (!info) return fail(Error::other("no default output device"));
  const int channels = std::min<int>(info->maxOutputChannels, MAX_DEVICE_CHANNELS);
  if (channels < 1) return fail(Error::other("the default device has no outputs"));
  const auto rate = static_cast<std::uint32_t>(std::lround(info->defaultSampleRate));
  auto mixer = std::make_shared<detail::Mixer>(rate > 0 ? rate : 48'000,
                                               static_cast<std::uint16_t>(channels));

  const PaStreamParameters parameters{index, channels, paFloat32,
                                      std::max(info->defaultHighOutputLatency, MIN_LATENCY_SECONDS),
                                      nullptr};
  PaStream* stream = nullptr;
  detail::StderrMuted muted;
  // The callback, not silence, fills the buffer before the device plays: the first samples
  // that a ready source gives are the first heard.
  const PaError error =
      Pa_OpenStream(&stream, nullptr, &parameters, mixer->rate(), paFramesPerBufferUnspecified,
                    paPrimeOutputBuffersUsingStreamCallback, render, mixer.get());
  if (error != paNoError) return fail(Error::other(describe(error)));
  return Opened{stream, std::move(mixer)};
}

// Opens the default output, scanning the devices again when an earlier scan fails.
Result<Opened> open_and_count() {
  std::lock_guard lock(pa_mutex);
  detail::silence_library_messages();
  const bool scanned_before = pa_initialized;
  auto opened = open_default_stream();
  // The devices may have changed since an earlier scan (a sound server went or came).
  if (!opened && scanned_before && forget_scan_if_unused()) opened = open_default_stream();
  if (opened) ++pa_open_devices;
  return opened;
}

// Waits until no device is being closed; false when none was.
bool wait_until_closed() {
  Closing& c = closing();
  std::unique_lock lock(c.mutex);
  if (c.devices == 0) return false;
  c.done.wait(lock, [&] { return c.devices == 0; });
  return true;
}

}  // namespace

Result<std::unique_ptr<Device>> Device::open_default() {
  auto opened = open_and_count();
  // A device still being closed may hold the output, or keep an outdated scan in use.
  if (!opened && wait_until_closed()) opened = open_and_count();
  if (!opened) return fail(std::move(opened.error()));

  auto stream = std::make_unique<Stream>();
  stream->stream = opened->stream;
  stream->mixer = std::move(opened->mixer);
  stream->start_housekeeping();
  return std::unique_ptr<Device>(new Device(std::move(stream)));
}

Device::Device(std::unique_ptr<Stream> stream) : stream_(std::move(stream)) {}

Device::~Device() = default;

std::shared_ptr<sync::Signal> Device::readiness() const {
  return stream_->mixer->readiness();
}

std::shared_ptr<Player> Device::new_player() {
  detail::PlayerState* state = stream_->mixer->add_player();
  return std::shared_ptr<Player>(new Player(stream_->mixer, state));
}

std::uint32_t Device::sample_rate() const {
  return stream_->mixer->rate();
}
std::uint16_t Device::channels() const {
  return stream_->mixer->channels();
}

namespace {

// What the closer's and the opener's worker threads share with their owner.
struct WorkerState {
  std::mutex mutex;
  std::condition_variable wake;   // work came, or the owner is ending
  std::condition_variable ended;  // the worker is done
  bool ending = false;
  bool done = false;

  // The worker's last step; caller holds `mutex`.
  void finish() {
    done = true;
    ended.notify_all();
  }
};

// Tells the worker to end and waits for it up to SOUND_SERVER_WAIT; one still busy then (a
// sound server that does not answer) is left to end on its own, with the state it shares.
void end_worker(std::thread& worker, WorkerState& state) {
  std::unique_lock lock(state.mutex);
  state.ending = true;
  state.wake.notify_one();
  const bool done = state.ended.wait_for(lock, SOUND_SERVER_WAIT, [&] { return state.done; });
  lock.unlock();
  if (done)
    worker.join();
  else
    worker.detach();
}

}  // namespace

struct DeviceCloser::State : WorkerState {
  std::vector<std::unique_ptr<Device>> pending;
};

DeviceCloser::DeviceCloser() : state_(std::make_shared<State>()) {
  worker_ = std::thread([state = state_] {
    pthread_setname_np(pthread_self(), "halcyra-close");
    std::unique_lock lock(state->mutex);
    for (;;) {
      state->wake.wait(lock, [&] { return state->ending || !state->pending.empty(); });
      if (state->pending.empty()) break;
      std::vector<std::unique_ptr<Device>> devices = std::move(state->pending);
      state->pending.clear();
      lock.unlock();
      const auto count = static_cast<int>(devices.size());
      devices.clear();
      {
        std::lock_guard counted(closing().mutex);
        closing().devices -= count;
      }
      closing().done.notify_all();
      lock.lock();
    }
    state->finish();
  });
}

DeviceCloser::~DeviceCloser() {
  end_worker(worker_, *state_);
}

void DeviceCloser::close(std::unique_ptr<Device> device) {
  if (!device) return;
  {
    std::lock_guard counted(closing().mutex);
    ++closing().devices;
  }
  {
    std::lock_guard lock(state_->mutex);
    state_->pending.push_back(std::move(device));
  }
  state_->wake.notify_one();
}

struct DeviceOpener::State : WorkerState {
  struct Request {
    std::function<bool()> wanted;
    Opened opened;
  };
  std::deque<Request> pending;
};

DeviceOpener::DeviceOpener() : state_(std::make_shared<State>()) {
  worker_ = std::thread([state = state_] {
    pthread_setname_np(pthread_self(), "halcyra-open");
    std::unique_lock lock(state->mutex);
    for (;;) {
      state->wake.wait(lock, [&] { return state->ending || !state->pending.empty(); });
      if (state->ending) break;
      State::Request request = std::move(state->pending.front());
      state->pending.pop_front();
      lock.unlock();
      if (request.wanted()) request.opened(Device::open_default());
      request = {};  // what the request holds goes before the owner hears of the end
      lock.lock();
    }
    state->finish();
  });
}

DeviceOpener::~DeviceOpener() {
  std::deque<State::Request> dropped;
  {
    std::lock_guard lock(state_->mutex);
    dropped.swap(state_->pending);
  }
  end_worker(worker_, *state_);
}

void DeviceOpener::open(std::function<bool()> wanted, Opened opened) {
  {
    std::lock_guard lock(state_->mutex);
    state_->pending.push_back({std::move(wanted), std::move(opened)});
  }
  state_->wake.notify_one();
}

Player::Player(std::shared_ptr<detail::Mixer> mixer, detail::PlayerState* state)
    : mixer_(std::move(mixer)), state_(state) {}

Player::~Player() {
  stop();
}

void Player::append(std::unique_ptr<SampleSource> source) {
  mixer_->append(*state_, std::move(source));
}

void Player::set_volume(float linear) {
  state_->volume.store(linear, std::memory_order_relaxed);
}

void Player::stop() {
  state_->stop_requested.store(true, std::memory_order_release);
}

}  // namespace halcyra::audio::output
