#pragma once
// The default catalogue station as the end-to-end test and the program benchmark serve it:
// ADTS audio looped endlessly at its own pace after a 2-second burst, with the ICY title
// after every ICY_INTERVAL bytes when the client asked for titles: STREAM_TITLE, or what
// `title` gives at that moment.

#include <functional>
#include <memory>
#include <string>

#include "support/http_server.h"

namespace halcyra::test_support {

inline constexpr char STREAM_TITLE[] = "Artist - Song";
inline constexpr int ICY_INTERVAL = 8000;
inline constexpr int AAC_BYTES_PER_SECOND = 96'000 / 8;  // of the ADTS the caller passes

Reply icy_station(const std::shared_ptr<const std::string>& adts, const Request& request,
                  std::function<std::string()> title = {});

}  // namespace halcyra::test_support
