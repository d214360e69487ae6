/*
 * Turns a stream's raw now-playing title into a SongInfo by splitting out artist and title, then
 * fills in album, year and artwork from an iTunes search, caching each result by the raw title.
 * Searches go one at a time through Turns: a lookup checks the cache, waits its turn, and gives up
 * with only the parsed text if a newer lookup arrives while it waits. The cache is a mutex-guarded
 * map shared by every thread and emptied at once when it reaches its limit. The SongInfo methods
 * build summary text and search addresses from the parsed fields.
 */
#include "song_info/song_info.h"

#include <array>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "song_info/itunes.h"
#include "song_info/text.h"
#include "text/text.h"

namespace halcyra::song_info {
namespace {

constexpr std::string_view BY = " by ";
constexpr std::string_view ON = " on ";
constexpr std::array<std::string_view, 3> SEPARATORS = {" \u2014 ", " \u2013 ", " - "};

constexpr std::array<std::string_view, 4> TITLE_MARKS = {" ", "\"", "\u201C", "\u201D"};

// Removes at most one mark per call; strip_title_marks loops until none is left.
bool drop_leading_mark(std::string_view& s) {
  for (std::string_view mark : TITLE_MARKS)
    if (s.starts_with(mark)) return s.remove_prefix(mark.size()), true;
  return false;
}

bool drop_trailing_mark(std::string_view& s) {
  for (std::string_view mark : TITLE_MARKS)
    if (s.ends_with(mark)) return s.remove_suffix(mark.size()), true;
  return false;
}

// The title of the quoted form: without leading and trailing spaces and double quotes.
std::string strip_title_marks(std::string_view s) {
  // A title like ' "Song" ' loses its spaces and quotes from both ends, leaving Song.
  while (drop_leading_mark(s)) {
  }
  while (drop_trailing_mark(s)) {
  }
  return std::string(s);
}

struct Cache {
  std::mutex mutex;
  std::unordered_map<std::string, SongInfo> entries;
};

Cache& cache() {
  static Cache instance;
  return instance;
}

// Returns a copy, so the caller holds nothing from the map once the lock is released.
std::optional<SongInfo> cached(Cache& shared, const std::string& key) {
  std::lock_guard lock(shared.mutex);
  auto found = shared.entries.find(key);
  if (found == shared.entries.end()) return std::nullopt;
  return found->second;
}

// Requests go one at a time. Of the lookups waiting for their turn only the newest goes on;
// each older one is given up as soon as a newer one comes, so a flood of titles keeps at most
// two threads here, one in a request and one waiting.
class Turns {
 public:
  // The caller's turn, which ends when it goes.
  class Turn {
   public:
    explicit Turn(Turns& turns) : turns_(&turns) {}
    // Empties the moved-from turn so that only one destructor calls leave.
    Turn(Turn&& other) noexcept : turns_(std::exchange(other.turns_, nullptr)) {}
    Turn& operator=(Turn&&) = delete;
    ~Turn() {
      if (turns_) turns_->leave();
    }

   private:
    Turns* turns_;
  };

  // The caller's turn once it has come; none when a newer caller came while it waited.
  std::optional<Turn> take() {
    std::unique_lock lock(mutex_);
    // Raising newest_ is what tells an older waiter it has been overtaken, and notify_all wakes
    // that waiter to see it.
    const std::uint64_t ticket = ++newest_;
    changed_.notify_all();
    // Wakes when the slot is free or a newer ticket exists. With 1 in a request and 2 waiting, a
    // take by 3 makes 2 return none while 3 waits for 1 to leave.
    changed_.wait(lock, [&] { return !busy_ || newest_ != ticket; });
    if (newest_ != ticket) return std::nullopt;
    busy_ = true;
    return Turn(*this);
  }

