#pragma once
// The scan count of a JPEG file, read from its markers without decoding. A progressive
// decoder passes over the whole picture once per scan, so the count bounds its work.

#include <cstddef>
#include <span>

namespace halcyra::images {

// The start-of-scan markers of `bytes` up to the end-of-image marker or the end of the
// bytes; 0 for bytes that do not start as a JPEG file. Linear in the length.
std::size_t count_jpeg_scans(std::span<const std::byte> bytes);

}  // namespace halcyra::images
