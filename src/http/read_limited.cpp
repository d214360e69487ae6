#include <fmt/format.h>

#include "http/http.h"

namespace halcyra::http {

namespace {

constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";

Error too_large(std::size_t limit) {
  return Error::io(fmt::format("response larger than {} bytes", limit));
}

// The bytes as UTF-8, each maximal ill-formed subsequence replaced by U+FFFD.
std::string to_utf8_lossy(std::span<const std::byte> bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
      out += static_cast<char>(lead);
      ++i;
      continue;
    }
    // Trailing bytes needed and the range allowed for the first of them.
    int need = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      need = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      need = 2;
      if (lead == 0xE0) lo = 0xA0;
      if (lead == 0xED) hi = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      need = 3;
      if (lead == 0xF0) lo = 0x90;
      if (lead == 0xF4) hi = 0x8F;
    }
    std::size_t end = i + 1;
    for (int k = 0; k < need && end < bytes.size(); ++k, ++end) {
      auto c = static_cast<unsigned char>(bytes[end]);
      if (c < (k == 0 ? lo : 0x80) || c > (k == 0 ? hi : 0xBF)) break;
    }
    if (need > 0 && end - i == static_cast<std::size_t>(need) + 1)
      out.append(reinterpret_cast<const char*>(bytes.data() + i), end - i);
    else
      out += REPLACEMENT;
    i = end;
  }
  return out;
}

}  // namespace

Result<std::vector<std::byte>> read_limited(Response response, std::size_t limit) {
  if (auto status = response.error_for_status(); !status)
    return fail(std::move(status.error()).into_io());
  if (auto declared = response.content_length(); declared && *declared > limit)
    return fail(too_large(limit));
  std::vector<std::byte> body;
  std::byte buffer[16384];
  while (body.size() <= limit) {
    std::size_t want = std::min(sizeof buffer, limit + 1 - body.size());
    auto n = response.read(std::span(buffer, want));
    if (!n) return fail(std::move(n.error()));
    if (*n == 0) break;
    body.insert(body.end(), buffer, buffer + *n);
  }
  if (body.size() > limit) return fail(too_large(limit));
  return body;
}

Result<std::string> read_limited_text(Response response, std::size_t limit) {
  auto bytes = read_limited(std::move(response), limit);
  if (!bytes) return fail(std::move(bytes.error()));
  return to_utf8_lossy(*bytes);
}

}  // namespace halcyra::http
