/*
 * Writes records to a saved copy of standard error and to the log file. The move-only Tee owns the
 * log file's descriptor and the folder-lock descriptor.
 */
#include "logging/tee.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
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
    // A write that returns zero bytes would otherwise loop forever, so it is reported as an I/O
    // error.
    if (n == 0) return std::make_error_code(std::errc::io_error);
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

namespace {

std::atomic<int> console_fd{STDERR_FILENO};

}  // namespace

int console() {
  return console_fd.load(std::memory_order_acquire);
}

void keep_console() {
  // The lowest descriptor allowed is 3, so the copy is never one of the standard streams, and
  // close-on-exec keeps it out of child processes. On failure, console stays at descriptor 2.
  const int copy = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  if (copy >= 0) console_fd.store(copy, std::memory_order_release);
}

Tee::Tee(int file, int folder_lock) : file_(file), folder_lock_(folder_lock) {}

Tee::Tee(Tee&& other) noexcept
    : file_(std::exchange(other.file_, -1)), folder_lock_(std::exchange(other.folder_lock_, -1)) {}

Tee& Tee::operator=(Tee&& other) noexcept {
  // The swap hands this object's old descriptors to other, whose destructor then closes them.
  std::swap(file_, other.file_);
  std::swap(folder_lock_, other.folder_lock_);
  return *this;
}

Tee::~Tee() {
  if (file_ >= 0) ::close(file_);
  if (folder_lock_ >= 0) ::close(folder_lock_);
}

std::error_code Tee::write(std::string_view record) {
  write_all(console(), record);
  return write_all(file_, record);
}

void Tee::flush() {
  std::fflush(stderr);
}

}  // namespace halcyra::logging
