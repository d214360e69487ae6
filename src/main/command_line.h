#pragma once
// The program's command line: "--play <url> [seconds]" chooses the play mode.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace halcyra::play_mode {

inline constexpr std::uint64_t DEFAULT_RUN_SECONDS = 10;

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

// An unsigned decimal with an optional "+"; anything else (also none) gives 10.
std::uint64_t parse_run_time(std::optional<std::string_view> argument);

}  // namespace halcyra::play_mode
