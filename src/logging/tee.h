#pragma once
// The logger's output target: every record to standard error and to the log file.

#include <string_view>
#include <system_error>

namespace halcyra::logging {

// Writes all of `bytes` to `fd`, repeating short and interrupted writes.
std::error_code write_all(int fd, std::string_view bytes);

// Where records meant for standard error go: file descriptor 2 as it was at
// `keep_console`, so that they still arrive while a library call on another thread has
// pointed descriptor 2 elsewhere (the audio output mutes it around PortAudio's calls).
// Descriptor 2 itself before that.
int console();
// Takes that copy of descriptor 2; once, when logging starts.
void keep_console();

class Tee {
 public:
  // Takes ownership of the open, unbuffered log file and of `folder_lock`, the descriptor
  // that holds the log folder's lock (-1 for none).
  explicit Tee(int file, int folder_lock = -1);
  Tee(Tee&& other) noexcept;
  Tee& operator=(Tee&& other) noexcept;
  ~Tee();

  // Writes one whole record to the console (errors ignored) and to the file; the
  // result is the file's.
  std::error_code write(std::string_view record);
  // Flushes standard error; the file has no buffer.
  void flush();

 private:
  int file_;
  int folder_lock_;
};

}  // namespace halcyra::logging
