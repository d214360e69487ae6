/*
 * Chooses how a station is played: an HLS address goes straight to the HLS player, and otherwise a
 * plain request is made whose answer may still turn out to be an HLS playlist.
 */
#include "audio/stream.h"

#include "audio/decode/plain.h"
#include "audio/hls/hls.h"
#include "audio/hls/play.h"

namespace halcyra::audio {

Result<void> play_stream(const std::string& url, decode::PcmSink& sink,
                         const TitleCallback& on_title) {
  if (is_hls_url(url)) return hls::play(url, sink, on_title);
  auto response = decode::request_plain(url, sink.stop_flag());
  if (!response) return fail(std::move(response.error()));
  if (decode::answers_playlist(*response)) {
    // The address is copied before the block below destroys the response, and the HLS player
    // starts from it.
    const std::string playlist = response->url();
    { auto closed = std::move(*response); }  // the playlist is fetched afresh
    return hls::play(playlist, sink, on_title);
  }
  return decode::play_plain(url, std::move(*response), sink, on_title);
}

}  // namespace halcyra::audio
