#include <fmt/format.h>

#include <QCoreApplication>
#include <string>
#include <vector>

#include "http/http.h"
#include "logging/logging.h"
#include "main/command_line.h"
#include "main/play_mode.h"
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
  // A second launch brings the running instance to the front instead of starting again.
  QCoreApplication app(argc, argv);
  if (halcyra::platform::raise_running_instance()) {
    halcyra::logging::get("halcyra")->info("raised the running instance");
    return 0;
  }
  // The window application is not built yet.
  return 0;
}
