#pragma once
// The disk copies of station logos: one file per logo address, holding the bytes as
// downloaded, named by the address's SHA-256 in lower-case hexadecimal.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace halcyra::images {

// The SHA-256 digest of `text`'s bytes as 64 lower-case hexadecimal digits.
std::string sha256_hex(std::string_view text);

// "StationLogos"/<sha256_hex(url)> in the application directory below the caches folder;
// absent when the home directory is unknown.
std::optional<std::filesystem::path> logo_cache_path(std::string_view url);

// The whole file, or absent when it cannot be read or holds more than `max_bytes` (read
// no further than that).
std::optional<std::vector<std::byte>> read_cache_file(const std::filesystem::path& file,
                                                      std::size_t max_bytes);

// Creates the parent folders and replaces `file` with `bytes` through a temporary file
// beside it and a rename, so that an interrupted write never leaves a partial file under
// the final name. False on failure, which leaves no temporary file behind.
bool write_cache_file(const std::filesystem::path& file, std::span<const std::byte> bytes);

}  // namespace halcyra::images
