#include "logging/tee.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

namespace halcyra::logging {

std::error_code write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return {errno, std::generic_category()};
    }
    if (n == 0) return std::make_error_code(std::errc::io_error);
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

Tee::Tee(int file) : file_(file) {}

Tee::Tee(Tee&& other) noexcept : file_(other.file_) {
  other.file_ = -1;
}

Tee& Tee::operator=(Tee&& other) noexcept {
  std::swap(file_, other.file_);
  return *this;
}

Tee::~Tee() {
  if (file_ >= 0) ::close(file_);
}

std::error_code Tee::write(std::string_view record) {
  write_all(STDERR_FILENO, record);
  return write_all(file_, record);
}

void Tee::flush() {
  std::fflush(stderr);
}

}  // namespace halcyra::logging
