#pragma once
// Decoding of downloaded picture bytes within fixed limits, whatever the bytes claim.

#include <cstddef>
#include <cstdint>
#include <span>
#include <stop_token>

#include "error/error.h"
#include "images/pixels.h"

namespace halcyra::images {

inline constexpr int MAX_DECODE_SIDE = 4096;
inline constexpr std::uint64_t MAX_DECODE_BYTES = 128ull * 1024 * 1024;
// A JPEG's scans times its pixels, the passes of a progressive decoder over the picture:
// 32 scans at the largest size (common encoders write up to a dozen), more when smaller.
inline constexpr std::uint64_t MAX_JPEG_SCAN_PIXELS = 32ull * MAX_DECODE_SIDE * MAX_DECODE_SIDE;
// Beyond this many scans a JPEG fails whatever its size: each costs a set-up of its own.
inline constexpr std::size_t MAX_JPEG_SCANS = 1000;

// The first frame of a PNG, JPEG, GIF, WebP or BMP picture, told apart by its content
// alone, as straight RGBA. Fails for any other content and for a picture wider or higher
// than MAX_DECODE_SIDE or needing more than MAX_DECODE_BYTES, checked from the header
// before decoding and again on the decoded picture, and for a JPEG over the scan limits
// (checked before decoding). Once `stop` is requested the decoder's reads fail, so a
// running decode ends soon, with Error::Kind::Stopped.
Result<Pixels> decode(std::span<const std::byte> bytes, std::stop_token stop = {});

}  // namespace halcyra::images
