#pragma once
// Decoding of downloaded picture bytes within fixed limits, whatever the bytes claim.

#include <cstddef>
#include <cstdint>
#include <span>

#include "error/error.h"
#include "images/pixels.h"

namespace halcyra::images {

inline constexpr int MAX_DECODE_SIDE = 4096;
inline constexpr std::uint64_t MAX_DECODE_BYTES = 128ull * 1024 * 1024;

// The first frame of a PNG, JPEG, GIF, WebP or BMP picture, told apart by its content
// alone, as straight RGBA. Fails for any other content and for a picture wider or higher
// than MAX_DECODE_SIDE or needing more than MAX_DECODE_BYTES, checked from the header
// before decoding and again on the decoded picture.
Result<Pixels> decode(std::span<const std::byte> bytes);

}  // namespace halcyra::images
