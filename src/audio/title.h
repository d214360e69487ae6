#pragma once

#include <functional>
#include <string>

namespace halcyra::audio {

// Called on the stream thread with every title found in the stream, repeats included.
using TitleCallback = std::function<void(std::string)>;

}  // namespace halcyra::audio
