#pragma once
// Where the log file lives and how each run starts a fresh one.

#include <expected>
#include <filesystem>
#include <optional>
#include <system_error>

#include "logging/tee.h"

namespace halcyra::logging {

// $XDG_STATE_HOME/Halcyra/halcyra.log, with ~/.local/state when that variable is unset or
// not absolute; none when there is no home folder either.
std::optional<std::filesystem::path> log_file_path();

// Creates the folder and opens the log for appending. The first process to open it takes an
// advisory lock on the folder, held by the returned Tee, and starts the log afresh: it moves
// an existing log aside as "halcyra.old.log" (replacing an older one; a failed move is
// ignored). A process that finds the lock taken leaves both files as they are and adds its
// records to the log of the process that holds it.
std::expected<Tee, std::error_code> open_log_file(const std::filesystem::path& path);

}  // namespace halcyra::logging
