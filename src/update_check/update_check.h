#pragma once
// The periodic check for a newer release: 5 seconds after start and then every 24 hours,
// while the setting `check_for_updates` is on.

#include <chrono>
#include <optional>
#include <string>

#include "gui/runtime/context.h"
#include "update_check/fetch.h"

namespace halcyra::update_check {

inline constexpr std::chrono::seconds FIRST_CHECK_DELAY{5};
inline constexpr std::chrono::hours CHECK_INTERVAL{24};

// An application global: the last version the server named that is newer than this
// program, as named (for example "0.7.0-rc.1"). Never cleared once set.
struct UpdateCheck {
  std::optional<std::string> newer_version;
};

// Installs UpdateCheck with none and starts the check task for the life of the process.
// Each pass reads the settings global (none counts as switched off), asks `server` on the
// background executor, and stores a newer version and refreshes every window.
void start(gui::AppContext& cx, std::string server = std::string(RELEASE_SERVER));

}  // namespace halcyra::update_check
