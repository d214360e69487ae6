#pragma once
// The command-line play mode: "--play <url> [seconds]" plays one stream at zero volume and
// prints what happens.

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace halcyra::play_mode {

inline constexpr std::uint64_t DEFAULT_RUN_SECONDS = 10;

// An unsigned decimal with an optional "+"; anything else (also none) gives 10.
std::uint64_t parse_run_time(std::optional<std::string_view> argument);

// "1.52s", "850ms", "12.5ms", "3µs", "12ns": the largest unit the value reaches, exact to
// the nanosecond without trailing zeros.
std::string format_elapsed(std::chrono::nanoseconds elapsed);

// `text` with every control character (C0 but tab, DEL, C1) and every invalid UTF-8
// sequence replaced by U+FFFD, so that a title cannot forge lines or steer the terminal.
std::string printable(std::string_view text);

struct CommandLine {
  enum class Mode {
    Window,  // no "--play"
    Play,    // "--play <url> [seconds]"
    Usage,   // "--play" without a URL
  };
  Mode mode = Mode::Window;
  std::string url;
  std::uint64_t seconds = DEFAULT_RUN_SECONDS;
};

// Reads the two arguments after the first "--play" (the program path counts as an
// argument); everything else is ignored.
CommandLine parse_command_line(std::span<const std::string> args);

// Plays `url` for `seconds` and returns the process's exit status: 0 after a run, also one
// that ends in a stream failure; non-zero when the engine cannot start.
int run(const std::string& url, std::uint64_t seconds);

}  // namespace halcyra::play_mode
