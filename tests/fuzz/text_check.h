#pragma once
// A title the program shows must be valid UTF-8, not empty and free of NULs.

#include <unicode/utf8.h>

#include <cstdint>
#include <cstdlib>
#include <string>

inline void check_title(const std::string& text) {
  if (text.empty() || text.find('\0') != std::string::npos) std::abort();
  const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  for (std::int32_t i = 0; i < length;) {
    UChar32 c;
    U8_NEXT(s, i, length, c);
    if (c < 0) std::abort();
  }
}
