#pragma once
// Test data is written as std::string; the code under test reads std::byte.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace halcyra::audio::hls {

inline std::span<const std::byte> as_bytes(std::string_view s) {
  return {reinterpret_cast<const std::byte*>(s.data()), s.size()};
}

inline std::string as_string(std::span<const std::byte> b) {
  return {reinterpret_cast<const char*>(b.data()), b.size()};
}

}  // namespace halcyra::audio::hls
