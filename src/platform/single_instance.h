#pragma once
// One running program per session: the first launch owns a well-known bus name, claimed
// atomically; a later launch finds its owner and asks it to show its window, through the
// owner's MPRIS Raise (the Linux counterpart of reopening an application that runs).
// Each call needs the process's Qt application object and blocks on the session bus.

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

// Calls Raise on the MPRIS player of the process that holds INSTANCE_NAME, waiting up to
// `timeout` for that name to appear (the owner may still be starting). True when the
// owner answered.
bool raise_instance_owner(std::chrono::milliseconds timeout = std::chrono::seconds(5));

}  // namespace halcyra::platform
