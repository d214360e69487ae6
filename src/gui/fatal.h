#pragma once
// Broken invariants of the runtime's callers end the program with their message.

#include <string_view>

namespace halcyra::gui::detail {

[[noreturn]] void fatal(std::string_view message);

}  // namespace halcyra::gui::detail
