#pragma once
// Writes MPEG transport-stream segments for tests: a PAT and a PMT at the start of every
// segment, then AAC (stream type 0x0F) and timed ID3 (stream type 0x15, with the metadata
// descriptors players look for) as PES packets with PTS. Also builds single packets and
// tables so that tests can break them on purpose.
//
//   TsSegmentWriter w;
//   w.id3(id3_tag(3, {text_frame("TIT2", latin1_body("Song"))}), 0);
//   for (auto& frame : split_adts(adts)) w.audio(frame, pts += 1920);
//   std::string segment = w.bytes();

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace halcyra::test_support {

inline constexpr std::uint16_t TS_PMT_PID = 0x1000;
inline constexpr std::uint16_t TS_AUDIO_PID = 0x0101;
inline constexpr std::uint16_t TS_ID3_PID = 0x0102;

struct TsElementaryStream {
  std::uint8_t stream_type;  // 0x0F AAC, 0x15 timed ID3, anything else to be ignored
  std::uint16_t pid;
};

// One 188-byte packet carrying as much of `payload` as fits; a shorter payload is padded
// with adaptation-field stuffing. `adaptation` forces an adaptation field of at least that
// many bytes after its length byte.
std::string ts_packet(std::uint16_t pid, bool unit_start, std::string_view payload,
                      std::uint8_t continuity = 0, std::size_t adaptation = 0);
// A program association table section (pointer field included) naming one PMT PID.
std::string pat_section(std::uint16_t pmt_pid);
// A program map table section (pointer field included) listing `streams`.
std::string pmt_section(const std::vector<TsElementaryStream>& streams);
// A PES packet: start code, stream id, lengths, a 33-bit PTS and `payload`.
std::string pes_packet(std::uint8_t stream_id, std::string_view payload, std::uint64_t pts);

class TsSegmentWriter {
 public:
  // Starts the segment with its PAT and PMT (AAC and ID3 streams, or only those given).
  TsSegmentWriter();
  explicit TsSegmentWriter(std::vector<TsElementaryStream> streams);

  // One ADTS frame (or several) as one audio PES.
  void audio(std::string_view adts, std::uint64_t pts);
  // One ID3 tag as one timed-metadata PES.
  void id3(std::string_view tag, std::uint64_t pts);
  // Any PES split into packets of `pid`.
  void pes(std::uint16_t pid, std::string_view pes);

  const std::string& bytes() const { return out_; }

 private:
  std::string out_;
  std::vector<std::uint8_t> continuity_ = std::vector<std::uint8_t>(0x2000, 0);
};

// Splits an ADTS byte stream into its frames (stops at the first byte that is no frame).
std::vector<std::string> split_adts(std::string_view adts);

// ID3v2 building blocks.
struct Id3Frame {
  std::string id;    // "TIT2", or "TT2" in version 2
  std::string body;  // encoding byte and text, see the *_body helpers
};
// A text-frame body with encoding 0 (ISO 8859-1) or 3 (UTF-8) and these bytes.
std::string text_body(std::uint8_t encoding, std::string_view bytes);
// A UTF-16 body (encoding 1 or 2) with a byte-order mark FF FE (little-endian), FE FF
// (big-endian) or none (big-endian).
enum class Bom { LittleEndian, BigEndian, None };
std::string utf16_body(std::uint8_t encoding, std::u16string_view text, Bom bom);
// A whole tag of that major version (2, 3 or 4); `declared_size` overrides the size field.
std::string id3_tag(std::uint8_t version, const std::vector<Id3Frame>& frames,
                    std::int64_t declared_size = -1);
// A packed-audio segment: an ID3 tag with TPE1 and TIT2 (left out when empty) followed by
// the ADTS bytes.
std::string packed_audio_segment(std::string_view artist, std::string_view title,
                                 std::string_view adts, std::uint8_t version = 4);

}  // namespace halcyra::test_support
