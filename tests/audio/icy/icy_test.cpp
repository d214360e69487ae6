/*
 * Tests ICY metadata handling. This covers parsing the icy-metaint header value, pulling a title
 * from a metadata block, IcyReader (which removes the interleaved blocks from a stream and reports
 * titles through a callback), and fetch_stream_title over HTTP. make_stream builds a body together
 * with the exact audio bytes it contains, so a reader's output can be compared byte for byte at
 * every read size.
 */
#include "audio/icy/icy.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/byte_helpers.h"
#include "support/http_server.h"

namespace halcyra::audio::icy {
namespace {

using test_support::bytes_of;
using test_support::MemoryReader;
using namespace std::chrono_literals;
using namespace std::string_literals;
using test_support::HttpServer;
using test_support::Reply;

struct MetaintCase {
  std::string value;
  std::optional<std::size_t> expected;
};

// Accepted: decimal digits with at most one leading '+' and surrounding ASCII whitespace, valued 1
// through 1048576. Zero, signs other than one '+', hex, exponents, inner spaces, a trailing
// non-breaking space, control bytes and overflowing values all give nullopt.
TEST(Metaint, AcceptsOnlyAPlainNumberInRange) {
  const std::vector<MetaintCase> cases = {
      {"16000", 16000},
      {"  16000\t", 16000},
      {"+8192", 8192},
      {"1", 1},
      {"1048576", 1048576},
      {"0", std::nullopt},
      {"1048577", std::nullopt},
      {"-5", std::nullopt},
      {"16000x", std::nullopt},
      {"16 000", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"+", std::nullopt},
      {"++5", std::nullopt},
      {"0x10", std::nullopt},
      {"1e3", std::nullopt},
      {"99999999999999999999999", std::nullopt},
      {"16000\xC2\xA0", std::nullopt},
      {"160\x01"
       "00",
       std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(metaint(std::string_view(c.value)), c.expected) << c.value;
}

struct TitleCase {
  std::string block;
  std::optional<std::string> expected;
};

// From the cases: the first StreamTitle found wins, even after other bytes, and a doubled quote
// stays as is. NUL bytes are dropped, and surrounding whitespace, including a Unicode em space, is
// trimmed. Bytes that aren't valid UTF-8 are read as Latin-1, so E9 becomes C3 A9.
// Direction-override characters are removed. An empty result gives nullopt.
TEST(ParseStreamTitle, Table) {
  const std::vector<TitleCase> cases = {
      {"StreamTitle='Artist - Song';StreamUrl='';", "Artist - Song"},
      {"StreamTitle='It''s';", "It''s"},
      {"StreamTitle='Rock 'n' Roll", "Rock"},
      {"StreamTitle='';", std::nullopt},
      {"StreamTitle='  ';", std::nullopt},
      {"StreamUrl='x';", std::nullopt},
      {"", std::nullopt},
      {"StreamTitle='No end", "No end"},
      {"StreamTitle='  Padded  ';\0\0\0\0\0\0"s, "Padded"},
      {"StreamTitle='A\0B';"s, "AB"},
      {"StreamTitle='\0\0';"s, std::nullopt},
      {"xxStreamTitle='Later';", "Later"},
      {"StreamTitle='First';StreamTitle='Second';", "First"},
      {"StreamTitle='Caf\xE9';", "Caf\xC3\xA9"},
      {"StreamTitle='Caf\xC3\xA9 \xE2\x80\x94 Bar';", "Caf\xC3\xA9 \xE2\x80\x94 Bar"},
      {"StreamTitle='\xE2\x80\x83Wide space\xE2\x80\x83';", "Wide space"},
      {"StreamTitle='\xFF\xFE';", "\xC3\xBF\xC3\xBE"},
      // A right-to-left override would reverse the title and what follows it on screen.
      {"StreamTitle='\xE2\x80\xAE"
       "Song\xE2\x81\xA6';",
       "Song"},
      {"StreamTitle='\xE2\x80\xAE';", std::nullopt},
      // Latin-1 doubles in UTF-8: a full block's title is cut between two characters.
      {"StreamTitle='" + std::string(4000, '\xE9') + "';",
       [] {
         // Each Latin-1 E9 becomes the two bytes C3 A9. The expected title holds as many whole
         // pairs as fit in MAX_TITLE_BYTES, so the cut never splits a character.
         std::string cut;
         while (cut.size() + 2 <= MAX_TITLE_BYTES) cut += "\xC3\xA9";
         return cut;
       }()},
  };
  for (const auto& c : cases) {
    const auto bytes = bytes_of(c.block);
    EXPECT_EQ(parse_stream_title(bytes), c.expected) << c.block;
  }
}

// An ICY body: audio bytes 0, 1, 2, ... with a metadata block after every `interval` of them.
struct IcyStream {
  std::string body;
  std::string audio;
};

// Each metadata text follows interval audio bytes, as a length byte counting 16-byte blocks, then
// the text padded with NULs. For example, "StreamTitle='One';" is 18 bytes, so it takes 2 blocks:
// length byte 2, then 14 NULs. An empty text gives a lone 0 byte. tail adds audio after the last
// block.
IcyStream make_stream(std::size_t interval, const std::vector<std::string>& metadata,
                      std::size_t tail) {
  IcyStream s;
  auto add_audio = [&](std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      // Audio byte values vary along the stream, so a dropped, repeated or shifted byte changes
      // the comparison.
      const char c = static_cast<char>(s.audio.size() * 7 % 251);
      s.audio += c;
      s.body += c;
    }
  };
  for (const auto& text : metadata) {
    add_audio(interval);
    const std::size_t blocks = (text.size() + 15) / 16;
    s.body += static_cast<char>(blocks);
    s.body += text + std::string(blocks * 16 - text.size(), '\0');
  }
  add_audio(tail);
  return s;
}

struct Read {
  std::string audio;
  std::vector<std::string> titles;
};

// Reads until a read returns 0 or fails; a failure also fails the test. The titles gathered by the
// reader's callback are copied into the result at the end.
Read read_all(IcyReader<MemoryReader>& reader, std::vector<std::string>& titles,
              std::size_t read_size) {
  Read out;
  std::vector<std::byte> buffer(read_size);
  for (;;) {
    auto got = reader.read(buffer);
    EXPECT_TRUE(got) << got.error().full();
    if (!got || *got == 0) break;
    out.audio += test_support::text_of(std::span(buffer).first(*got));
  }
  out.titles = titles;
  return out;
}

// Every read size from 1 to the whole body is tried, against inner readers that hand over at most
// 1 byte, 3 bytes or everything per read. The empty block, the StreamUrl-only block and the
// 4080-byte block of 'z' give no title. "One" arriving twice is reported twice.
TEST(IcyReader, GivesTheAudioAloneAndEveryTitleAtEveryReadSize) {
  const auto stream =
      make_stream(13,
                  {"StreamTitle='One';", "", "StreamTitle='One';", "StreamUrl='http://x/';",
                   std::string(255 * 16, 'z'), "StreamTitle='Two';StreamUrl='';"},
                  5);
  const std::vector<std::string> expected_titles = {"One", "One", "Two"};
  // The second MemoryReader argument caps how many bytes each inner read returns, so block
  // boundaries fall at every offset within a read.
  for (std::size_t inner_max : {std::size_t{1}, std::size_t{3}, SIZE_MAX}) {
    for (std::size_t size = 1; size <= stream.body.size(); ++size) {
      std::vector<std::string> titles;
      IcyReader reader(MemoryReader(stream.body, inner_max), 13,
                       [&](std::string t) { titles.push_back(std::move(t)); });
      const Read got = read_all(reader, titles, size);
      ASSERT_EQ(got.audio, stream.audio) << "read size " << size << ", inner " << inner_max;
      ASSERT_EQ(got.titles, expected_titles) << "read size " << size << ", inner " << inner_max;
    }
  }
}

// A 16000-byte interval, as stations use, read in sizes below, at and just past one interval, and
// far above it.
TEST(IcyReader, StationIntervalHidesEveryBlockFromTheDecoder) {
  const auto stream = make_stream(16000, {"StreamTitle='A';", "", "StreamTitle='B';"}, 700);
  for (std::size_t size : {std::size_t{1000}, std::size_t{4096}, std::size_t{16000},
                           std::size_t{16001}, std::size_t{65536}}) {
    std::vector<std::string> titles;
    IcyReader reader(MemoryReader(stream.body), 16000,
                     [&](std::string t) { titles.push_back(std::move(t)); });
    const Read got = read_all(reader, titles, size);
    EXPECT_EQ(got.audio, stream.audio) << size;
    EXPECT_EQ(got.titles, (std::vector<std::string>{"A", "B"})) << size;
  }
}

TEST(IcyReader, ZeroLengthBlocksPassTheAudioThroughWithoutTitles) {
  const auto stream = make_stream(10, {"", "", ""}, 4);
  std::vector<std::string> titles;
  IcyReader reader(MemoryReader(stream.body), 10, [&](std::string t) { titles.push_back(t); });
  EXPECT_EQ(read_all(reader, titles, 7).audio, stream.audio);
  EXPECT_TRUE(titles.empty());
}

// An interval of 0 turns off metadata parsing, so even a valid-looking block passes through as
// audio.
TEST(IcyReader, WithoutAnIntervalEverythingIsAudio) {
  const std::string body = "\x01StreamTitle='Not metadata';";
  std::vector<std::string> titles;
  IcyReader reader(MemoryReader(body), 0, [&](std::string t) { titles.push_back(t); });
  EXPECT_EQ(read_all(reader, titles, 5).audio, body);
  EXPECT_TRUE(titles.empty());
}

TEST(IcyReader, ABodyEndingInsideMetadataFailsAsAnEarlyEnd) {
  const auto whole = make_stream(8, {"StreamTitle='Cut';"}, 0).body;
  // Cut where the length byte is due, after it, and inside the block.
  for (std::size_t cut : {std::size_t{8}, std::size_t{9}, std::size_t{12}, whole.size() - 1}) {
    IcyReader reader(MemoryReader(whole.substr(0, cut)), 8, [](std::string) {});
    std::vector<std::byte> buffer(64);
    auto first = reader.read(buffer);
    ASSERT_TRUE(first);
    // The first read returns only the 8 audio bytes before the block. The second read reaches the
    // cut and must fail with IoUnexpectedEnd.
    EXPECT_EQ(*first, 8u);
    auto second = reader.read(buffer);
    ASSERT_FALSE(second) << cut;
    EXPECT_EQ(second.error().kind(), Error::Kind::IoUnexpectedEnd);
  }
}

TEST(IcyReader, InnerErrorsComeBackUnchanged) {
  IcyReader reader(MemoryReader("abc").fail_at_end(Error::io("socket broke")), 0,
                   [](std::string) {});
  std::vector<std::byte> buffer(8);
  ASSERT_EQ(*reader.read(buffer), 3u);
  auto failed = reader.read(buffer);
  ASSERT_FALSE(failed);
  // The inner reader's error passes through with its message as is, not wrapped.
  EXPECT_EQ(failed.error().full(), "socket broke");
}

std::string icy_body(std::size_t interval, const std::vector<std::string>& metadata) {
  return make_stream(interval, metadata, 0).body;
}

Reply icy_reply(std::string body, std::size_t interval) {
  return Reply::ok(std::move(body)).header("icy-metaint", std::to_string(interval));
}

// The title is searched for in at most three blocks: it is found in the first or the third, but a
// title in the fourth is not reached. The request must ask for metadata with Icy-MetaData: 1.
TEST(FetchStreamTitle, FindsTheTitleInTheFirstThreeBlocks) {
  HttpServer server;
  server.route("/first", icy_reply(icy_body(100, {"StreamTitle='Now';"}), 100));
  server.route("/third",
               icy_reply(icy_body(50, {"", "StreamUrl='u';", "StreamTitle='Late';"}), 50));
  server.route("/fourth", icy_reply(icy_body(50, {"", "", "", "StreamTitle='Too late';"}), 50));
  EXPECT_EQ(fetch_stream_title(server.url("/first")), "Now");
  EXPECT_EQ(fetch_stream_title(server.url("/third")), "Late");
  EXPECT_EQ(fetch_stream_title(server.url("/fourth")), std::nullopt);
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].header("Icy-MetaData"), "1");
}

// A 404, a reply without icy-metaint, an interval of 0, a body cut after 10 audio bytes, the
// length byte and 3 bytes of the block, and a refused connection each give nullopt.
TEST(FetchStreamTitle, EveryProblemGivesNoTitle) {
  HttpServer server;
  server.route("/missing", Reply::status(404, icy_body(10, {"StreamTitle='x';"})));
  server.route("/plain", Reply::ok(icy_body(10, {"StreamTitle='x';"})));
  server.route("/bad-interval", icy_reply(icy_body(10, {"StreamTitle='x';"}), 0));
  server.route("/cut", icy_reply(icy_body(10, {"StreamTitle='x';"}).substr(0, 14), 10));
  EXPECT_EQ(fetch_stream_title(server.url("/missing")), std::nullopt);
  EXPECT_EQ(fetch_stream_title(server.url("/plain")), std::nullopt);
  EXPECT_EQ(fetch_stream_title(server.url("/bad-interval")), std::nullopt);
  EXPECT_EQ(fetch_stream_title(server.url("/cut")), std::nullopt);
  EXPECT_EQ(fetch_stream_title("http://127.0.0.1:1/closed"), std::nullopt);
}

TEST(FetchStreamTitle, ReadsNoMoreThanThreeBlocks) {
  HttpServer server;
  // After three empty blocks the server stalls: a fourth read would wait for the time-out.
  server.route("/stall",
               Reply::ok(icy_body(4000, {"", "", ""})).stall().header("icy-metaint", "4000"));
  // Three empty blocks end the body and the server then stalls, so returning well inside 5 s shows
  // that no fourth block was waited for.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(fetch_stream_title(server.url("/stall")), std::nullopt);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

}  // namespace
}  // namespace halcyra::audio::icy
