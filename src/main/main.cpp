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
  namespace logging = halcyra::logging;
  logging::init();
  halcyra::http::global_init();

  const std::vector<std::string> args(argv, argv + argc);
  const CommandLine command = halcyra::play_mode::parse_command_line(args);
  switch (command.mode) {
    case CommandLine::Mode::Usage:
      fmt::print(stderr, "usage: halcyra --play <url> [seconds]\n");
      return 2;
    case CommandLine::Mode::Play:
      logging::open_file();
      return halcyra::play_mode::run(command.url, command.seconds);
    case CommandLine::Mode::Window:
      break;
  }
  halcyra::gui::prefer_xcb_platform();
  // Qt reads options of its own (-style, -qwindowtitle, ...) from the arguments it is
  // given; the program takes none of them.
  int qt_argc = 1;
  char* qt_argv[] = {argv[0], nullptr};
  halcyra::gui::App app(qt_argc, qt_argv);
  // A launch while the program runs brings its window to the front instead; only a process
  // that runs writes the log file.
  switch (halcyra::platform::claim_or_raise()) {
    case halcyra::platform::Launch::Run:
      break;
    case halcyra::platform::Launch::Raised:
      logging::logger<"halcyra">().info("raised the running instance");
      return 0;
    case halcyra::platform::Launch::Unanswered:
      logging::logger<"halcyra">().warn("another instance runs but did not answer Raise");
      return 0;
  }
  logging::open_file();
  return app.run(halcyra::shell::start_window_app);
}
