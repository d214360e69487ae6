#include "audio/engine.h"

#include <pthread.h>

#include <charconv>
#include <chrono>
#include <cstdlib>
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
// about 100 ms; one that does not by then is left to the process's end.
constexpr auto STREAM_THREAD_WAIT = 600ms;

// Waits until the sample source has played every chunk; false when the session stops first.
bool wait_until_played(const source::Status& status, const decode::StopFlag& stop) {
  for (;;) {
    if (stop->load()) return false;
    if (status.ended.load()) return true;
    std::this_thread::sleep_for(100ms);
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

Engine::StreamThreads Engine::stream_threads() {
  auto [alive, ended] = sync::unbounded<std::monostate>();
  return {std::move(alive), std::move(ended)};
}

Engine::~Engine() {
  stop();
  { auto dropped = std::move(streams_.alive); }
  const auto deadline = std::chrono::steady_clock::now() + STREAM_THREAD_WAIT;
  while (!streams_.ended.finished() && std::chrono::steady_clock::now() < deadline)
    streams_.ended.recv_until(deadline);
}

Result<Started> Engine::play(const std::string& url) {
  stop();
  auto device = output::Device::open_default();
  if (!device) return fail(Error::other("No audio output: " + device.error().full()));
  const std::uint64_t id = ++next_id_;

  auto stop_flag = std::make_shared<std::atomic<bool>>(false);
  auto status = std::make_shared<source::Status>();
  // The device starts once the source has prebuffered: each chunk may be the one.
  auto [chunks_tx, chunks_rx] =
      sync::bounded<decode::Chunk>(decode::CHUNK_CHANNEL_CAPACITY, (*device)->readiness());
  std::shared_ptr<output::Player> player = (*device)->new_player();
  player->set_volume(start_volume(volume_variable(), volume_));
  player->append(std::make_unique<source::StreamSource>(std::move(chunks_rx), status));

  try {
    std::thread thread([id, url, sink = decode::PcmSink(std::move(chunks_tx), stop_flag),
                        events = events_, status, alive = streams_.alive]() mutable {
      pthread_setname_np(pthread_self(), "halcyra-stream");
      const auto ending = std::move(alive);  // dropped last, once nothing else is in use
      run_stream(id, url, std::move(sink), std::move(events), std::move(status));
    });
    thread.detach();
  } catch (const std::system_error& e) {
    player->stop();
    return fail(Error::other(e.what()).context("starting stream thread"));
  }
  session_ = Session{std::move(*device), std::move(player), std::move(stop_flag), status, id};
  return Started{id, std::move(status)};
}

void Engine::stop() {
  if (!session_) return;
  Session session = std::move(*session_);
  session_.reset();
  logging::logger<"halcyra::audio">().debug("stopping session {}", session.id);
  session.stop->store(true);
  session.player->stop();
  session.status->active.stop();
  closer_.close(std::move(session.device));
}

void Engine::set_volume(float volume) {
  volume_ = volume;
  if (session_) session_->player->set_volume(volume);
}

}  // namespace halcyra::audio
