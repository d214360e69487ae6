#pragma once
// The text of one log record.

#include <spdlog/common.h>

#include <chrono>
#include <string>
#include <string_view>

namespace halcyra::logging {

// "[2025-01-01T12:00:00Z INFO  halcyra::audio] message\n", further lines of the message
// indented by four spaces; with `colour` the level name in terminal colours.
std::string format_record(std::chrono::system_clock::time_point time,
                          spdlog::level::level_enum level, std::string_view target,
                          std::string_view message, bool colour);

}  // namespace halcyra::logging
