#pragma once
// Byte readers of the stream roads: anything with `Result<std::size_t> read(std::span<std::byte>)`
// that returns 0 at the end of its bytes.

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <span>
#include <utility>
#include <vector>

#include "error/error.h"

namespace halcyra::audio {

template <typename R>
concept ByteReader = requires(R& reader, std::span<std::byte> buffer) {
  { reader.read(buffer) } -> std::same_as<Result<std::size_t>>;
};

// Fills the whole of `buffer`; an end before that fails with Error::Kind::IoUnexpectedEnd.
template <ByteReader R>
Result<void> read_exact(R& reader, std::span<std::byte> buffer) {
  while (!buffer.empty()) {
    auto got = reader.read(buffer);
    if (!got) return fail(std::move(got.error()));
    if (*got == 0) return fail(Error::unexpected_end("the stream ended early"));
    buffer = buffer.subspan(*got);
  }
  return {};
}

// Gives `head` first and then the bytes of `rest`, as one continuous stream; lets a road look
// at the first bytes of a stream without losing them.
template <ByteReader R>
class ReplayReader {
 public:
  ReplayReader(std::vector<std::byte> head, R& rest) : head_(std::move(head)), rest_(rest) {}

  Result<std::size_t> read(std::span<std::byte> buffer) {
    if (position_ < head_.size()) {
      const std::size_t n = std::min(buffer.size(), head_.size() - position_);
      std::copy_n(head_.begin() + static_cast<std::ptrdiff_t>(position_), n, buffer.begin());
      position_ += n;
      return n;
    }
    return rest_.read(buffer);
  }

 private:
  std::vector<std::byte> head_;
  std::size_t position_ = 0;
  R& rest_;
};

}  // namespace halcyra::audio
