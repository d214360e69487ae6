#pragma once
// The process's levelled logger. Records go to standard error and to the log file
// "halcyra.log" in $XDG_STATE_HOME/Halcyra (default ~/.local/state), the previous run's
// file kept beside it as "halcyra.old.log".
//
//   static const auto log = halcyra::logging::get("halcyra::audio");
//   log->info("playing {}", url);

#include <spdlog/logger.h>

#include <memory>
#include <string_view>

namespace halcyra::logging {

// Reads the filter from HALCYRA_LOG and the colour choice from HALCYRA_LOG_STYLE, opens
// the log file and installs the logger. Once, first thing in main.
void init();

// The logger of a module-path target such as "halcyra::audio", made on first use. Before
// `init` its records go to standard error under the default filter. Thread-safe.
std::shared_ptr<spdlog::logger> get(std::string_view target);

}  // namespace halcyra::logging
