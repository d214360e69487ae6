/*
 * Builds MPEG transport streams and ID3 tags byte by byte for tests. Free functions make the
 * single pieces: 188-byte TS packets padded through the adaptation field, PAT and PMT sections
 * with an MPEG CRC-32, PES packets carrying a PTS, and ID3 tags with their text frame bodies.
 * TsSegmentWriter appends a PAT packet and a PMT packet when it is built. It then splits each
 * audio or ID3 PES over as many packets as needed, with a continuity counter per PID. split_adts
 * and packed_audio_segment work on ADTS bytes directly, for segments with no transport stream.
 */
#include "support/ts_writer.h"

#include <algorithm>
#include <stdexcept>

namespace halcyra::test_support {
namespace {

constexpr std::size_t PACKET = 188;
constexpr std::uint8_t AUDIO_STREAM_ID = 0xC0;
constexpr std::uint8_t PRIVATE_STREAM_1 = 0xBD;

// Writes the low 16 bits big-endian and drops higher bits.
void put16(std::string& out, unsigned value) {
  out += static_cast<char>((value >> 8) & 0xFF);
  out += static_cast<char>(value & 0xFF);
}

// MSB-first CRC-32 with polynomial 0x04C11DB7, an initial value of all ones and no final
// inversion, as MPEG sections use.
std::uint32_t mpeg_crc32(std::string_view bytes) {
  std::uint32_t crc = 0xFFFFFFFF;
  for (char c : bytes) {
    crc ^= static_cast<std::uint32_t>(static_cast<std::uint8_t>(c)) << 24;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x80000000) ? (crc << 1) ^ 0x04C11DB7 : crc << 1;
  }
  return crc;
}

// table_id, lengths, the fixed syntax fields, `body` and the CRC, behind a zero pointer field.
std::string section(std::uint8_t table_id, std::uint16_t id_field, std::string_view body) {
  std::string s;
  s += static_cast<char>(table_id);
  // 0xB000 sets the section syntax indicator and the reserved bits. The 12-bit length counts the 5
  // fixed bytes after it, the body and the 4-byte CRC; e.g. a 4-byte PAT body gives 13.
  put16(s, 0xB000 | static_cast<unsigned>(5 + body.size() + 4));
  put16(s, id_field);
  s += '\xC1';  // version 0, current
  s += '\0';    // section number
  s += '\0';    // last section number
  s += body;
  // The CRC covers everything from table_id through the body and is appended big-endian.
  const std::uint32_t crc = mpeg_crc32(s);
  put16(s, crc >> 16);
  put16(s, crc & 0xFFFF);
  // The leading zero is the pointer field. It precedes a section in a packet that has unit_start
  // set.
  return std::string(1, '\0') + s;
}

// Spreads a 33-bit PTS over 5 bytes: the '0010' prefix with bits 32..30, then 15 bits and 15 bits,
// each group closed by a marker bit of 1. e.g. 90000 gives 21 00 05 BF 21.
std::string pts_field(std::uint64_t pts) {
  std::string f(5, '\0');
  f[0] = static_cast<char>(0x21 | ((pts >> 29) & 0x0E));
  f[1] = static_cast<char>((pts >> 22) & 0xFF);
  f[2] = static_cast<char>(0x01 | ((pts >> 14) & 0xFE));
  f[3] = static_cast<char>((pts >> 7) & 0xFF);
  f[4] = static_cast<char>(0x01 | ((pts << 1) & 0xFE));
  return f;
}

std::string id3_descriptor() {
  // metadata_descriptor: application format 0xFFFF "ID3 ", format 0xFF "ID3 ", service 0,
  // no locator record, carried in PES.
  std::string d = "\x26\x0D\xFF\xFFID3 \xFFID3 ";
  d += '\0';
  d += '\x0F';
  return d;
}

std::string id3_pointer_descriptor() {
  // metadata_pointer_descriptor for program info: same formats, service 0, no locator.
  std::string d = "\x25\x0F\xFF\xFFID3 \xFFID3 ";
  d += '\0';
  d += '\x1F';  // no locator record, MPEG carriage 0 (same program)
  put16(d, 1);  // program number
  return d;
}

}  // namespace

