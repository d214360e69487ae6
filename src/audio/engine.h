#pragma once
// The playback engine: one session at a time, each with the default audio output, opened on
// the engine's opener thread, a player with the session's sample source, and a detached
// "halcyra-stream" thread, started once the output is open, that fetches and decodes the
// stream and reports titles, a failure or the end as events.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "audio/decode/pcm_sink.h"
#include "audio/event.h"
#include "audio/output/output.h"
#include "audio/source/stream_source.h"
#include "error/error.h"

namespace halcyra::audio {

// A started session: its id and the status its sample source keeps.
struct Started {
  std::uint64_t id;
  std::shared_ptr<source::Status> status;
};

// A session's device and player, set on the opener thread once the device is open.
class SessionOutput;

// One running session; dropping it releases the output (stop it first).
struct Session {
  std::shared_ptr<SessionOutput> output;
  decode::StopFlag stop;
  std::shared_ptr<source::Status> status;
  std::uint64_t id;
};

// Used from one thread only, which never waits for the audio device. Dropping the engine
// stops its session, waits for a device open under way, and waits a little (well under a
// second, whatever the network does) until every stream thread it started has ended; a
// thread still running then owns shares of everything it uses and ends on its own.
class Engine {
 public:
  explicit Engine(EventSender events) : events_(std::move(events)) {}
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Stops the current session and starts one for `url` without waiting for the output: a
  // default output that cannot be opened ends the session with a NoOutput event ("No audio
  // output: ..."), before any request; stream failures come later as events too.
  Started play(const std::string& url);
  // Ends the current session, if any: its thread sends no error or end event afterwards.
  void stop();
  // Applies at once to the running session and to later ones unless "HALCYRA_VOLUME" is set.
  void set_volume(float volume);

 private:
  // Closing a device waits for the sound server; the caller need not. Outlives the session.
  output::DeviceCloser closer_;
  // Dropped first when the engine goes (see ~Engine).
  std::unique_ptr<output::DeviceOpener> opener_ = std::make_unique<output::DeviceOpener>();
  std::optional<Session> session_;
  EventSender events_;
  struct StreamThreads {
    sync::Sender<std::monostate> alive;    // every stream thread holds a copy to its end
    sync::Receiver<std::monostate> ended;  // closes once the last copy has gone
  };
  static StreamThreads stream_threads();
  StreamThreads streams_ = stream_threads();
  std::uint64_t next_id_ = 0;
  float volume_ = 1.0f;
};

// The start volume of a session: "HALCYRA_VOLUME" when it parses as a decimal number,
// else the engine's volume.
float start_volume(std::optional<std::string_view> environment, float engine_volume);

// The stream thread's body: plays `url`, then reports the end (only once the source has
// played everything) or the failure, unless the session was stopped.
void run_stream(std::uint64_t id, const std::string& url, decode::PcmSink sink, EventSender events,
                std::shared_ptr<const source::Status> status);

}  // namespace halcyra::audio
