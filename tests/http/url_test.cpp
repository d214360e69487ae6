/*
 * Table-driven tests of the URL helpers: url_scheme, url_path and is_url over absolute, relative
 * and malformed strings, and resolve_url over each kind of reference against a base, including its
 * failure cases.
 */
#include "http/url.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace halcyra::http {
namespace {

TEST(UrlParts, SchemeAndPathOfAbsoluteUrls) {
  struct Case {
    const char* url;
    std::optional<std::string> scheme;
    std::optional<std::string> path;
  };
  const std::vector<Case> cases = {
      {"HTTPS://h/a/b.mp3?x=1#f", "https", "/a/b.mp3"},
      {"http://h", "http", "/"},
      {"icecast://h:8000/live", "icecast", "/live"},
      {"/live/index.m3u8", std::nullopt, std::nullopt},
      {"not a url", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto scheme = url_scheme(c.url);
    const auto path = url_path(c.url);
    // is_url must agree with url_scheme: a string counts as a URL exactly when a scheme is found.
    EXPECT_EQ(is_url(c.url), c.scheme.has_value()) << c.url;
    // The value is copied into a fresh optional so it compares against std::optional<std::string>
    // whatever value type url_scheme wraps.
    EXPECT_EQ(scheme ? std::optional(*scheme) : std::nullopt, c.scheme) << c.url;
    EXPECT_EQ(path ? std::optional(*path) : std::nullopt, c.path) << c.url;
  }
}

TEST(ResolveUrl, RelativeAndAbsoluteReferences) {
  struct Case {
    const char* base;
    const char* reference;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"http://h/a/b/index.m3u8", "seg1.ts", "http://h/a/b/seg1.ts"},
      {"http://h/a/b/index.m3u8?t=1", "seg1.ts?x=2", "http://h/a/b/seg1.ts?x=2"},
      {"http://h/a/b/index.m3u8", "../c/seg.ts", "http://h/a/c/seg.ts"},
      {"http://h/a/b/index.m3u8", "/root.ts", "http://h/root.ts"},
      {"http://h/a/index.m3u8", "https://cdn/x.ts", "https://cdn/x.ts"},
      {"http://h:8000/a/index.m3u8", "//other/x.ts", "http://other/x.ts"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(resolve_url(c.base, c.reference), c.expected) << c.reference;
  // A port beyond the 16-bit range must make resolution fail with a non-empty message, and a base
  // that is not a URL fails too.
  const auto bad = resolve_url("http://h/index.m3u8", "http://h:99999999/x.ts");
  ASSERT_FALSE(bad);
  EXPECT_FALSE(bad.error().message().empty());
  EXPECT_FALSE(resolve_url("not a url", "x.ts"));
}

}  // namespace
}  // namespace halcyra::http
