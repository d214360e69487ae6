#pragma once
// A private D-Bus session bus for one test: its own dbus-daemon listening on a socket in
// a folder of its own, with DBUS_SESSION_BUS_ADDRESS pointing at it while the object
// lives. Failures to start throw std::runtime_error.
//
//   DbusSession bus;                       // clients started from now on use it
//   run_process({"playerctl", "-l"}, {}, 5s);

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>

#include "support/hls_media.h"
#include "support/scoped_env.h"

namespace halcyra::test_support {

class DbusSession {
 public:
  DbusSession();
  // Stops the daemon and restores the variable.
  ~DbusSession();
  DbusSession(const DbusSession&) = delete;
  DbusSession& operator=(const DbusSession&) = delete;

  // "unix:path=...".
  const std::string& address() const { return address_; }
  // True once some client owns `name` on this bus, false when none did within `timeout`.
  bool wait_for_name(const std::string& name, std::chrono::seconds timeout) const;

 private:
  TempDir dir_;
  std::string address_;
  pid_t pid_ = -1;
  std::optional<ScopedEnv> env_;
};

}  // namespace halcyra::test_support
