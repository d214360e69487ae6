// An answer of the search service. Whatever parses must also survive the choice of a track
// and the fields the song takes from it.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "song_info/itunes.h"
#include "text/text.h"
#include "text_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace halcyra::song_info::itunes;
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  const auto tracks = parse_response(body);
  if (!tracks) return 0;
  for (const std::optional<std::string> artist :
       {std::optional<std::string>(), std::optional<std::string>("Nina Blue")}) {
    const Track* chosen = choose(*tracks, artist);
    if (tracks->empty() != (chosen == nullptr)) std::abort();
    if (!chosen) continue;
    if (chosen->release_date) {
      const std::string year(halcyra::text::first_chars(*chosen->release_date, 4));
      if (!chosen->release_date->starts_with(year)) std::abort();
      if (!year.empty()) check_title(year);
    }
    if (chosen->artwork_url_100) (void)artwork_600(*chosen->artwork_url_100);
  }
  return 0;
}
