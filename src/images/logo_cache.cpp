#include "images/logo_cache.h"

#include <openssl/evp.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <system_error>

#include "error/fatal.h"
#include "paths/paths.h"

namespace halcyra::images {

namespace fs = std::filesystem;

namespace {

constexpr const char* LOGO_DIR_NAME = "StationLogos";

}  // namespace

std::string sha256_hex(std::string_view text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  // With the built-in digest and in-memory input this fails only when memory runs out.
  if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr) != 1) {
    fatal("sha256 digest failed");
  }
  static constexpr char HEX[] = "0123456789abcdef";
  std::string out;
  out.reserve(2 * length);
  for (unsigned int i = 0; i < length; ++i) {
    out += HEX[digest[i] >> 4];
    out += HEX[digest[i] & 0xF];
  }
  return out;
}

std::optional<fs::path> logo_cache_path(std::string_view url) {
  auto dir = paths::app_dir(paths::cache_home());
  if (!dir) return std::nullopt;
  return *dir / LOGO_DIR_NAME / sha256_hex(url);
}

std::optional<std::vector<std::byte>> read_cache_file(const fs::path& file, std::size_t max_bytes) {
  // Anything but a regular file (a folder in the way) counts as missing.
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return std::nullopt;
  const auto size = fs::file_size(file, ec);
  if (ec || size > max_bytes) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  std::vector<std::byte> bytes(size);
  in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(size));
  // Grown since its size was taken: what was read is not the whole file.
  if (!in || in.peek() != std::ifstream::traits_type::eof()) return std::nullopt;
  return bytes;
}

bool write_cache_file(const fs::path& file, std::span<const std::byte> bytes) {
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  if (ec) return false;
  fs::path temporary = file;
  temporary += ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    out.close();
    if (!out) {
      fs::remove(temporary, ec);
      return false;
    }
  }
  fs::rename(temporary, file, ec);
  if (ec) {
    fs::remove(temporary, ec);
    return false;
  }
  return true;
}

}  // namespace halcyra::images
