// An ICY body read through IcyReader. The first four bytes choose the metadata interval
// (1 to 4096), the most the inner reader gives at once and the size of each read; the rest
// is the body. Whatever the sizes, the audio bytes and titles must come out the same.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "audio/icy/icy.h"
#include "support/byte_helpers.h"
#include "text_check.h"

namespace {

using namespace halcyra::audio;

struct Read {
  std::string audio;
  std::vector<std::string> titles;
  bool failed = false;
};

Read read_all(const std::string& body, std::size_t metaint, std::size_t max_read,
              std::size_t chunk) {
  Read out;
  icy::IcyReader reader(halcyra::test_support::MemoryReader(body, max_read), metaint,
                        [&](std::string title) { out.titles.push_back(std::move(title)); });
  std::vector<std::byte> buffer(chunk);
  for (;;) {
    auto got = reader.read(buffer);
    if (!got) {
      out.failed = true;
      return out;
    }
    if (*got == 0) return out;
    if (*got > chunk) std::abort();
    out.audio.append(reinterpret_cast<const char*>(buffer.data()), *got);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const std::size_t metaint = 1 + ((data[0] << 8 | data[1]) % 4096);
  const std::size_t max_read = 1 + data[2];
  const std::size_t chunk = 1 + data[3];
  const std::string body(reinterpret_cast<const char*>(data + 4), size - 4);

  const Read piecewise = read_all(body, metaint, max_read, chunk);
  const Read whole = read_all(body, metaint, body.size() + 1, body.size() + 1);
  for (const auto& title : piecewise.titles) check_title(title);
  if (piecewise.failed != whole.failed || piecewise.titles != whole.titles) std::abort();
  if (!piecewise.failed && piecewise.audio != whole.audio) std::abort();
  return 0;
}
