#pragma once
// Small readers and byte helpers shared by the engine's tests.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "error/error.h"

namespace halcyra::test_support {

inline std::vector<std::byte> bytes_of(std::string_view text) {
  const auto* p = reinterpret_cast<const std::byte*>(text.data());
  return {p, p + text.size()};
}

inline std::string text_of(std::span<const std::byte> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Gives its bytes at most `max_read` at a time, then the end, or `error_at_end`.
class MemoryReader {
 public:
  explicit MemoryReader(std::string bytes, std::size_t max_read = SIZE_MAX)
      : bytes_(std::move(bytes)), max_read_(max_read) {}
  MemoryReader& fail_at_end(Error error) {
    error_ = std::move(error);
    return *this;
  }

  Result<std::size_t> read(std::span<std::byte> buffer) {
    const std::size_t n = std::min({buffer.size(), bytes_.size() - position_, max_read_});
    if (n == 0 && !buffer.empty() && error_) return fail(*error_);
    std::copy_n(reinterpret_cast<const std::byte*>(bytes_.data() + position_), n, buffer.data());
    position_ += n;
    return n;
  }

 private:
  std::string bytes_;
  std::size_t max_read_;
  std::size_t position_ = 0;
  std::optional<Error> error_;
};

}  // namespace halcyra::test_support
