#pragma once
// JPEG decoding through libjpeg, its work bounded where the decoder itself counts it: the
// scans it reads, and a stop looked at between any two rows of blocks it decodes.

#include <cstddef>
#include <cstdint>
#include <span>
#include <stop_token>

#include "error/error.h"
#include "images/decode.h"
#include "images/pixels.h"

namespace halcyra::images {

// A JPEG's scans times its pixels, the passes of a progressive decoder over the picture:
// 32 scans at the largest size (common encoders write up to a dozen), more when smaller.
inline constexpr std::uint64_t MAX_JPEG_SCAN_PIXELS = 32ull * MAX_DECODE_SIDE * MAX_DECODE_SIDE;
// Beyond this many scans a JPEG fails whatever its size: each costs a set-up of its own.
inline constexpr std::size_t MAX_JPEG_SCANS = 1000;

// True for bytes that start as a JPEG file (its start-of-image marker).
bool looks_like_jpeg(std::span<const std::byte> bytes);

// The picture as straight RGBA. Fails for bytes libjpeg cannot decode, for a picture over
// the size limits (checked from the header), and once the decoder reaches a
// scan past the scan limits; once `stop` is requested the decode ends at the next row of
// blocks, with Error::Kind::Stopped.
Result<Pixels> decode_jpeg(std::span<const std::byte> bytes, const std::stop_token& stop);

}  // namespace halcyra::images
