#pragma once
// Decoding of downloaded picture bytes within fixed limits, whatever the bytes claim.

#include <cstdint>
#include <span>
#include <stop_token>

#include "error/error.h"
#include "images/pixels.h"

namespace halcyra::images {

inline constexpr int MAX_DECODE_SIDE = 4096;
inline constexpr std::uint64_t MAX_DECODE_BYTES = 128ull * 1024 * 1024;

// The first frame of a PNG, JPEG, GIF, WebP or BMP picture, told apart by its content
// alone, as straight RGBA. Fails for any other content and for a picture wider or higher
// than MAX_DECODE_SIDE or needing more than MAX_DECODE_BYTES, checked from the header
// before decoding and again on the decoded picture (a JPEG also past its scan limits, see
// jpeg.h). Once `stop` is requested a running decode ends soon, with Error::Kind::Stopped.
Result<Pixels> decode(std::span<const std::byte> bytes, std::stop_token stop = {});

// Fails for a picture over the side or byte limits, its decoded pixels of
// `bits_per_pixel` (at least 32 counted, for the RGBA copy).
Result<void> check_decode_limits(std::uint64_t width, std::uint64_t height, int bits_per_pixel);

}  // namespace halcyra::images
