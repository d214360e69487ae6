#pragma once
// The command-line play mode: plays one stream at zero volume and prints what happens.

#include <cstdint>
#include <string>

namespace halcyra::play_mode {

// Plays `url` for `seconds` and returns the process's exit status: 0 after a run, also one
// that ends in a stream failure; non-zero when the engine cannot start.
int run(const std::string& url, std::uint64_t seconds);

}  // namespace halcyra::play_mode
