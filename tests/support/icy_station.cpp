/*
 * Builds a streamed reply that loops the shared ADTS buffer in pieces of exactly ICY_INTERVAL
 * bytes, paced against a steady clock, and appends a metadata block after each piece only when the
 * request carried "Icy-MetaData: 1". The stream closure owns its Position, so each reply keeps its
 * own offset, byte count and start time.
 */
#include "support/icy_station.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>

#include "support/icy_body.h"

namespace halcyra::test_support {

Reply icy_station(const std::shared_ptr<const std::string>& adts, const Request& request,
                  std::function<std::string()> title) {
  using namespace std::chrono_literals;
  const bool titles = request.header("Icy-MetaData") == "1";
  struct Position {
    std::size_t offset = 0;
    std::size_t sent = 0;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  };
  if (!title) title = [] { return std::string(STREAM_TITLE); };
  Reply reply = Reply::stream([adts, titles, title = std::move(title),
                               at = Position{}]() mutable -> std::optional<std::string> {
    // A piece is due when the bytes already sent would have played, less 2 s, which gives the
    // opening burst: with 12000 bytes a second, the pieces at 0, 8000 and 16000 bytes are already
    // due, and the one at 24000 is due at the start time.
    const auto due =
        at.start + std::chrono::milliseconds(1000 * at.sent / AAC_BYTES_PER_SECOND) - 2s;
    std::this_thread::sleep_until(due);
    std::string piece;
    // Wraps across the end of the buffer, so a piece is always ICY_INTERVAL bytes even when the
    // ADTS is shorter.
    while (piece.size() < ICY_INTERVAL) {
      const std::size_t take =
          std::min<std::size_t>(ICY_INTERVAL - piece.size(), adts->size() - at.offset);
      piece.append(*adts, at.offset, take);
      at.offset = (at.offset + take) % adts->size();
    }
    at.sent += piece.size();
    // `title` is called for every piece, so a changed title shows in the next block.
    if (titles) piece += test_support::metadata_block("StreamTitle='" + title() + "';");
    return piece;
  });
  reply.status_line("ICY 200 OK")
      .header("Content-Type", "audio/aac")
      .header("icy-name", "Radio Paradise");
  if (titles) reply.header("icy-metaint", std::to_string(ICY_INTERVAL));
  return reply;
}

}  // namespace halcyra::test_support
