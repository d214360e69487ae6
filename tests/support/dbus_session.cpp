/*
 * Starts a private dbus-daemon for one test and waits until its socket takes connections. A config
 * file in the test's own folder points the daemon at a socket there and lets any client own any
 * name. The bus address is then exported through a ScopedEnv. The destructor first restores the
 * variable and then stops the daemon. wait_for_name hands the waiting to gdbus on the same bus.
 */
#include "support/dbus_session.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "support/process.h"

namespace halcyra::test_support {

namespace {

// A connect succeeds only once the daemon has bound the socket and is listening; each probe closes
// its own descriptor.
bool accepts_connections(const std::string& socket_path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socket_path.c_str(), sizeof(address.sun_path) - 1);
  const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
  close(fd);
  return ok;
}

}  // namespace

DbusSession::DbusSession() {
  const std::string socket_path = (dir_.path() / "bus").string();
  const auto config = dir_.path() / "session.conf";
  // The policy allows owning any name and eavesdropping, so test clients never run into access
  // denials.
  std::ofstream(config)
      << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration "
         "1.0//EN\" \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
         "<busconfig>\n  <type>session</type>\n  <listen>unix:path="
      << socket_path
      << "</listen>\n  <auth>EXTERNAL</auth>\n  <policy context=\"default\">\n"
         "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
         "    <allow eavesdrop=\"true\"/>\n    <allow own=\"*\"/>\n"
         "  </policy>\n</busconfig>\n";

  const std::string log = (dir_.path() / "daemon.log").string();
  pid_ = start_child({"dbus-daemon", "--nofork", "--config-file=" + config.string()}, log);

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!accepts_connections(socket_path)) {
    // A daemon that exited is reaped here and its log is reported.
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
      throw std::runtime_error("dbus-daemon exited: " + read_file(log));
    }
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      throw std::runtime_error("dbus-daemon did not start");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // The address and the variable are only set once the daemon answers.
  address_ = "unix:path=" + socket_path;
  env_.emplace("DBUS_SESSION_BUS_ADDRESS", address_);
}

bool DbusSession::wait_for_name(const std::string& name, std::chrono::seconds timeout) const {
  // gdbus watches the name's owner changes itself: no polling here.
  const ProcessResult waited = run_process(
      {"gdbus", "wait", "--session", "--timeout", std::to_string(timeout.count()), name},
      {"DBUS_SESSION_BUS_ADDRESS=" + address_}, timeout + std::chrono::seconds(5));
  return waited.exit_status == 0;
}

DbusSession::~DbusSession() {
  // The variable is restored before the daemon goes away.
  env_.reset();
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

}  // namespace halcyra::test_support
