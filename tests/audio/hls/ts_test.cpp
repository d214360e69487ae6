/*
 * Tests TsDemuxer on hand-built 188-byte packets from the test writer, on malformed input, and on
 * whole segments from TsSegmentWriter and ffmpeg; a further test checks with ffprobe that the
 * writer's output is a valid segment. demux() pushes packets in order, keeps each PES the demuxer
 * returns, then adds whatever finish() flushes. So a case's expected list shows both which PES are
 * produced and when they complete. A PES completes when the next one starts on its PID, or at
 * finish().
 */
#include "audio/hls/ts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "audio/hls/test_bytes.h"
#include "support/hls_media.h"
#include "support/ts_writer.h"

namespace halcyra::audio::hls {
namespace {

using namespace test_support;
using Packets = std::vector<std::string>;

// A comparable copy of a Pes, so whole result lists can be checked with one EXPECT_EQ.
struct Out {
  PesKind kind;
  std::string payload;
  bool operator==(const Out&) const = default;
};

// gtest calls this to print an Out in failure messages.
void PrintTo(const Out& o, std::ostream* os) {
  *os << (o.kind == PesKind::Audio ? "Audio" : "Id3") << " \"" << o.payload << "\"";
}

// Every PES in the order the demultiplexer hands them over, then those left at the end
// sorted by payload (finish() has no order).
std::vector<Out> demux(const Packets& packets) {
  TsDemuxer demuxer;
  std::vector<Out> out;
  const auto add = [&](std::vector<Pes> done) {
    for (auto& pes : done) out.push_back({pes.kind, as_string(pes.payload)});
  };
  for (const auto& p : packets) add(demuxer.push(as_bytes(p)));
  // The index where finish()'s output begins. Only that tail is sorted, so the order of PES
  // completed by push() is still checked.
  const std::size_t completed = out.size();
  add(demuxer.finish());
  std::sort(out.begin() + static_cast<std::ptrdiff_t>(completed), out.end(),
            [](const Out& a, const Out& b) { return a.payload < b.payload; });
  return out;
}

// A PAT on PID 0 that maps the program to TS_PMT_PID.
std::string pat() {
  return ts_packet(0, true, pat_section(TS_PMT_PID));
}
// By default the PMT lists an audio stream of type 0x0F and an ID3 stream of type 0x15. The "other
// stream types ignored" case shows that an entry of type 0x1B is not demuxed.
std::string pmt(std::vector<TsElementaryStream> streams = {{0x0F, TS_AUDIO_PID},
                                                           {0x15, TS_ID3_PID}}) {
  return ts_packet(TS_PMT_PID, true, pmt_section(streams));
}
std::string audio_start(std::string_view data) {
  // Starts an audio PES with stream id 0xC0 and timestamp 0, with the unit-start flag set.
  return ts_packet(TS_AUDIO_PID, true, pes_packet(0xC0, data, 0));
}
// Raw payload with the unit-start flag clear. It only extends a PES already started on the PID.
std::string audio_more(std::string_view data) {
  return ts_packet(TS_AUDIO_PID, false, data);
}
std::string with_byte(std::string p, std::size_t at, char value) {
  p[at] = value;
  return p;
}

struct Case {
  const char* name;
  Packets packets;
  std::vector<Out> expected;
};

TEST(TsDemuxer, CasesOfPacketsAndTables) {
  // The ID3 PES uses stream id 0xBD on the ID3 PID.
  const std::string id3_pes = ts_packet(TS_ID3_PID, true, pes_packet(0xBD, "ID3-tag", 0));
  std::string no_payload = audio_more("x");
  // Byte 3 holds the adaptation-field control bits. 0x20 means an adaptation field and no payload,
  // so the packet adds nothing.
  no_payload[3] = '\x20';  // adaptation field only
  std::string payload_past_end = audio_more("x");
  payload_past_end[4] = '\xB7';  // adaptation length 183: payload would start at 188
  // The pointer field must leave the table inside the payload.
  const auto pat_with_pointer = [](std::size_t pointer, std::string filler) {
    std::string payload = pat_section(TS_PMT_PID);
    // Byte 0 of the section is the pointer field, and the filler is inserted right after it, so a
    // pointer of 3 skips "xyz".
    payload[0] = static_cast<char>(pointer);
    return ts_packet(0, true, payload.insert(1, filler));
  };
  // Pointers of pat_payload - 1 and pat_payload put the table's start at or past the payload's
  // end, and the demuxer must read nothing from them.
  const std::size_t pat_payload = pat_section(TS_PMT_PID).size();
  const std::string pat_network_first = ts_packet(0, true, [] {
    // Entry for program 0 (network PID 0x0010) first, then the real program.
    std::string s = pat_section(TS_PMT_PID);
    std::string entry("\x00\x00\xE0\x10", 4);
    // Offset 9 is the pointer byte plus the 8-byte section header, so the program-0 entry goes in
    // front of the real program's.
    s.insert(9, entry);
    s[3] = static_cast<char>(s[3] + 4);  // section length (CRC is not checked)
    return s;
  }());
  // A section that claims 1000 bytes: read up to the bytes present.
  std::string long_pmt = pmt();
  // Bytes 6 and 7 are the PMT's section length, after the 4-byte packet header, the pointer and
  // the table id. Nibble 3 with 0xE8 gives 0x3E8, which is 1000.
  long_pmt[6] = static_cast<char>((long_pmt[6] & 0xF0) | 0x03);
  long_pmt[7] = '\xE8';
  // A stream entry whose info length runs past the section: nothing after it is read.
  const std::string pmt_bad_info = ts_packet(TS_PMT_PID, true, [] {
    std::string s = pmt_section({{0x0F, TS_AUDIO_PID}, {0x15, TS_ID3_PID}});
    // The + 3 steps over the stream type and PID to the high byte of the entry's info length. 0xFF
    // makes that length run past the section, so the ID3 entry after it is never seen and its PES
    // is dropped.
    s[1 + 12 + 17 + 3] = '\xFF';  // audio entry (after the program info): info length 0xFxx
    return s;
  }());

  // In these cases a packet is used only if it is exactly 188 bytes and starts with 0x47. A PID is
  // ignored until the PAT and then the PMT map it. A PES needs a unit start, a 00 00 01 prefix, a
  // full 9-byte header and a header length within the data. In "audio and id3" both PES complete
  // at finish(), and the payload sort puts "ID3-tag" before "abc".
  const std::vector<Case> cases = {
      {"audio and id3",
       {pat(), pmt(), audio_start("abc"), id3_pes},
       {{PesKind::Id3, "ID3-tag"}, {PesKind::Audio, "abc"}}},
      {"continuation appends",
       {pat(), pmt(), audio_start("abc"), audio_more("def")},
       {{PesKind::Audio, "abcdef"}}},
      {"packet of 187 bytes", {pat(), pmt(), audio_start("abc").substr(0, 187)}, {}},
      {"packet of 189 bytes", {pat(), pmt(), audio_start("abc") + "x"}, {}},
      {"no sync byte", {pat(), pmt(), with_byte(audio_start("abc"), 0, 0x46)}, {}},
      {"no payload", {pat(), pmt(), audio_start("abc"), no_payload}, {{PesKind::Audio, "abc"}}},
      {"payload start beyond the packet",
       {pat(), pmt(), audio_start("abc"), payload_past_end},
       {{PesKind::Audio, "abc"}}},
      {"audio before the pmt",
       {pat(), audio_start("early"), pmt(), audio_start("late")},
       {{PesKind::Audio, "late"}}},
      {"pmt before the pat", {pmt(), pat(), audio_start("abc")}, {}},
      {"continuation without a start",
       {pat(), pmt(), audio_more("orphan"), audio_start("abc")},
       {{PesKind::Audio, "abc"}}},
      {"two pes of one pid",
       {pat(), pmt(), audio_start("first"), audio_start("second")},
       {{PesKind::Audio, "first"}, {PesKind::Audio, "second"}}},
      {"pes without start code",
       {pat(), pmt(), ts_packet(TS_AUDIO_PID, true, "\x00\x00\x02\xC0xxxxxxxxxx")},
       {}},
      {"pes shorter than its header",
       {pat(), pmt(), ts_packet(TS_AUDIO_PID, true, std::string("\0\0\1\xC0\0\0\x80\0", 8))},
       {}},
      {"pes header length beyond the data",
       {pat(), pmt(), with_byte(audio_start("abc"), 188 - 17 + 8, '\x7F')},
       {}},
      {"other stream types ignored",
       {pat(), pmt({{0x1B, TS_AUDIO_PID}, {0x15, TS_ID3_PID}}), audio_start("video"), id3_pes},
       {{PesKind::Id3, "ID3-tag"}}},
      {"network entry skipped",
       {pat_network_first, pmt(), audio_start("abc")},
       {{PesKind::Audio, "abc"}}},
      {"pat without unit start", {with_byte(pat(), 1, 0x00), pmt(), audio_start("abc")}, {}},
      {"pointer field skips filler",
       {pat_with_pointer(3, "xyz"), pmt(), audio_start("abc")},
       {{PesKind::Audio, "abc"}}},
      {"pointer field to the payload end",
       {pat_with_pointer(pat_payload - 1, ""), pmt(), audio_start("abc")},
       {}},
      {"pointer field beyond the payload",
       {pat_with_pointer(pat_payload, ""), pmt(), audio_start("abc")},
       {}},
      {"section longer than the packet",
       {pat(), long_pmt, audio_start("abc")},
       {{PesKind::Audio, "abc"}}},
      {"stream info beyond the section",
       {pat(), pmt_bad_info, audio_start("abc"), id3_pes},
       {{PesKind::Audio, "abc"}}},
      {"adaptation field before payload",
       {pat(), pmt(), ts_packet(TS_AUDIO_PID, true, pes_packet(0xC0, "abc", 0), 0, 20)},
       {{PesKind::Audio, "abc"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(demux(c.packets), c.expected) << c.name;
}

// Empty input, 188 zero bytes without the sync byte, a bare 4-byte header and 1000 sync bytes are
// all rejected. Nothing is buffered from them: finish() returns nothing and take() on the audio
// PID comes back empty.
TEST(TsDemuxer, MalformedPacketsChangeNothing) {
  TsDemuxer demuxer;
  const std::string header_only("\x47\x40\x00\x10", 4);
  for (const std::string& bad :
       {std::string(), std::string(188, '\0'), header_only, std::string(1000, '\x47')}) {
    EXPECT_TRUE(demuxer.push(as_bytes(bad)).empty());
  }
  EXPECT_TRUE(demuxer.finish().empty());
  EXPECT_FALSE(demuxer.take(TS_AUDIO_PID));
}

TEST(TsDemuxer, WriterSegmentComesBackWhole) {
  const std::string adts = ffmpeg_adts(0.5);
  const auto frames = split_adts(adts);
  ASSERT_GT(frames.size(), 10u);
  TsSegmentWriter writer;
  writer.id3("tag-one", 0);
  std::uint64_t pts = 0;
  // Each frame gets a timestamp 2090 higher than the last, and the second tag is timed after the
  // last frame.
  for (const auto& f : frames) writer.audio(f, pts += 2090);
  writer.id3("tag-two", pts);

  TsDemuxer demuxer;
  std::string audio;
  std::vector<std::string> tags;
  const auto take = [&](std::vector<Pes> done) {
    // Audio payloads are concatenated, while each ID3 payload starts a new string in tags.
    for (auto& pes : done)
      (pes.kind == PesKind::Audio ? audio : tags.emplace_back()) += as_string(pes.payload);
  };
  const std::string& bytes = writer.bytes();
  // The writer emits whole 188-byte packets only, so the loop below feeds one packet per push.
  ASSERT_EQ(bytes.size() % 188, 0u);
  for (std::size_t at = 0; at < bytes.size(); at += 188)
    take(demuxer.push(as_bytes(bytes).subspan(at, 188)));
  take(demuxer.finish());
  // The demuxed audio must equal the ADTS input byte for byte, and the tags must come back in
  // written order.
  EXPECT_EQ(audio, adts);
  EXPECT_EQ(tags, (std::vector<std::string>{"tag-one", "tag-two"}));
}

// Runs ffprobe through popen and returns its output, one codec name per line. If popen fails, the
// pipe is null and the result is empty.
std::string ffprobe_codecs(const std::filesystem::path& file) {
  const std::string command =
      "ffprobe -v error -show_entries stream=codec_name -of csv=p=0 '" + file.string() + "'";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::string out;
  char buffer[256];
  while (pipe && fgets(buffer, sizeof buffer, pipe.get())) out += buffer;
  return out;
}

// Writes one segment to a temporary file and checks that ffprobe finds both an aac stream and a
// timed_id3 stream in it.
TEST(TsSegmentWriter, FfprobeSeesAacAndTimedId3) {
  TempDir dir;
  TsSegmentWriter writer;
  writer.id3(id3_tag(4, {{"TIT2", text_body(3, "Song")}}), 0);
  std::uint64_t pts = 0;
  for (const auto& f : split_adts(ffmpeg_adts(0.5))) writer.audio(f, pts += 2090);
  const auto file = dir.path() / "segment.ts";
  FILE* out = fopen(file.c_str(), "wb");
  ASSERT_TRUE(out);
  fwrite(writer.bytes().data(), 1, writer.bytes().size(), out);
  fclose(out);
  const std::string codecs = ffprobe_codecs(file);
  EXPECT_NE(codecs.find("aac"), std::string::npos) << codecs;
  EXPECT_NE(codecs.find("timed_id3"), std::string::npos) << codecs;
}

TEST(TsDemuxer, AudioOfAnFfmpegSegmentEqualsFfmpegsAdtsExtraction) {
  TempDir dir;
  const auto ts = dir.path() / "seg.ts";
  const auto adts = dir.path() / "seg.aac";
  // ffmpeg encodes a 3-second stereo sine wave into a transport stream. The second run copies that
  // stream's audio out as raw ADTS without re-encoding, which gives the reference bytes.
  run_ffmpeg("-f lavfi -i sine=frequency=1000:duration=3 -ac 2 -c:a aac -f mpegts '" + ts.string() +
             "'");
  run_ffmpeg("-i '" + ts.string() + "' -map 0:a -c copy -f adts '" + adts.string() + "'");
  const std::string bytes = read_file(ts);
  TsDemuxer demuxer;
  std::string audio;
  const auto take = [&](std::vector<Pes> done) {
    for (auto& pes : done)
      if (pes.kind == PesKind::Audio) audio += as_string(pes.payload);
  };
  // Only whole 188-byte packets are pushed. Any trailing partial packet is left out.
  for (std::size_t at = 0; at + 188 <= bytes.size(); at += 188)
    take(demuxer.push(as_bytes(bytes).subspan(at, 188)));
  take(demuxer.finish());
  const std::string expected = read_file(adts);
  // Guards against an empty or near-empty extraction making the comparison meaningless.
  ASSERT_GT(expected.size(), 10000u);
  // Compared with == inside EXPECT_TRUE, so a failure prints only the two sizes, not the binary
  // contents.
  EXPECT_TRUE(audio == expected) << audio.size() << " bytes vs " << expected.size();
}

}  // namespace
}  // namespace halcyra::audio::hls
