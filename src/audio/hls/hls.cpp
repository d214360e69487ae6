/*
 * Recognises HLS addresses by their path and probes a station's title once. The probe fetches the
 * media playlist and its newest segment, then reads ID3 either straight from packed audio or from
 * the ID3 PES packets of a transport stream.
 */
#include "audio/hls/hls.h"

#include "audio/hls/fetch.h"
#include "audio/hls/id3.h"
#include "audio/hls/playlist.h"
#include "audio/hls/segment.h"
#include "audio/title.h"
#include "http/url.h"

namespace halcyra::audio {

bool is_hls_url(std::string_view url) {
  const auto path = http::url_path(url);
  return path && path->size() > 4 && path->ends_with(".m3u8");
}

namespace hls {

std::optional<std::string> fetch_stream_title(std::string_view url, http::StopFlag stop) {
  if (!http::is_url(url)) return std::nullopt;
  // One deadline covers the whole chain of playlists and the segment download together, not each
  // request separately.
  const http::Deadline deadline = std::chrono::steady_clock::now() + PROBE_DEADLINE;
  const auto media = fetch_media_playlist(url, deadline, stop);
  if (!media) return std::nullopt;
  const MediaPlaylist playlist = MediaPlaylist::parse(media->text);
  if (playlist.segments.empty()) return std::nullopt;
  const auto segment_url = http::resolve_url(media->url, playlist.segments.back());
  if (!segment_url) return std::nullopt;
  const auto segment = fetch_bytes(*segment_url, deadline, stop);
  if (!segment) return std::nullopt;

  if (!is_transport_stream(*segment)) {
    const auto tag = id3::parse(*segment);
    return tag ? tag->title : std::nullopt;
  }
  std::optional<std::string> last;
  (void)demux_segment(*segment, [&](Pes pes) -> Result<void> {
    if (pes.kind != PesKind::Id3) return {};
    if (auto tag = id3::parse(pes.payload); tag && tag->title) last = std::move(tag->title);
    return {};
  });
  return last;
}

}  // namespace hls
}  // namespace halcyra::audio
