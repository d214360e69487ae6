#pragma once
// ICY metadata: the interval header, the title inside a metadata block, a reader that strips
// the blocks from a stream, and a one-shot title probe.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "audio/reader.h"
#include "audio/title.h"
#include "error/error.h"
#include "http/http.h"

namespace halcyra::http {
class Response;
}

namespace halcyra::audio::icy {

inline constexpr std::size_t MAX_METAINT = 1'048'576;

// The audio bytes between two metadata blocks, from an "icy-metaint" value: visible ASCII, an
// unsigned decimal (optional "+") from 1 to MAX_METAINT once trimmed; anything else gives none.
std::optional<std::size_t> metaint(std::string_view header_value);
// The same for the response's "icy-metaint" header; none when it is absent.
std::optional<std::size_t> metaint(const http::Response& response);

// The StreamTitle of one metadata block (UTF-8, else read as ISO 8859-1) as
// `stream_title` gives it; none when it is absent or nothing is left of it.
std::optional<std::string> parse_stream_title(std::span<const std::byte> block);

// Reads the audio bytes of an ICY stream alone and reports each title found in between.
// Correct at any read size; a body that ends inside a metadata block fails with
// Error::Kind::IoUnexpectedEnd.
template <ByteReader Inner>
class IcyReader {
 public:
  // `metaint` 0: the stream carries no metadata and is passed through.
  IcyReader(Inner inner, std::size_t metaint, TitleCallback on_title)
      : inner_(std::move(inner)),
        on_title_(std::move(on_title)),
        metaint_(metaint),
        remaining_(metaint) {}

  Result<std::size_t> read(std::span<std::byte> buffer) {
    if (metaint_ == 0) return inner_.read(buffer);
    if (remaining_ == 0) {
      if (auto skipped = read_block(); !skipped) return fail(std::move(skipped.error()));
      remaining_ = metaint_;
    }
    auto got = inner_.read(buffer.first(std::min(remaining_, buffer.size())));
    if (got) remaining_ -= *got;
    return got;
  }

 private:
  Result<void> read_block() {
    std::byte length{};
    if (auto ok = read_exact(inner_, std::span(&length, 1)); !ok) return ok;
    const std::size_t size = std::to_integer<std::size_t>(length) * 16;
    if (size == 0) return {};
    std::span<std::byte> block(block_.data(), size);
    if (auto ok = read_exact(inner_, block); !ok) return ok;
    if (auto title = parse_stream_title(block)) on_title_(std::move(*title));
    return {};
  }

  Inner inner_;
  TitleCallback on_title_;
  std::size_t metaint_;
  std::size_t remaining_;
  std::array<std::byte, 255 * 16> block_{};
};

// The station's current title, read from at most three metadata blocks of a fresh request.
// Blocking (never on the main thread), at most PROBE_DEADLINE and ending soon after `stop` is
// set; every failure gives none.
std::optional<std::string> fetch_stream_title(const std::string& url, http::StopFlag stop = {});

}  // namespace halcyra::audio::icy
