#pragma once
// The logger's output target: every record to standard error and to the log file.

#include <string_view>
#include <system_error>

namespace halcyra::logging {

// Writes all of `bytes` to `fd`, repeating short and interrupted writes.
std::error_code write_all(int fd, std::string_view bytes);

class Tee {
 public:
  // Takes ownership of the open, unbuffered log file.
  explicit Tee(int file);
  Tee(Tee&& other) noexcept;
  Tee& operator=(Tee&& other) noexcept;
  ~Tee();

  // Writes one whole record to standard error (errors ignored) and to the file; the
  // result is the file's.
  std::error_code write(std::string_view record);
  // Flushes standard error; the file has no buffer.
  void flush();

 private:
  int file_;
};

}  // namespace halcyra::logging
