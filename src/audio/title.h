#pragma once
// What title probes and stream readers share: the probe bound and the title callback.

#include <chrono>
#include <functional>
#include <string>

namespace halcyra::audio {

// A one-shot title probe of a station ends within this long, however slowly the server
// sends.
inline constexpr std::chrono::seconds PROBE_DEADLINE{20};

// Called on the stream thread with every title found in the stream, repeats included.
using TitleCallback = std::function<void(std::string)>;

}  // namespace halcyra::audio
