/*
 * Picks the log's path from the environment and opens it. A non-blocking flock on the log folder
 * decides which process rotates the old log and which one only appends.
 */
#include "logging/log_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace halcyra::logging {

std::optional<std::filesystem::path> log_file_path() {
  std::filesystem::path base;
  const char* state = std::getenv("XDG_STATE_HOME");
  const char* home = std::getenv("HOME");
  if (state && std::filesystem::path(state).is_absolute())
    base = state;
  else if (home && *home)
    base = std::filesystem::path(home) / ".local/state";
  else
    return std::nullopt;
  return base / "Halcyra" / "halcyra.log";
}

std::expected<Tee, std::error_code> open_log_file(const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::create_directories(path.parent_path(), error);
  if (error) return std::unexpected(error);
  // Both cases, failing to open the folder and finding it already locked, leave lock at -1.
  // Nothing is then moved or truncated.
  int lock = ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (lock >= 0 && ::flock(lock, LOCK_EX | LOCK_NB) != 0) {
    ::close(lock);
    lock = -1;
  }
  int flags = O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC;
  if (lock >= 0) {
    std::filesystem::path old = path;
    old.replace_extension("old.log");
    std::filesystem::rename(path, old, error);  // absent on a first run
    // replace_extension turns "halcyra.log" into "halcyra.old.log". Truncating also starts the log
    // afresh when the rename failed and the old log is still in place.
    flags |= O_TRUNC;
  }
  const int fd = ::open(path.c_str(), flags, 0666);
  if (fd < 0) {
    const std::error_code opened(errno, std::generic_category());
    if (lock >= 0) ::close(lock);
    return std::unexpected(opened);
  }
  return Tee(fd, lock);
}

}  // namespace halcyra::logging
