#pragma once
// What title probes and stream readers share: the probe bound, the title callback and the
// one form in which titles leave the engine.

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace halcyra::audio {

// A one-shot title probe of a station ends within this long, however slowly the server
// sends.
inline constexpr std::chrono::seconds PROBE_DEADLINE{20};

// Called on the stream thread with every title found in the stream, repeats included.
using TitleCallback = std::function<void(std::string)>;

// The longest title in bytes: what one ICY metadata block can carry.
inline constexpr std::size_t MAX_TITLE_BYTES = 4080;

// A title found in a stream as the engine hands it on: UTF-8 `text` without NULs and
// bidirectional controls, trimmed of Unicode white space and cut to at most MAX_TITLE_BYTES
// between two characters; none when nothing is left. Costs the same for a text of any length.
std::optional<std::string> stream_title(std::string_view text);

}  // namespace halcyra::audio
