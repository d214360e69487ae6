#pragma once
// Keeps a repeated log line from flooding the log: the first of each kind of line passes,
// repeats are counted, and the count is let through now and then (at 10, 100, 1000, ...
// repeats). Lines of one kind differ only in their numbers ("overread, skip -8").

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halcyra::audio::media {

class RepeatFilter {
 public:
  // What to log for `line`: the line itself the first time, "<line> (and N more like it)" at
  // each power of ten of its kind's repeats, else nothing. Remembers the last LINES kinds.
  std::optional<std::string> pass(std::string_view line);

 private:
  static constexpr std::size_t LINES = 16;
  struct Seen {
    std::string kind;
    std::uint64_t repeats = 0;
  };
  std::vector<Seen> seen_;  // oldest first
};

}  // namespace halcyra::audio::media
