/*
 * Reads the ICY metadata interval from a header value, pulls the StreamTitle out of a metadata
 * block, and probes a station for its title with a fresh request. fetch_stream_title skips the
 * audio between blocks, reads each length-prefixed block and hands it to parse_stream_title.
 */
#include "audio/icy/icy.h"

#include <charconv>

#include "http/http.h"
#include "text/text.h"

namespace halcyra::audio::icy {

namespace {

bool is_visible_ascii_or_tab(char c) {
  // Bytes from 0x80 up fail too, whether char is signed or not.
  return c == '\t' || (c >= 0x20 && c <= 0x7E);
}

// Each byte as the character of the same code (ISO 8859-1).
std::string latin1_to_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char byte : bytes) {
    const auto c = static_cast<unsigned char>(byte);
    if (c < 0x80) {
      out += byte;
    } else {
      // Codes 0x80 to 0xFF take two UTF-8 bytes, e.g. 0xE9 becomes C3 A9; that is why the output
      // reserves twice the input.
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

}  // namespace

std::optional<std::size_t> metaint(std::string_view value) {
  // Checked before trimming, so any control character but a tab rejects the value; " +8192 " gives
  // 8192.
  if (!std::ranges::all_of(value, is_visible_ascii_or_tab)) return std::nullopt;
  value = text::trim_ascii(value);
  // from_chars takes no sign, so one leading plus is removed here; "++5" and "-5" still fail.
  if (value.starts_with('+')) value.remove_prefix(1);
  std::size_t n = 0;
  const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
  if (value.empty() || ec != std::errc{} || end != value.data() + value.size()) return std::nullopt;
  if (n == 0 || n > MAX_METAINT) return std::nullopt;
  return n;
}

std::optional<std::size_t> metaint(const http::Response& response) {
  const auto value = response.header("icy-metaint");
  if (!value) return std::nullopt;
  return metaint(std::string_view(*value));
}

std::optional<std::string> parse_stream_title(std::span<const std::byte> block) {
  const std::string_view raw(reinterpret_cast<const char*>(block.data()), block.size());
  const std::string text = text::is_utf8(raw) ? std::string(raw) : latin1_to_utf8(raw);

  constexpr std::string_view KEY = "StreamTitle='";
  const auto key = text.find(KEY);
  if (key == std::string::npos) return std::nullopt;
  const auto start = key + KEY.size();
  // The title ends at "';", else at the next quote, else at the end of the block: "It's';" gives
  // "It's".
  auto end = text.find("';", start);
  if (end == std::string::npos) end = text.find('\'', start);
  if (end == std::string::npos) end = text.size();

  return stream_title(std::string_view(text).substr(start, end - start));
}

std::optional<std::string> fetch_stream_title(const std::string& url, http::StopFlag stop) {
  constexpr int BLOCKS = 3;
  auto response = http::client::CLIENT->get(
      url, {{"Icy-MetaData", "1"}}, std::chrono::steady_clock::now() + PROBE_DEADLINE, stop);
  if (!response || !response->error_for_status()) return std::nullopt;
  const auto interval = metaint(*response);
  if (!interval) return std::nullopt;

  std::array<std::byte, 8192> scratch;
  for (int i = 0; i < BLOCKS; ++i) {
    // The audio before each block is read into scratch and discarded, at most 8192 bytes at a
    // time.
    for (std::size_t left = *interval; left > 0;) {
      const std::size_t n = std::min(left, scratch.size());
      if (!read_exact(*response, std::span(scratch).first(n))) return std::nullopt;
      left -= n;
    }
    std::byte length{};
    if (!read_exact(*response, std::span(&length, 1))) return std::nullopt;
    // The length byte counts 16-byte units, so a block is at most 4080 bytes and fits in scratch.
    const std::size_t size = std::to_integer<std::size_t>(length) * 16;
    // An empty block still uses up one of the three.
    if (size == 0) continue;
    const auto block = std::span(scratch).first(size);
    if (!read_exact(*response, block)) return std::nullopt;
    if (auto title = parse_stream_title(block)) return title;
  }
  return std::nullopt;
}

}  // namespace halcyra::audio::icy
