/*
 * Answers questions about URLs through libcurl's URL handle: each call parses its text into a
 * fresh handle, owned by a unique_ptr that frees it through the curl library, and reads one part
 * back as a string. Errors carry libcurl's description of the failing code, and any scheme parses
 * because of CURLU_NON_SUPPORT_SCHEME.
 */
#include "http/url.h"

#include <memory>

#include "http/curl.h"
#include "text/text.h"

namespace halcyra::http {
namespace {

struct UrlDeleter {
  void operator()(CURLU* url) const { curl_library().url_cleanup(url); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlDeleter>;

Error parser_error(CURLUcode code) {
  return Error::other(curl_library().url_strerror(code));
}

constexpr unsigned PARSE_FLAGS = CURLU_NON_SUPPORT_SCHEME;

Result<void> set_url(CURLU* url, std::string_view text) {
  const std::string copy(text);
  // The handle takes a NUL-terminated string, which a string_view need not be, hence the copy.
  if (CURLUcode code = curl_library().url_set(url, CURLUPART_URL, copy.c_str(), PARSE_FLAGS)) {
    return fail(parser_error(code));
  }
  return {};
}

Result<std::string> get_part(CURLU* url, CURLUPart part) {
  char* out = nullptr;
  if (CURLUcode code = curl_library().url_get(url, part, &out, 0)) return fail(parser_error(code));
  // The part is libcurl's own allocation, so it is copied into a std::string before going back to
  // curl's free.
  std::string text(out);
  curl_library().free(out);
  return text;
}

Result<UrlHandle> parsed(std::string_view text) {
  UrlHandle url(curl_library().url());
  if (!url) return fail(Error::other("out of memory"));
  if (auto set = set_url(url.get(), text); !set) return fail(std::move(set.error()));
  return url;
}

}  // namespace

bool is_url(std::string_view text) {
  return parsed(text).has_value();
}

Result<std::string> url_scheme(std::string_view url) {
  auto handle = parsed(url);
  if (!handle) return fail(std::move(handle.error()));
  auto scheme = get_part(handle->get(), CURLUPART_SCHEME);
  // Lowercased so that callers compare schemes alike however written, as HTTP becomes http.
  if (scheme) *scheme = text::ascii_lower(*scheme);
  return scheme;
}

Result<std::string> url_path(std::string_view url) {
  auto handle = parsed(url);
  if (!handle) return fail(std::move(handle.error()));
  return get_part(handle->get(), CURLUPART_PATH);
}

Result<std::string> resolve_url(std::string_view base, std::string_view reference) {
  auto handle = parsed(base);
  if (!handle) return fail(std::move(handle.error()));
  // Setting a URL on a handle that holds one resolves it as a reference to the old.
  if (auto set = set_url(handle->get(), reference); !set) return fail(std::move(set.error()));
  return get_part(handle->get(), CURLUPART_URL);
}

}  // namespace halcyra::http
