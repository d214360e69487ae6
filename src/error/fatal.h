#pragma once
// The one way to end the program on a broken invariant: the message goes to standard error,
// then the process aborts (so a debugger or core dump shows where).

#include <string_view>

namespace halcyra {

[[noreturn]] void fatal(std::string_view message);

}  // namespace halcyra
