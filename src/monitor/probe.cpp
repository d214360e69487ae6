#include "audio/hls/hls.h"
#include "audio/icy/icy.h"
#include "monitor/monitor.h"

namespace halcyra::monitor {

std::optional<std::string> probe_title(const std::string& url) {
  return audio::is_hls_url(url) ? audio::hls::fetch_stream_title(url)
                                : audio::icy::fetch_stream_title(url);
}

}  // namespace halcyra::monitor
