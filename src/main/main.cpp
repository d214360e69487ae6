#include <fmt/format.h>

#include <string>
#include <vector>

#include "gui/app/app.h"
#include "gui/windows/window_host_qt.h"
#include "http/http.h"
#include "logging/logging.h"
#include "main/command_line.h"
#include "main/play_mode.h"
#include "main/start.h"
#include "platform/single_instance.h"

int main(int argc, char** argv) {
  using halcyra::play_mode::CommandLine;
  halcyra::logging::init();
  halcyra::http::global_init();

  const std::vector<std::string> args(argv, argv + argc);
  const CommandLine command = halcyra::play_mode::parse_command_line(args);
  switch (command.mode) {
    case CommandLine::Mode::Usage:
      fmt::print(stderr, "usage: halcyra --play <url> [seconds]\n");
      return 2;
    case CommandLine::Mode::Play:
      return halcyra::play_mode::run(command.url, command.seconds);
    case CommandLine::Mode::Window:
      break;
  }
  halcyra::gui::prefer_xcb_platform();
  halcyra::gui::App app(argc, argv);
  // A second launch brings the running instance to the front instead of starting again.
  if (halcyra::platform::claim_instance_name() == halcyra::platform::InstanceClaim::Taken) {
    if (halcyra::platform::raise_instance_owner())
      halcyra::logging::logger<"halcyra">().info("raised the running instance");
    else
      halcyra::logging::logger<"halcyra">().warn("another instance runs but did not answer Raise");
    return 0;
  }
  return app.run(halcyra::shell::start_window_app);
}
