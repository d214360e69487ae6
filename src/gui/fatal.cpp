/*
 * Ends the program after writing a message to standard error.
 */
#include "gui/fatal.h"

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>

namespace halcyra::gui::detail {

void fatal(std::string_view message) {
  fmt::print(stderr, "{}\n", message);
  // Flushed first so the message is not lost to the abort.
  std::fflush(stderr);
  std::abort();
}

}  // namespace halcyra::gui::detail
