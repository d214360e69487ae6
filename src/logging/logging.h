#pragma once
// The process's levelled logger. Records go to standard error and, once the process knows
// it will run as the window application or the play mode, also to the log file
// "halcyra.log" in $XDG_STATE_HOME/Halcyra (default ~/.local/state), the previous run's file
// kept beside it as "halcyra.old.log".
//
//   logging::logger<"halcyra::audio">().info("playing {}", url);

#include <spdlog/logger.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string_view>

namespace halcyra::logging {

// Reads the filter from HALCYRA_LOG and the colour choice from HALCYRA_LOG_STYLE and
// installs the logger, writing to standard error. Once, first thing in main.
void init();

// Writes the records from now on to the log file too (log_file.h: started afresh unless
// another process writes it); a log that cannot be opened is reported on standard error.
// Once, after `init`.
void open_file();

// The logger of a module-path target such as "halcyra::audio", made on first use. Before
// `init` its records go to standard error under the default filter. Thread-safe. Modules
// reach theirs through `logger`; tests look one up here to watch its records.
std::shared_ptr<spdlog::logger> get(std::string_view target);

// A target name known at compile time: the argument of `logger`.
template <std::size_t N>
struct TargetName {
  consteval TargetName(const char (&text)[N]) { std::copy_n(text, N, chars); }
  std::string_view view() const { return {chars, N - 1}; }
  char chars[N]{};
};

// How a module reaches its logger: looked up once per target and kept. Thread-safe, and
// usable to the process's very end: threads left running then may still log.
template <TargetName Target>
spdlog::logger& logger() {
  static const auto* kept = new std::shared_ptr<spdlog::logger>(get(Target.view()));
  return **kept;
}

}  // namespace halcyra::logging
