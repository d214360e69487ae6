#include "main/play_mode.h"

#include <fmt/format.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <thread>

#include "audio/engine.h"

namespace halcyra::play_mode {

using namespace std::chrono_literals;

namespace {

constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";

// `whole` followed by the digits of `fraction` (of `digits` places) without trailing zeros.
std::string decimal(std::uint64_t whole, std::uint64_t fraction, int digits) {
  std::string out = std::to_string(whole);
  if (fraction == 0) return out;
  std::string places = fmt::format("{:0{}}", fraction, digits);
  while (places.back() == '0') places.pop_back();
  return out + "." + places;
}

void print_line(std::string_view line) {
  fmt::print("{}\n", line);
  std::fflush(stdout);
}

bool is_control(UChar32 c) {
  return (c < 0x20 && c != '\t') || (c >= 0x7F && c <= 0x9F);
}

}  // namespace

std::uint64_t parse_run_time(std::optional<std::string_view> argument) {
  if (!argument) return DEFAULT_RUN_SECONDS;
  std::string_view text = *argument;
  if (text.starts_with('+')) text.remove_prefix(1);
  std::uint64_t seconds = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  if (text.empty() || ec != std::errc{} || end != text.data() + text.size())
    return DEFAULT_RUN_SECONDS;
  return seconds;
}

std::string format_elapsed(std::chrono::nanoseconds elapsed) {
  const auto ns = static_cast<std::uint64_t>(std::max<std::int64_t>(elapsed.count(), 0));
  if (ns >= 1'000'000'000) return decimal(ns / 1'000'000'000, ns % 1'000'000'000, 9) + "s";
  if (ns >= 1'000'000) return decimal(ns / 1'000'000, ns % 1'000'000, 6) + "ms";
  if (ns >= 1'000) return decimal(ns / 1'000, ns % 1'000, 3) + "µs";
  return std::to_string(ns) + "ns";
}

std::string printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  for (std::int32_t i = 0; i < length;) {
    const std::int32_t start = i;
    UChar32 c;
    U8_NEXT(s, i, length, c);
    if (c < 0 || is_control(c))
      out += REPLACEMENT;
    else
      out.append(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
  }
  return out;
}

CommandLine parse_command_line(std::span<const std::string> args) {
  const auto play = std::ranges::find(args, "--play");
  if (play == args.end()) return {};
  const auto rest = args.subspan(static_cast<std::size_t>(play - args.begin()) + 1);
  if (rest.empty()) return {CommandLine::Mode::Usage, {}, DEFAULT_RUN_SECONDS};
  const auto seconds = rest.size() > 1 ? std::optional<std::string_view>(rest[1]) : std::nullopt;
  return {CommandLine::Mode::Play, rest[0], parse_run_time(seconds)};
}

int run(const std::string& url, std::uint64_t seconds) {
  auto [events_tx, events] = sync::unbounded<audio::SessionEvent>();
  audio::Engine engine(std::move(events_tx));
  auto started = engine.play(url);
  if (!started) {
    fmt::print(stderr, "play: {}\n", started.error().full());
    return 1;
  }
  engine.set_volume(0.0f);
  const std::shared_ptr<audio::source::Status> status = std::move(started->status);

  const auto start = std::chrono::steady_clock::now();
  bool seen = false;
  for (;;) {
    const auto elapsed = std::chrono::steady_clock::now() - start;
    if (static_cast<std::uint64_t>(
            std::chrono::duration_cast<std::chrono::seconds>(elapsed).count()) >= seconds) {
      print_line(fmt::format("playing: {}", seen));
      break;
    }
    auto [received, item] = events.recv_for(100ms);
    if (received == sync::RecvStatus::Item) {
      const audio::Event& event = item->second;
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
