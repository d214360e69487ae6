/*
 * Plays one stream for a fixed time without the window and prints a line to standard output for
 * each event the engine reports. The loop waits up to 100 ms for each event, so the deadline and
 * the audio check are revisited at least that often. Only NoOutput returns a non-zero status; an
 * error or the end of the stream still returns 0.
 */
#include "main/play_mode.h"

#include <fmt/format.h>

#include <chrono>
#include <cstdio>

#include "audio/engine.h"
#include "main/play_text.h"

namespace halcyra::play_mode {

using namespace std::chrono_literals;

namespace {

void print_line(std::string_view line) {
  fmt::print("{}\n", line);
  // Flushed at once so that a program reading the pipe sees each line as it happens.
  std::fflush(stdout);
}

}  // namespace

int run(const std::string& url, std::uint64_t seconds) {
  auto [events_tx, events] = sync::unbounded<audio::SessionEvent>();
  audio::Engine engine(std::move(events_tx));
  audio::Started started = engine.play(url);
  engine.set_volume(0.0f);
  const std::shared_ptr<audio::source::Status> status = std::move(started.status);

  const auto start = std::chrono::steady_clock::now();
  bool seen = false;
  for (;;) {
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // Whole seconds only. With seconds = 10 the run ends on the first pass at or after 10 s. With
    // 0 it ends on the first pass, printing "playing: false".
    if (static_cast<std::uint64_t>(
            std::chrono::duration_cast<std::chrono::seconds>(elapsed).count()) >= seconds) {
      print_line(fmt::format("playing: {}", seen));
      break;
    }
    auto [received, item] = events.recv_for(100ms);
    if (received == sync::RecvStatus::Item) {
      const audio::Event& event = item->second;
      // A start problem, like a wrong command line: before any output.
      if (event.kind == audio::Event::Kind::NoOutput) {
        fmt::print(stderr, "play: {}\n", event.text);
        return 1;
      }
      if (event.kind == audio::Event::Kind::Error) {
        print_line("failed: " + event.text);
        break;
      }
      if (event.kind == audio::Event::Kind::Ended) {
        print_line("ended");
        break;
      }
      print_line("title: " + printable(event.text));
    }
    if (!seen && status->active.load()) {
      seen = true;
      print_line("audio after " + format_elapsed(std::chrono::steady_clock::now() - start));
    }
  }
  return 0;
}

}  // namespace halcyra::play_mode
