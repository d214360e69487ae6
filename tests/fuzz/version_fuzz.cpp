// The release server's answer. A version that comes out of it must be its own trimmed text
// less its bidirectional controls, read as three numbers that print back to the same version.

#include <fmt/format.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "text/text.h"
#include "update_check/version.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace halcyra::update_check;
  const std::string_view answer(reinterpret_cast<const char*>(data), size);
  const auto latest = version_in_answer(answer);
  if (!latest) return 0;
  if (latest->empty() || latest->front() == 'v' ||
      halcyra::text::without_bidi_controls(answer).find(*latest) == std::string::npos)
    std::abort();
  const auto version = parse(*latest);
  if (!version) std::abort();
  const auto printed =
      parse(fmt::format("{}.{}.{}", version->major, version->minor, version->patch));
  if (!printed || *printed != *version) std::abort();
  (void)is_newer(*latest);
  return 0;
}