// Starts with sync byte 0x47, then the PID and the unit_start flag. A payload shorter than 184
// bytes is padded by an adaptation field of 0xFF stuffing, and `adaptation` forces at least that
// many stuffing bytes. Only the payload that fits is taken; the caller must drop that much.
std::string ts_packet(std::uint16_t pid, bool unit_start, std::string_view payload,
                      std::uint8_t continuity, std::size_t adaptation) {
  std::string p;
  p += '\x47';
  put16(p, (unit_start ? 0x4000 : 0) | (pid & 0x1FFF));
  const std::size_t room = PACKET - 4;
  std::size_t take = std::min(payload.size(), room);
  std::size_t stuffing = 0;  // adaptation bytes after the length byte
  bool with_field = adaptation > 0 || take < room;
  if (with_field) {
    // One byte is held back for the length byte. e.g. a 100-byte payload gets stuffing 83:
    // 4+1+83+100 = 188. A 183-byte payload gets a length byte of 0 and no stuffing. A full
    // 184-byte payload with no forced adaptation gets no field at all.
    stuffing = std::max(adaptation, room - take >= 1 ? room - take - 1 : 0);
    // Forced stuffing larger than the free room cuts the payload to fit.
    if (take + 1 + stuffing > room) take = room - 1 - stuffing;
  }
  // 0x30 means adaptation field plus payload, 0x10 payload only; the low nibble is the continuity
  // counter.
  p += static_cast<char>((with_field ? 0x30 : 0x10) | (continuity & 0x0F));
  if (with_field) {
    p += static_cast<char>(stuffing);
    // A zero-length field has no flags byte. Otherwise the first stuffing byte is a flags byte of
    // zero.
    if (stuffing > 0) {
      p += '\0';  // no adaptation flags
      p.append(stuffing - 1, '\xFF');
    }
  }
  p.append(payload.substr(0, take));
  if (p.size() != PACKET) throw std::logic_error("ts_packet: bad packet size");
  return p;
}

std::string pat_section(std::uint16_t pmt_pid) {
  std::string body;
  put16(body, 1);  // program number
  // 0xE000 fills the three reserved bits above the 13-bit PID. Program 1 is mapped, and the table
  // id field is 1.
  put16(body, 0xE000 | pmt_pid);
  return section(0x00, 1, body);
}

std::string pmt_section(const std::vector<TsElementaryStream>& streams) {
  // Stream type 0x15 is metadata carried in PES. Any such stream adds the program-level pointer
  // descriptor.
  const bool with_id3 = std::ranges::any_of(streams, [](auto& s) { return s.stream_type == 0x15; });
  // The PCR PID is the first stream's, or the null PID 0x1FFF when there are no streams.
  const std::uint16_t pcr_pid = streams.empty() ? 0x1FFF : streams.front().pid;
  const std::string program_info = with_id3 ? id3_pointer_descriptor() : "";
  std::string body;
  put16(body, 0xE000 | pcr_pid);
  put16(body, 0xF000 | static_cast<unsigned>(program_info.size()));
  body += program_info;
  for (const auto& s : streams) {
    const std::string info = s.stream_type == 0x15 ? id3_descriptor() : "";
    body += static_cast<char>(s.stream_type);
    put16(body, 0xE000 | s.pid);
    put16(body, 0xF000 | static_cast<unsigned>(info.size()));
    body += info;
  }
  return section(0x02, 1, body);
}

std::string pes_packet(std::uint8_t stream_id, std::string_view payload, std::uint64_t pts) {
  std::string p("\0\0\1", 3);
  p += static_cast<char>(stream_id);
  // The length counts the 3 header bytes after it, the 5-byte PTS and the payload. Above 0xFFFF it
  // is written as 0.
  const std::size_t length = 3 + 5 + payload.size();
  put16(p, length > 0xFFFF ? 0 : static_cast<unsigned>(length));
  p += '\x84';  // marker bits, data alignment
  p += '\x80';  // PTS only
  p += '\x05';
  p += pts_field(pts);
  p += payload;
  return p;
}

// By default, stream type 0x0F (ADTS AAC) is on the audio PID and 0x15 on the ID3 PID.
TsSegmentWriter::TsSegmentWriter() : TsSegmentWriter({{0x0F, TS_AUDIO_PID}, {0x15, TS_ID3_PID}}) {}

// PAT and PMT come first, so a reader knows the PIDs before any PES arrives.
TsSegmentWriter::TsSegmentWriter(std::vector<TsElementaryStream> streams) {
  out_ += ts_packet(0, true, pat_section(TS_PMT_PID), continuity_[0]++);
  out_ += ts_packet(TS_PMT_PID, true, pmt_section(streams), continuity_[TS_PMT_PID]++);
}

void TsSegmentWriter::audio(std::string_view adts, std::uint64_t pts) {
  pes(TS_AUDIO_PID, pes_packet(AUDIO_STREAM_ID, adts, pts));
}

void TsSegmentWriter::id3(std::string_view tag, std::uint64_t pts) {
  pes(TS_ID3_PID, pes_packet(PRIVATE_STREAM_1, tag, pts));
}

