/*
 * Plays a plain stream. `request_plain` fetches it with ICY metadata requested, and `play_plain`
 * reads it through an IcyReader. It takes up to PROBE_SIZE bytes to choose the codec, then replays
 * those bytes ahead of the rest through a ReplayReader, so the decoder sees the stream from its
 * first byte. ReaderSource puts that reader behind the media::ByteSource interface and looks at
 * the sink's check before every read. `content_type` and `extension_hint` feed the codec choice
 * and the media probe's hint.
 */
#include "audio/decode/plain.h"

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "audio/decode/codec.h"
#include "audio/decode/decode_stream.h"
#include "audio/icy/icy.h"
#include "audio/media/media.h"
#include "audio/reader.h"
#include "http/http.h"
#include "http/url.h"
#include "logging/logging.h"
#include "text/text.h"

namespace halcyra::audio::decode {

namespace {

// Bytes read before the codec is chosen; this is also all the ADTS test gets to see.
constexpr std::size_t PROBE_SIZE = 4096;

using StreamReader = ReplayReader<icy::IcyReader<http::Response>>;

// The way the log writes an optional text: None, or Some("...") with quotes escaped.
std::string debug_text(const std::optional<std::string>& text) {
  // Quotes and backslashes get a leading backslash, and a tab becomes the two characters \t; every
  // other byte is copied as it is.
  if (!text) return "None";
  std::string out = "Some(\"";
  for (char c : *text) {
    if (c == '"' || c == '\\') out += '\\';
    if (c == '\t') {
      out += "\\t";
      continue;
    }
    out += c;
  }
  return out + "\")";
}

template <ByteReader R>
Result<std::vector<std::byte>> probe(R& reader, const PcmSink& sink) {
  // Reads until the buffer is full or the stream ends. A short stream keeps only what came, and an
  // empty one fails as sending no audio.
  std::vector<std::byte> head(PROBE_SIZE);
  std::size_t filled = 0;
  while (filled < head.size()) {
    if (auto going = sink.check(); !going) return fail(std::move(going.error()));
    auto got = reader.read(std::span(head).subspan(filled));
    if (!got) return fail(std::move(got.error()).context("reading stream"));
    if (*got == 0) break;
    filled += *got;
  }
  if (filled == 0) return fail(Error::other("the stream sent no audio"));
  head.resize(filled);
  return head;
}

// The stream as the decoders read it; every read looks at the sink's check first, so that
// a decoder waiting inside the media layer for bytes that trickle in still ends.
class ReaderSource final : public media::ByteSource {
 public:
  ReaderSource(StreamReader& reader, const PcmSink& sink) : reader_(reader), sink_(sink) {}
  Result<std::size_t> read(std::span<std::byte> buffer) override {
    if (auto going = sink_.check(); !going) return fail(std::move(going.error()));
    return reader_.read(buffer);
  }

 private:
  StreamReader& reader_;
  const PcmSink& sink_;
};

}  // namespace

std::optional<std::string> content_type(const http::Response& response) {
  auto value = response.header("Content-Type");
  if (!value) return std::nullopt;
  // Any control byte other than a tab, or any byte above 0x7E, drops the whole header.
  const bool visible =
      std::ranges::all_of(*value, [](char c) { return c == '\t' || (c >= 0x20 && c <= 0x7E); });
  if (!visible) return std::nullopt;
  return value;
}

std::optional<std::string> extension_hint(std::string_view url) {
  const auto path = http::url_path(url);
  if (!path || !path->starts_with('/')) return std::nullopt;
  // The path starts with '/', so rfind finds a slash and the +1 lands just after the last one. A
  // path ending in '/' gives an empty segment and no extension.
  const std::string_view segment = std::string_view(*path).substr(path->rfind('/') + 1);
  const auto dot = segment.rfind('.');
  // For example, "/live/stream.MP3" gives "mp3", while "/live" gives nothing.
  if (dot == std::string_view::npos) return std::nullopt;
  std::string extension(segment.substr(dot + 1));
  extension = text::ascii_lower(extension);
  return extension;
}

Result<http::Response> request_plain(const std::string& url, http::StopFlag stop) {
  // There is no deadline because a stream body lasts as long as it plays; `stop` is what ends it.
  auto response = http::stream_client::CLIENT->get(url, {{"Icy-MetaData", "1"}}, http::NO_DEADLINE,
                                                   std::move(stop));
  if (!response) return fail(std::move(response.error()));
  if (auto status = response->error_for_status(); !status) return fail(std::move(status.error()));
  return response;
}

bool answers_playlist(const http::Response& response) {
  const auto type = content_type(response);
  // A case-sensitive substring test on the header as sent, so it matches types such as
  // audio/x-mpegurl.
  return type && type->contains("mpegurl");
}

Result<void> play_plain(const std::string& url, http::Response response, PcmSink& sink,
                        const TitleCallback& on_title) {
  const auto type = content_type(response);
  const auto hint = extension_hint(response.url());
  // Without an icy-metaint header, the interval is 0.
  const std::size_t interval = icy::metaint(response).value_or(0);

  icy::IcyReader<http::Response> icy(std::move(response), interval, on_title);
  auto head = probe(icy, sink);
  if (!head) return fail(std::move(head.error()));
  const Codec codec = choose_codec(type, *head);
  logging::logger<"halcyra::audio">().info("playing {} ({}, {}, metaint {})", url,
                                           codec_name(codec), debug_text(type), interval);

  // The probed bytes are replayed before the rest, so the decoder gets the stream from its first
  // byte.
  StreamReader reader(std::move(*head), icy);
  ReaderSource source(reader, sink);
  return decode_stream(codec, source, hint, sink);
}

}  // namespace halcyra::audio::decode
