// A settings file. What reads must be in the limits, and what is written back must read
// back to the same record.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "settings/codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace halcyra::settings;
  const auto settings = decode(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!settings) return 0;
  if (!(settings->volume >= 0.0f && settings->volume <= 1.0f)) std::abort();
  if (settings->recent_station_urls.size() > 20) std::abort();
  const auto bytes = encode(*settings);
  if (!bytes) std::abort();
  const auto again = decode(*bytes);
  if (!again || !(*again == *settings)) std::abort();
  return 0;
}
