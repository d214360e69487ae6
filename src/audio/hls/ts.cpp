/*
 * Rebuilds PES payloads from transport packets fed one at a time through push. The PAT on PID 0
 * gives pmt_pid_, the PMT then lists the AAC and ID3 PIDs in kinds_, and only those PIDs gather
 * bytes in pending_. A unit start on such a PID completes the previous unit through take; finish
 * drains the rest.
 */
#include "audio/hls/ts.h"

#include <algorithm>

namespace halcyra::audio::hls {
namespace {

constexpr std::uint16_t PAT_PID = 0;
constexpr std::uint8_t STREAM_TYPE_AAC = 0x0F;
constexpr std::uint8_t STREAM_TYPE_ID3 = 0x15;
constexpr std::size_t CRC_SIZE = 4;

std::uint8_t at(std::span<const std::byte> bytes, std::size_t i) {
  return std::to_integer<std::uint8_t>(bytes[i]);
}

// 12 bits: low nibble of `i` and the whole byte after it (lengths in the tables).
std::size_t length12(std::span<const std::byte> bytes, std::size_t i) {
  return (static_cast<std::size_t>(at(bytes, i) & 0x0F) << 8) | at(bytes, i + 1);
}

// 13 bits: low five bits of `i` and the whole byte after it (PIDs).
std::uint16_t pid13(std::span<const std::byte> bytes, std::size_t i) {
  return static_cast<std::uint16_t>(((at(bytes, i) & 0x1F) << 8) | at(bytes, i + 1));
}

// The section behind the pointer field, cut at its declared end and at the bytes present;
// empty when the pointer field or the length bytes do not fit.
std::span<const std::byte> section_of(std::span<const std::byte> payload) {
  // The pointer field counts the bytes before the section; requiring it to be below the size
  // leaves at least one byte behind it.
  const std::size_t pointer = at(payload, 0);
  if (pointer >= payload.size()) return {};
  const auto table = payload.subspan(1 + pointer);
  if (table.size() < 3) return {};
  // Three header bytes plus the declared length: a length of 13 gives 16 bytes, or fewer when the
  // packet ends first.
  return table.first(std::min(length12(table, 1) + 3, table.size()));
}

}  // namespace

std::vector<Pes> TsDemuxer::push(std::span<const std::byte> packet) {
  std::vector<Pes> done;
  if (packet.size() != TS_PACKET_SIZE || packet[0] != TS_SYNC_BYTE) return done;
  const std::uint8_t flags = at(packet, 3);
  if ((flags & 0x10) == 0) return done;
  // Bit 0x20 marks an adaptation field, skipped with its length byte: a length of 7 puts the
  // payload at 12.
  const std::size_t start = (flags & 0x20) ? 5 + std::size_t{at(packet, 4)} : 4;
  // At least one payload byte must remain, since section_of reads it as the pointer field.
  if (start > TS_PACKET_SIZE - 1) return done;

  const bool unit_start = (at(packet, 1) & 0x40) != 0;
  const std::uint16_t pid = pid13(packet, 1);
  const auto payload = packet.subspan(start);

  if (pid == PAT_PID) {
    if (unit_start) read_pat(section_of(payload));
    return done;
  }
  // pmt_pid_ is empty until a PAT names it, and an empty optional equals no PID, so no PMT is read
  // before the PAT.
  if (pid == pmt_pid_) {
    if (unit_start) read_pmt(section_of(payload));
    return done;
  }
  if (!kinds_.contains(pid)) return done;
  // Bytes are kept only from a unit start on; continuation packets for a PID with no buffer are
  // dropped.
  if (unit_start) {
    if (auto pes = take(pid)) done.push_back(std::move(*pes));
    pending_[pid].assign(payload.begin(), payload.end());
  } else if (auto it = pending_.find(pid); it != pending_.end()) {
    it->second.insert(it->second.end(), payload.begin(), payload.end());
  }
  return done;
}

void TsDemuxer::read_pat(std::span<const std::byte> section) {
  if (section.size() < 8 + CRC_SIZE) return;
  const std::size_t end = section.size() - CRC_SIZE;
  // Four-byte entries from offset 8 up to the CRC: a program number, then a 13-bit PID. Only the
  // first program other than 0 is taken.
  for (std::size_t i = 8; i + 4 <= end; i += 4) {
    if (at(section, i) == 0 && at(section, i + 1) == 0) continue;  // network PID entry
    pmt_pid_ = pid13(section, i + 2);
    return;
  }
}

void TsDemuxer::read_pmt(std::span<const std::byte> section) {
  if (section.size() < 12 + CRC_SIZE) return;
  const std::size_t end = section.size() - CRC_SIZE;
  // Stream entries follow the 12-byte header and the program info whose length is at 10.
  std::size_t i = 12 + length12(section, 10);
  while (i + 5 <= end) {
    const std::uint8_t type = at(section, i);
    const std::uint16_t pid = pid13(section, i + 1);
    if (type == STREAM_TYPE_ID3) kinds_.insert_or_assign(pid, PesKind::Id3);
    if (type == STREAM_TYPE_AAC) kinds_.insert_or_assign(pid, PesKind::Audio);
    // Each entry is five bytes plus its descriptor length at i+3; entries of other stream types
    // are stepped over.
    i += 5 + length12(section, i + 3);
  }
}

std::optional<Pes> TsDemuxer::take(std::uint16_t pid) {
  // The buffer is removed first, so a unit that fails the checks below is dropped as well.
  auto node = pending_.extract(pid);
  if (node.empty()) return std::nullopt;
  const auto kind = kinds_.find(pid);
  if (kind == kinds_.end()) return std::nullopt;
  std::vector<std::byte>& bytes = node.mapped();
  // A PES starts with the 00 00 01 prefix; byte 8 is the length of the optional header, so the
  // payload starts at 9 plus it.
  if (bytes.size() < 9 || at(bytes, 0) != 0 || at(bytes, 1) != 0 || at(bytes, 2) != 1) {
    return std::nullopt;
  }
  const std::size_t header = 9 + std::size_t{at(bytes, 8)};
  if (header > bytes.size()) return std::nullopt;
  bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(header));
  return Pes{std::move(bytes), kind->second};
}

std::vector<Pes> TsDemuxer::finish() {
  std::vector<std::uint16_t> pids;
  pids.reserve(pending_.size());
  // The PIDs are copied out first because take extracts from pending_; the output follows the
  // map's order.
  for (const auto& [pid, bytes] : pending_) pids.push_back(pid);
  std::vector<Pes> done;
  for (std::uint16_t pid : pids)
    if (auto pes = take(pid)) done.push_back(std::move(*pes));
  return done;
}

}  // namespace halcyra::audio::hls
