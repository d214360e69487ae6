#include "audio/engine.h"

#include <pthread.h>

#include <charconv>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>

#include "audio/output/output.h"
#include "audio/sentence.h"
#include "audio/stream.h"
#include "logging/logging.h"

namespace halcyra::audio {

using namespace std::chrono_literals;

namespace {

// How long dropping the engine waits for its stream threads: a stopped thread ends within
// about a STOP_CHECK_STEP; one that does not by then is left to the process's end.
constexpr auto STREAM_THREAD_WAIT = 600ms;

// Waits until the sample source has played every chunk; false when the session stops first.
bool wait_until_played(const source::Status& status, const decode::StopFlag& stop) {
  for (;;) {
    if (stop->load()) return false;
    if (status.ended.load()) return true;
    std::this_thread::sleep_for(decode::STOP_CHECK_STEP);
  }
}

std::optional<std::string_view> volume_variable() {
  const char* value = std::getenv("HALCYRA_VOLUME");
  if (value == nullptr) return std::nullopt;
  return value;
}

}  // namespace

float start_volume(std::optional<std::string_view> environment, float engine_volume) {
  if (!environment) return engine_volume;
  std::string_view text = *environment;
  if (text.starts_with('+')) {
    text.remove_prefix(1);
    if (text.starts_with('-')) return engine_volume;
  }
  float volume = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), volume);
  if (text.empty() || ec != std::errc{} || end != text.data() + text.size()) return engine_volume;
  return volume;
}

void run_stream(std::uint64_t id, const std::string& url, decode::PcmSink sink, EventSender events,
                std::shared_ptr<const source::Status> status) {
  const decode::StopFlag stop = sink.stop_flag();
  const TitleCallback on_title = [&events, id](std::string title) {
    events.send({id, Event::title(std::move(title))});
  };
  auto result = play_stream(url, sink, on_title);
  { auto closed = std::move(sink); }  // lets the sample source play out and end

  if (result) {
    if (wait_until_played(*status, stop)) events.send({id, Event::ended()});
    return;
  }
  const Error& error = result.error();
  if (error.kind() == Error::Kind::Stopped) return;
  logging::logger<"halcyra::audio">().warn("stream {} failed: {}", url, error.full());
  const std::string sentence = user_sentence(error);
  if (!stop->load()) events.send({id, Event::error(sentence)});
}

// Shared by the engine's thread, which may stop the session or change its volume at any
// time, and the opener thread, which attaches the device once it is open.
class SessionOutput {
 public:
  explicit SessionOutput(float volume) : volume_(volume) {}

  // Takes the opened device with its player and starts `source` on it; false, leaving the
  // device with the caller, when the session was stopped meanwhile.
  bool attach(std::unique_ptr<output::Device>& device, std::shared_ptr<output::Player> player,
              std::unique_ptr<output::SampleSource> source) {
    std::lock_guard lock(mutex_);
    if (stopped_) return false;
    player->set_volume(volume_);
    player->append(std::move(source));
    device_ = std::move(device);
    player_ = std::move(player);
    return true;
  }

  void set_volume(float volume) {
    std::lock_guard lock(mutex_);
    volume_ = volume;
    if (player_) player_->set_volume(volume);
  }

  // Silences the player for good; the device to close, null while none was attached.
  std::unique_ptr<output::Device> stop() {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    if (player_) player_->stop();
    return std::move(device_);
  }

 private:
  std::mutex mutex_;
  std::unique_ptr<output::Device> device_;
  std::shared_ptr<output::Player> player_;
  float volume_;
  bool stopped_ = false;
};

Engine::StreamThreads Engine::stream_threads() {
  auto [alive, ended] = sync::unbounded<std::monostate>();
  return {std::move(alive), std::move(ended)};
}

Engine::~Engine() {
  stop();
  opener_.reset();  // the stopped session's open, if under way, starts no stream thread
  { auto dropped = std::move(streams_.alive); }
  const auto deadline = std::chrono::steady_clock::now() + STREAM_THREAD_WAIT;
  while (!streams_.ended.finished() && std::chrono::steady_clock::now() < deadline)
    streams_.ended.recv_until(deadline);
}

Started Engine::play(const std::string& url) {
  stop();
  const std::uint64_t id = ++next_id_;
  auto stop_flag = std::make_shared<std::atomic<bool>>(false);
  auto status = std::make_shared<source::Status>();
  auto output = std::make_shared<SessionOutput>(start_volume(volume_variable(), volume_));

  auto wanted = [stop_flag] { return !stop_flag->load(); };
  // Owns all it uses: it may outlive the engine (output::DeviceOpener). A device it does not
  // keep closes on the opener's thread.
  auto opened = [id, url, stop_flag, status, output, events = events_,
                 alive = streams_.alive](Result<std::unique_ptr<output::Device>> device) mutable {
    if (!device) {
      const std::string message = "No audio output: " + device.error().full();
      logging::logger<"halcyra::audio">().warn("{}", message);
      if (!stop_flag->load()) events.send({id, Event::no_output(message)});
      return;
    }
    // The device starts once the source has prebuffered: each chunk may be the one.
    auto [chunks_tx, chunks_rx] =
        sync::bounded<decode::Chunk>(decode::CHUNK_CHANNEL_CAPACITY, (*device)->readiness());
    std::shared_ptr<output::Player> player = (*device)->new_player();
    auto source = std::make_unique<source::StreamSource>(std::move(chunks_rx), status);
    if (!output->attach(*device, std::move(player), std::move(source))) return;
    try {
      std::thread thread([id, url, sink = decode::PcmSink(std::move(chunks_tx), stop_flag),
                          events = events, status, alive = std::move(alive)]() mutable {
        pthread_setname_np(pthread_self(), "halcyra-stream");
        const auto ending = std::move(alive);  // dropped last, once nothing else is in use
        run_stream(id, url, std::move(sink), std::move(events), std::move(status));
      });
      thread.detach();
    } catch (const std::system_error& e) {
      output->stop();
      const Error error = Error::other(e.what()).context("starting stream thread");
      logging::logger<"halcyra::audio">().warn("stream {} failed: {}", url, error.full());
      events.send({id, Event::error(user_sentence(error))});
    }
  };
  opener_->open(std::move(wanted), std::move(opened));
  session_ = Session{std::move(output), std::move(stop_flag), status, id};
  return Started{id, std::move(status)};
}

void Engine::stop() {
  if (!session_) return;
  Session session = std::move(*session_);
  session_.reset();
  logging::logger<"halcyra::audio">().debug("stopping session {}", session.id);
  session.stop->store(true);
  session.status->active.stop();
  closer_.close(session.output->stop());
}

void Engine::set_volume(float volume) {
  volume_ = volume;
  if (session_) session_->output->set_volume(volume);
}

}  // namespace halcyra::audio
