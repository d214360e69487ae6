#pragma once
// The texts of the play mode's output lines.

#include <chrono>
#include <string>
#include <string_view>

namespace halcyra::play_mode {

// "1.52s", "850ms", "12.5ms", "3µs", "12ns": the largest unit the value reaches, exact to
// the nanosecond without trailing zeros.
std::string format_elapsed(std::chrono::nanoseconds elapsed);

// `text` with every control character (C0 but tab, DEL, C1) and every invalid UTF-8
// sequence replaced by U+FFFD, so that a title cannot forge lines or steer the terminal.
std::string printable(std::string_view text);

}  // namespace halcyra::play_mode
