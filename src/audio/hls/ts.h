#pragma once
// A minimal MPEG transport-stream demultiplexer for HLS segments: finds the program's AAC
// and timed-ID3 streams from its tables and reassembles their PES payloads. Malformed
// packets give no output; nothing is ever read outside a packet.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

namespace halcyra::audio::hls {

inline constexpr std::size_t TS_PACKET_SIZE = 188;
inline constexpr std::byte TS_SYNC_BYTE{0x47};

enum class PesKind {
  Audio,  // stream type 0x0F, ADTS AAC
  Id3,    // stream type 0x15, timed ID3 metadata
};

// One reassembled PES: the bytes after its header.
struct Pes {
  std::vector<std::byte> payload;
  PesKind kind = PesKind::Audio;
};

// One per segment: a segment carries its own program tables.
class TsDemuxer {
 public:
  // Takes one 188-byte packet; returns the PES packets it completed (often none).
  std::vector<Pes> push(std::span<const std::byte> packet);
  // Removes what was gathered for `pid` and returns it as a PES when it is a whole one.
  std::optional<Pes> take(std::uint16_t pid);
  // Takes every PID that still holds bytes, for the end of a segment.
  std::vector<Pes> finish();

 private:
  void read_pat(std::span<const std::byte> section);
  void read_pmt(std::span<const std::byte> section);

  std::unordered_map<std::uint16_t, PesKind> kinds_;
  std::unordered_map<std::uint16_t, std::vector<std::byte>> pending_;
  std::optional<std::uint16_t> pmt_pid_;
};

}  // namespace halcyra::audio::hls
