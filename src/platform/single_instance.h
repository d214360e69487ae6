#pragma once
// The Linux counterpart of reopening an application that already runs: a second launch finds
// the running instance's MPRIS name on the session bus and calls its Raise.

#include <chrono>
#include <string_view>

namespace halcyra::platform {

inline constexpr std::string_view MPRIS_INSTANCE_PREFIX = "org.mpris.MediaPlayer2.halcyra.instance";

// True when another instance answered Raise. Needs the process's Qt application object;
// blocks for at most about `timeout` per bus call, and answers false without a session bus.
bool raise_running_instance(std::chrono::milliseconds timeout = std::chrono::milliseconds(1500));

}  // namespace halcyra::platform
