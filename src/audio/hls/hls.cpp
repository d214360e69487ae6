#include "audio/hls/hls.h"

#include "audio/hls/url.h"

namespace halcyra::audio {

bool is_hls_url(std::string_view url) {
  const auto path = hls::url_path(url);
  return path && path->size() > 4 && path->ends_with(".m3u8");
}

}  // namespace halcyra::audio
