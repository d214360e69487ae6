/*
 * Gets a station's current stream title, using the HLS fetcher for HLS URLs and the ICY fetcher
 * for all others, with a flag that turns true once `stop` requests a stop.
 */
#include "audio/hls/hls.h"
#include "audio/icy/icy.h"
#include "http/http.h"
#include "monitor/monitor.h"

namespace halcyra::monitor {

std::optional<std::string> probe_title(const std::string& url, const std::stop_token& stop) {
  const http::TokenStopFlag stopped(stop);
  return audio::is_hls_url(url) ? audio::hls::fetch_stream_title(url, stopped.flag())
                                : audio::icy::fetch_stream_title(url, stopped.flag());
}

}  // namespace halcyra::monitor