// Each pass writes one packet from the remaining bytes. It reads back from the packet whether an
// adaptation field was added and how long it is, then drops exactly the bytes that packet carried.
// e.g. a 300-byte PES fills a first packet with 184 bytes; the second packet has 67 stuffing bytes
// and carries the last 116. An empty PES still writes one packet. Only the first packet sets
// unit_start.
void TsSegmentWriter::pes(std::uint16_t pid, std::string_view pes) {
  bool first = true;
  while (first || !pes.empty()) {
    const std::size_t before = out_.size();
    // The counter's low 4 bits are used, so it wraps after 15.
    out_ += ts_packet(pid, first, pes, continuity_[pid]++ & 0x0F);
    const std::size_t header =
        4 + ((out_[before + 3] & 0x20) ? 1 + static_cast<std::uint8_t>(out_[before + 4]) : 0);
    pes.remove_prefix(std::min(pes.size(), PACKET - header));
    first = false;
  }
}

// Checks the 12-bit 0xFFF sync with layer 00, for either MPEG version, with or without a CRC. It
// stops at the first bytes that lack the sync, or whose length is under 7 or runs past the data,
// and drops the rest.
std::vector<std::string> split_adts(std::string_view adts) {
  std::vector<std::string> frames;
  while (adts.size() >= 7 && static_cast<std::uint8_t>(adts[0]) == 0xFF &&
         (static_cast<std::uint8_t>(adts[1]) & 0xF6) == 0xF0) {
    const auto b = [&](std::size_t i) {
      return static_cast<std::size_t>(static_cast<std::uint8_t>(adts[i]));
    };
    // The 13-bit frame length takes 2 bits of byte 3, all of byte 4 and the top 3 bits of byte 5;
    // e.g. 0x01 0x00 0x20 gives 2049.
    const std::size_t length = ((b(3) & 3) << 11) | (b(4) << 3) | (b(5) >> 5);
    if (length < 7 || length > adts.size()) break;
    frames.emplace_back(adts.substr(0, length));
    adts.remove_prefix(length);
  }
  return frames;
}

// The first byte is the ID3 text encoding, and the bytes follow unchanged, with no terminator.
std::string text_body(std::uint8_t encoding, std::string_view bytes) {
  return static_cast<char>(encoding) + std::string(bytes);
}

// Any BOM follows the encoding byte. Without LittleEndian, each unit is written high byte first.
std::string utf16_body(std::uint8_t encoding, std::u16string_view text, Bom bom) {
  std::string body(1, static_cast<char>(encoding));
  if (bom == Bom::LittleEndian) body += "\xFF\xFE";
  if (bom == Bom::BigEndian) body += "\xFE\xFF";
  for (char16_t unit : text) {
    const char hi = static_cast<char>(unit >> 8), lo = static_cast<char>(unit & 0xFF);
    if (bom == Bom::LittleEndian) {
      body += lo;
      body += hi;
    } else {
      body += hi;
      body += lo;
    }
  }
  return body;
}

// Frame sizes are written as 3 bytes with no flags for version 2, a plain 32-bit number for
// version 3, and syncsafe otherwise. The header size is the body's syncsafe length unless
// declared_size >= 0 overrides it. e.g. 300 is written 00 00 02 2C.
std::string id3_tag(std::uint8_t version, const std::vector<Id3Frame>& frames,
                    std::int64_t declared_size) {
  const auto syncsafe = [](std::uint64_t v) {
    std::string s(4, '\0');
    // Seven bits go into each byte, so values above 28 bits lose their high bits.
    for (int k = 0; k < 4; ++k) s[3 - k] = static_cast<char>((v >> (7 * k)) & 0x7F);
    return s;
  };
  std::string body;
  for (const auto& f : frames) {
    body += f.id;
    const std::uint64_t n = f.body.size();
    if (version == 2) {
      body += static_cast<char>((n >> 16) & 0xFF);
      put16(body, n & 0xFFFF);
    } else if (version == 3) {
      put16(body, (n >> 16) & 0xFFFF);
      put16(body, n & 0xFFFF);
    } else {
      body += syncsafe(n);
    }
    if (version != 2) body += std::string(2, '\0');  // frame flags
    body += f.body;
  }
  std::string tag = "ID3";
  tag += static_cast<char>(version);
  tag += '\0';  // revision
  tag += '\0';  // flags
  tag += syncsafe(declared_size >= 0 ? static_cast<std::uint64_t>(declared_size) : body.size());
  return tag + body;
}

// The artist goes in TPE1 and the title in TIT2, each with encoding 3 (UTF-8); empty ones are left
// out. The tag comes straight before the raw ADTS bytes.
std::string packed_audio_segment(std::string_view artist, std::string_view title,
                                 std::string_view adts, std::uint8_t version) {
  std::vector<Id3Frame> frames;
  if (!artist.empty()) frames.push_back({"TPE1", text_body(3, artist)});
  if (!title.empty()) frames.push_back({"TIT2", text_body(3, title)});
  return id3_tag(version, frames) + std::string(adts);
}

}  // namespace halcyra::test_support
