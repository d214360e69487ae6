#pragma once
// What a session's stream thread reports to the engine's owner.

#include <cstdint>
#include <string>
#include <utility>

#include "sync/unbounded.h"

namespace halcyra::audio {

struct Event {
  enum class Kind {
    Title,     // a new stream title in `text`
    Error,     // the stream failed; `text` is a sentence for the user
    Ended,     // the stream ended without failure and its audio has been played
    NoOutput,  // the audio output could not be opened, so the session never started
  };
  Kind kind;
  std::string text;

  static Event title(std::string text) { return {Kind::Title, std::move(text)}; }
  static Event error(std::string sentence) { return {Kind::Error, std::move(sentence)}; }
  static Event ended() { return {Kind::Ended, {}}; }
  static Event no_output(std::string reason) { return {Kind::NoOutput, std::move(reason)}; }
  bool operator==(const Event&) const = default;
};

// Every event travels with the id of the session that sent it.
using SessionEvent = std::pair<std::uint64_t, Event>;
using EventSender = sync::Sender<SessionEvent>;
using EventReceiver = sync::Receiver<SessionEvent>;

}  // namespace halcyra::audio
