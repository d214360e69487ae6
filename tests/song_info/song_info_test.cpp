/*
 * Checks the network-free parts of song info. These cover splitting a raw title into artist and
 * title, the summary line, the search links and their encodings, and the URL and text helpers.
 * They also cover strict parsing of the iTunes search response, the choice of a track from the
 * results, resizing the artwork address and cutting the year. Each test calls pure functions on
 * fixed inputs and compares the exact strings or pointers that come back.
 */
#include "song_info/song_info.h"

#include <gtest/gtest.h>

#include "song_info/itunes.h"
#include "song_info/text.h"
#include "text/text.h"

namespace halcyra::song_info {
namespace {

using std::nullopt;
using std::optional;
using std::string;

// An artist of nullopt means the raw text is expected not to split, so the whole trimmed text
// becomes the title.
struct ParseCase {
  const char* raw;
  optional<string> artist;
  string title;
};

TEST(SongInfoParsed, SplitsArtistAndTitle) {
  // An en dash, an em dash or a hyphen with spaces on both sides splits the title at its first
  // occurrence. A hyphen without the spaces, or one at the end, leaves it whole. The quoted "by"
  // form drops everything from " on ". Trimming also removes non-breaking and ideographic spaces.
  const ParseCase cases[] = {
      {"  Nina Blue \u2013 Night Train  ", "Nina Blue", "Night Train"},
      {"Nina Blue - Night Train - Live", "Nina Blue", "Night Train - Live"},
      {"Nina Blue \u2014 Night Train - Live", "Nina Blue", "Night Train - Live"},
      {"A - B \u2013 C", "A - B", "C"},  // the en dash is tried before the hyphen
      {"Nina Blue-Night Train", nullopt, "Nina Blue-Night Train"},
      {"Nina Blue -", nullopt, "Nina Blue -"},
      {"\u201CNight Train\u201D by Nina Blue on Late Hours", "Nina Blue", "Night Train"},
      {"\"Night Train\" BY Nina Blue on Late Hours", "Nina Blue", "Night Train"},
      {"\"Stand by Me\" by Nina Blue", "Me\" by Nina Blue", "Stand"},
      {"\"Night Train\" - Nina Blue", "\"Night Train\"", "Nina Blue"},
      {"\"\" by Nina", "Nina", ""},
      {"\"Night Train\" by Nina on  on", "Nina", "Night Train"},
      {"\u00A0Just a title\u3000", nullopt, "Just a title"},
      {"", nullopt, ""},
  };
  for (const ParseCase& c : cases) {
    SongInfo song = SongInfo::parsed(c.raw);
    EXPECT_EQ(song.artist, c.artist) << c.raw;
    EXPECT_EQ(song.title, c.title) << c.raw;
    // Parsing alone never fills an album.
    EXPECT_EQ(song.album, nullopt);
  }
}

// The summary holds the album and the year joined by a middle dot, and leaves out whichever is
// missing. The title never appears in it.
TEST(SongInfo, SummaryJoinsWhatIsPresent) {
  SongInfo song{.title = "t"};
  EXPECT_EQ(song.summary(), "");
  song.year = "1999";
  EXPECT_EQ(song.summary(), "1999");
  song.album = "Blue";
  EXPECT_EQ(song.summary(), "Blue \u00B7 1999");
  song.year.reset();
  EXPECT_EQ(song.summary(), "Blue");
}

TEST(SongInfo, SearchLinks) {
  SongInfo song{.title = "Night Train", .artist = "Nina Blue"};
  // Spotify links encode spaces in the path as %20. The YouTube and Genius links are queries,
  // where a space becomes '+'.
  EXPECT_EQ(song.spotify_app_search_url(), "spotify:search:Nina%20Blue%20Night%20Train");
  EXPECT_EQ(song.spotify_search_url(),
            "https://open.spotify.com/search/Nina%20Blue%20Night%20Train");
  EXPECT_EQ(song.youtube_search_url(),
            "https://www.youtube.com/results?search_query=Nina+Blue+Night+Train");
  EXPECT_EQ(song.genius_search_url(), "https://genius.com/search?q=Nina+Blue+Night+Train");
  // With no artist only the title is searched. The é becomes its UTF-8 bytes, the Genius query
  // escapes & / and ?, and the Spotify path keeps & but escapes / and ?.
  SongInfo alone{.title = "Caf\u00E9 & Co/2?"};
  EXPECT_EQ(alone.genius_search_url(), "https://genius.com/search?q=Caf%C3%A9+%26+Co%2F2%3F");
  EXPECT_EQ(alone.spotify_app_search_url(), "spotify:search:Caf%C3%A9%20&%20Co%2F2%3F");
}

TEST(SongInfoText, WithQueryAppendsAfterAnExistingQuery) {
  // '~' is escaped as %7E while * - . _ stay as they are. An existing query gets '&', and a bare
  // trailing '?' gets no '&'.
  EXPECT_EQ(with_query("https://x.test/a?b=1", "k", "v w~"), "https://x.test/a?b=1&k=v+w%7E");
  EXPECT_EQ(with_query("https://x.test/a", "*-._", "!"), "https://x.test/a?*-._=%21");
  EXPECT_EQ(with_query("https://x.test/a?", "k", "v"), "https://x.test/a?k=v");
  // A fragment stays at the end, after the new query, and text without a scheme comes back
  // unchanged.
  EXPECT_EQ(with_query("https://x.test/a#top", "k", "v"), "https://x.test/a?k=v#top");
  EXPECT_EQ(with_query("not a url", "k", "v"), "not a url");
}

TEST(SongInfoText, PathEncodeKeepsSubDelimiters) {
  EXPECT_EQ(path_encode("az09!$&'()*+,-.;=@_~"), "az09!$&'()*+,-.;=@_~");
  // Space, / : ? # and % are escaped, and é becomes its UTF-8 bytes %C3%A9.
  EXPECT_EQ(path_encode(" /:?#%\u00E9"), "%20%2F%3A%3F%23%25%C3%A9");
}

TEST(SongInfoText, NormalizeIgnoresCaseAccentsAndPunctuation) {
  // '&' becomes "and", case is folded, and spaces are dropped.
  EXPECT_EQ(normalize("Salt & Pepper Trio"), normalize("salt and pepper trio"));
  EXPECT_EQ(normalize("Salt & Pepper Trio"), "saltandpeppertrio");
  EXPECT_EQ(normalize("Beyonc\u00E9!"), "beyonce");
  // The accent on é is stripped, but ø is kept, while the hyphen, the space and № are removed.
  EXPECT_EQ(normalize("M\u00F8-ller \u2116 2"), "m\u00F8ller2");
}

TEST(SongInfoText, FindAsciiCaseInsensitiveAtCharacterBoundaries) {
  // The result is the byte index of the match: " By " starts at index 1.
  EXPECT_EQ(find_ascii_case_insensitive("a By b", " by "), 1u);
  EXPECT_EQ(find_ascii_case_insensitive("nothing", " by "), nullopt);
  EXPECT_EQ(find_ascii_case_insensitive("ab", "abc"), nullopt);
}

// "Strict" here means a missing or non-array results field fails, as do a non-object track, a
// typed field of the wrong type, a duplicate key at the top level or in a track, and truncated
// JSON. Unknown fields and duplicates inside them are ignored.
TEST(Itunes, ParseResponseIsStrict) {
  struct Case {
    const char* body;
    bool parses;
  };
  const Case cases[] = {
      {R"({"results":[]})", true},
      {R"({"resultCount":1,"results":[{"artistName":null,"other":{"x":1,"x":2}}]})", true},
      {R"({"results":[{"artistName":"a"}],"extra":[1,1]})", true},
      {R"({})", false},
      {R"({"results":{}})", false},
      {R"({"results":[1]})", false},
      {R"({"results":[{"releaseDate":2001}]})", false},
      {R"({"results":[{"artistName":"a","artistName":"b"}]})", false},
      {R"({"results":[],"results":[]})", false},
      {R"({"results":[)", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(itunes::parse_response(c.body).has_value(), c.parses) << c.body;
}

// Among the tracks whose artist matches, ignoring case, the earliest release date wins, and a tie
// goes to the first track. With no artist, or no match, the first track is chosen, and an empty
// list gives nullptr.
TEST(Itunes, ChooseTheEarliestMatchingTrack) {
  using itunes::Track;
  const std::vector<Track> tracks = {
      {.artist_name = "Someone Else", .release_date = "1990-01-01"},
      {.artist_name = "Nina Blue & Band", .release_date = "2005-01-01"},
      {.artist_name = "nina blue", .release_date = "2001-01-01"},
      {.artist_name = "Nina Blue", .release_date = "2001-01-01", .artwork_url_100 = "second"},
      {.artist_name = "Nina Blue"},
  };
  EXPECT_EQ(itunes::choose(tracks, std::string("Nina Blue")), &tracks[2]);
  EXPECT_EQ(itunes::choose(tracks, std::nullopt), &tracks[0]);
  EXPECT_EQ(itunes::choose(tracks, std::string("Nobody")), &tracks[0]);
  const std::vector<Track> undated = {{.artist_name = "Nina Blue"}, {.release_date = "9999-12"}};
  // The dated track has no matching artist, so the undated track that matches is chosen over it.
  EXPECT_EQ(itunes::choose(undated, std::string("Nina Blue")), &undated[0]);
  EXPECT_EQ(itunes::choose({}, std::nullopt), nullptr);
}

TEST(Itunes, ArtworkAndYear) {
  // Every 100x100bb marker is replaced, in the query too, and an address without the marker is
  // left unchanged.
  EXPECT_EQ(itunes::artwork_600("https://a/100x100bb.jpg?100x100bb"),
            "https://a/600x600bb.jpg?600x600bb");
  EXPECT_EQ(itunes::artwork_600("https://a/cover.jpg"), "https://a/cover.jpg");
  EXPECT_EQ(text::first_chars("2001-05-01T00:00:00Z", 4), "2001");
  // The count is in characters, not bytes: five é are ten bytes, and the result is four é. A
  // shorter string comes back whole.
  EXPECT_EQ(text::first_chars("\u00E9\u00E9\u00E9\u00E9\u00E9", 4), "\u00E9\u00E9\u00E9\u00E9");
  EXPECT_EQ(text::first_chars("19", 4), "19");
}

}  // namespace
}  // namespace halcyra::song_info