 private:
  void leave() {
    {
      std::lock_guard lock(mutex_);
      // Cleared under the lock and notified after it, so the newest waiter can take the slot.
      busy_ = false;
    }
    changed_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::uint64_t newest_ = 0;
  bool busy_ = false;
};

Turns& turns() {
  static Turns instance;
  return instance;
}

constexpr std::size_t CACHE_LIMIT = 1000;

}  // namespace

SongInfo SongInfo::parsed(std::string_view raw) {
  const std::string_view s = text::trim_unicode(raw);
  // Only a title that starts with a straight or curly double quote is read in the "Title" by
  // Artist form.
  if (s.starts_with("\"") || s.starts_with("\u201C")) {
    if (auto at = find_ascii_case_insensitive(s, BY)) {
      std::string_view rest = s.substr(*at + BY.size());
      // Text after " on " is dropped, so "Song" by Artist on Album gives the title Song and the
      // artist Artist.
      if (auto on = rest.find(ON); on != std::string_view::npos) rest = rest.substr(0, on);
      return {.title = strip_title_marks(s.substr(0, *at)),
              .artist = std::string(text::trim_unicode(rest))};
    }
  }
  // Otherwise the first separator in list order that occurs splits it as Artist, separator, Title:
  // "Artist - Song" gives the artist Artist and the title Song. An em dash is tried before an en
  // dash and then a hyphen.
  for (std::string_view separator : SEPARATORS) {
    if (auto at = s.find(separator); at != std::string_view::npos) {
      return {.title = std::string(text::trim_unicode(s.substr(at + separator.size()))),
              .artist = std::string(text::trim_unicode(s.substr(0, at)))};
    }
  }
  // With no form recognised, the whole trimmed text is the title and the artist stays unset.
  return {.title = std::string(s)};
}

std::string SongInfo::summary() const {
  std::string out = album.value_or("");
  if (year) {
    // Gives the album alone, the year alone, or both joined by a middle dot.
    if (!out.empty()) out += " \u00B7 ";
    out += *year;
  }
  return out;
}

std::string SongInfo::search_text() const {
  return artist ? *artist + " " + title : title;
}

std::string SongInfo::spotify_app_search_url() const {
  return "spotify:search:" + path_encode(search_text());
}

std::string SongInfo::spotify_search_url() const {
  return std::string(SPOTIFY_WEB_BASE) + "/search/" + path_encode(search_text());
}

std::string SongInfo::youtube_search_url() const {
  return with_query(std::string(YOUTUBE_BASE) + "/results", "search_query", search_text());
}

std::string SongInfo::genius_search_url() const {
  return with_query(std::string(GENIUS_BASE) + "/search", "q", search_text());
}

SongInfo lookup(std::string_view raw, std::string_view itunes_base, const std::stop_token& stop) {
  Cache& shared = cache();
  const std::string key(raw);
  // This first check takes no turn, so a cached title returns at once even while a search is
  // running.
  if (auto found = cached(shared, key)) return *found;

  SongInfo info = SongInfo::parsed(raw);
  std::optional<std::vector<itunes::Track>> tracks;
  {
    const auto turn = turns().take();
    // Overtaken while waiting: the parsed text is returned and not cached, so a later lookup of
    // the same title still searches.
    if (!turn) return info;
    // The lookup that went before may have been of the same title.
    if (auto found = cached(shared, key)) return *found;
    tracks = itunes::search(itunes_base, info.search_text(), stop);
  }
  // A stopped lookup is not cached, since its search may have been cut short.
  if (stop.stop_requested()) return info;
  if (tracks) {
    if (const itunes::Track* chosen = itunes::choose(*tracks, info.artist)) {
      // An artist parsed from the title is kept over the track's.
      if (!info.artist) info.artist = chosen->artist_name;
      info.album = chosen->collection_name;
      // The year is the first four characters of the release date.
      info.year = chosen->release_date ? std::string(text::first_chars(*chosen->release_date, 4))
                                       : std::optional<std::string>();
      info.artwork_url = chosen->artwork_url_100 ? itunes::artwork_600(*chosen->artwork_url_100)
                                                 : std::optional<std::string>();
    }
  }

  std::lock_guard lock(shared.mutex);
  // Everything is cleared rather than one entry evicted: a title stored while 1000 entries are
  // held leaves it as the only entry.
  if (shared.entries.size() >= CACHE_LIMIT) shared.entries.clear();
  // Another thread may have stored the same title meanwhile; this result replaces it.
  shared.entries.insert_or_assign(key, info);
  return info;
}

std::size_t lookup_cache_size() {
  std::lock_guard lock(cache().mutex);
  return cache().entries.size();
}

}  // namespace halcyra::song_info
