/*
 * Reads a response body into memory up to a byte limit. It fails on a bad status, on a declared
 * length over the limit, or when more bytes actually arrive, and is_too_large recognises that
 * refusal by its I/O kind and message prefix.
 */
#include <fmt/format.h>

#include "http/http.h"
#include "text/text.h"

namespace halcyra::http {

namespace {

constexpr std::string_view TOO_LARGE = "response larger than ";

Error too_large(std::size_t limit) {
  return Error::io(fmt::format("{}{} bytes", TOO_LARGE, limit));
}

}  // namespace

bool is_too_large(const Error& error) {
  return error.kind() == Error::Kind::IoOther && error.message().starts_with(TOO_LARGE);
}

Result<std::vector<std::byte>> read_limited(Response response, std::size_t limit) {
  if (auto status = response.error_for_status(); !status)
    return fail(std::move(status.error()).into_io());
  if (auto declared = response.content_length(); declared && *declared > limit)
    return fail(too_large(limit));
  std::vector<std::byte> body;
  std::byte buffer[16384];
  while (body.size() <= limit) {
    // At most one byte past the limit is ever read: with limit 10 and 8 bytes held, want is 3, and
    // an eleventh byte fails at the final check.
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
  return text::utf8_lossy(*bytes);
}

}  // namespace halcyra::http
