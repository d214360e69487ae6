#pragma once
// One running program per session: the first launch owns a well-known bus name, claimed
// atomically; a later launch finds its owner and asks it to show its window, through the
// owner's MPRIS Raise (the Linux counterpart of reopening an application that runs), or
// takes the name once an owner that is ending lets go of it. Each call needs the process's
// Qt application object and blocks on the session bus.

#include <chrono>
#include <string_view>

#include "version/version.h"

namespace halcyra::platform {

inline constexpr std::string_view INSTANCE_NAME = APP_ID;

enum class InstanceClaim {
  Owned,  // this process holds INSTANCE_NAME until it ends
  Taken,  // another process holds it
  NoBus,  // no session bus: nothing to share, the program runs alone
};

// Requests INSTANCE_NAME without queueing for it and without letting it be taken over.
InstanceClaim claim_instance_name();

enum class Launch {
  Run,         // this process holds INSTANCE_NAME, or there is no bus: it runs
  Raised,      // the process that holds it showed its window
  Unanswered,  // the name stayed taken and its holder never answered
};

// How long a launch keeps trying to claim the name or raise its holder.
inline constexpr std::chrono::seconds LAUNCH_WAIT{5};

// Claims INSTANCE_NAME, or calls Raise on the MPRIS player of the process that holds it.
// That process may be starting (no MPRIS player yet) or ending (no answer): the launch
// tries both again until `wait` has passed, so that it runs once the name is released.
Launch claim_or_raise(std::chrono::milliseconds wait = LAUNCH_WAIT);

}  // namespace halcyra::platform
