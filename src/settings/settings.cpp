#include "settings/settings.h"

#include <fcntl.h>
#include <fmt/core.h>
#include <spdlog/logger.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "gui/runtime/context.h"
#include "logging/logging.h"
#include "paths/paths.h"
#include "settings/codec.h"

namespace halcyra::settings {

namespace fs = std::filesystem;

namespace {

std::string system_error_text(int error) {
  return std::generic_category().message(error);
}

// The whole file; absent when it does not exist, an error for any other failure. Only a
// regular file is read: a FIFO would block the start and a device could be endless.
Result<std::optional<std::string>> read_file(const fs::path& file) {
  int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return std::nullopt;
    return fail(Error::io(system_error_text(errno)));
  }
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd);
    return fail(Error::io("not a regular file"));
  }
  if (static_cast<std::uint64_t>(status.st_size) > MAX_FILE_BYTES) {
    ::close(fd);
    return fail(Error::io(fmt::format("larger than {} bytes", MAX_FILE_BYTES)));
  }
  std::string bytes;
  char buffer[8192];
  while (true) {
    // A file that grows while it is read is cut at the limit and so fails to parse.
    const std::size_t wanted = std::min(sizeof buffer, MAX_FILE_BYTES + 1 - bytes.size());
    if (wanted == 0) break;
    ssize_t count = ::read(fd, buffer, wanted);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) {
      int error = errno;
      ::close(fd);
      return fail(Error::io(system_error_text(error)));
    }
    if (count == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(count));
  }
  ::close(fd);
  return bytes;
}

// Creates or truncates `file` as a regular file and writes `bytes` to disk. A link, a
// FIFO or a directory at that path fails instead of being followed or waited for.
Result<void> write_file(const fs::path& file, std::string_view bytes) {
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                  0666);
  if (fd < 0) return fail(Error::io(system_error_text(errno)));
  int error = 0;
  while (!bytes.empty() && error == 0) {
    ssize_t count = ::write(fd, bytes.data(), bytes.size());
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) {
      error = errno;
      break;
    }
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
  // On disk before the rename, so that a crash leaves the old file or the new one, never an
  // empty one.
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) return fail(Error::io(system_error_text(error)));
  return {};
}

// Where a save puts the file: the target of a symbolic link, so that the link stays; the
// path itself otherwise. Fails for a link that cannot be resolved and for anything but a
// regular file or nothing at the end of it.
Result<fs::path> save_target(const fs::path& file) {
  std::error_code error;
  const fs::file_status own = fs::symlink_status(file, error);
  if (own.type() == fs::file_type::not_found) return file;
  if (error) return fail(Error::io(error.message()));
  fs::path target = file;
  fs::file_status status = own;
  if (fs::is_symlink(own)) {
    target = fs::weakly_canonical(file, error);
    if (error) return fail(Error::io(error.message()));
    status = fs::status(target, error);
    if (status.type() == fs::file_type::not_found) return target;
    if (error) return fail(Error::io(error.message()));
  }
  if (!fs::is_regular_file(status)) return fail(Error::io("not a regular file"));
  return target;
}

Result<void> write_replacing(const fs::path& file, std::string_view bytes) {
  auto target = save_target(file);
  if (!target) return fail(std::move(target.error()));
  const fs::path temporary = fs::path(*target).replace_extension("json.tmp");
  if (auto written = write_file(temporary, bytes); !written)
    return fail(std::move(written.error()).context(temporary.string()));
  std::error_code error;
  fs::rename(temporary, *target, error);
  if (error) return fail(Error::io(error.message()));
  return {};
}

// Keeps a file the program cannot use where the user can still find it, instead of
// letting the next save overwrite it.
// "settings.invalid.json", else the first free "settings.invalid.N.json" from N = 2, so that
// no earlier copy kept aside is lost.
fs::path free_kept_name(const fs::path& file) {
  fs::path kept = fs::path(file).replace_extension("invalid.json");
  for (int n = 2;; ++n) {
    std::error_code error;
    const fs::file_type type = fs::symlink_status(kept, error).type();
    // A name that cannot be looked at (the folder is a link loop, say) is as good as any:
    // the move onto it fails like every other would.
    if (type == fs::file_type::not_found || type == fs::file_type::none) return kept;
    kept = fs::path(file).replace_extension(fmt::format("invalid.{}.json", n));
  }
}

Settings start_over(const fs::path& file, const Error& reason) {
  const fs::path kept = free_kept_name(file);
  logging::logger<"halcyra::settings">().warn("can't read {}: {}; starting over, keeping it as {}",
                                              file.string(), reason.full(), kept.string());
  std::error_code ignored;
  fs::rename(file, kept, ignored);
  return Settings::defaults();
}

}  // namespace

std::optional<fs::path> Settings::path() {
  auto dir = paths::app_dir(paths::config_home());
  if (!dir) return std::nullopt;
  return *dir / "settings.json";
}

Settings Settings::load() {
  auto file = path();
  return file ? load_from(*file) : defaults();
}

Settings Settings::load_from(const fs::path& file) {
  auto bytes = read_file(file);
  if (!bytes) return start_over(file, bytes.error());
  if (!*bytes) return defaults();
  auto settings = decode(**bytes);
  if (!settings) return start_over(file, settings.error());
  return std::move(*settings);
}

void Settings::save() const {
  if (auto file = path()) save_to(*file);
}

void Settings::save_to(const fs::path& file) const {
  std::error_code ignored;
  fs::create_directories(file.parent_path(), ignored);
  auto bytes = encode(*this);
  if (!bytes) {
    logging::logger<"halcyra::settings">().error("failed to encode settings: {}",
                                                 bytes.error().full());
    return;
  }
  if (auto written = write_replacing(file, *bytes); !written) {
    logging::logger<"halcyra::settings">().warn("can't save {}: {}", file.string(),
                                                written.error().full());
  }
}

void Settings::update(gui::AppContext& cx, const std::function<void(Settings&)>& change) {
  // One update, so that observers of the global hear of the change after it is made.
  cx.update([&](gui::AppContext& cx) {
    update_quietly(cx, change);
    cx.refresh_all_windows();
  });
}

void Settings::update_quietly(gui::AppContext& cx, const std::function<void(Settings&)>& change) {
  Settings& settings = cx.global_mut<Settings>();
  change(settings);
  settings.save();
}

void Settings::record_recent(std::string_view url) {
  last_station_url = std::string(url);
  std::erase(recent_station_urls, url);
  recent_station_urls.insert(recent_station_urls.begin(), std::string(url));
  if (recent_station_urls.size() > MAX_RECENT_STATIONS) {
    recent_station_urls.resize(MAX_RECENT_STATIONS);
  }
}

void Settings::toggle_favorite(std::string_view url) {
  auto found = favorite_station_urls.find(std::string(url));
  if (found != favorite_station_urls.end()) {
    favorite_station_urls.erase(found);
  } else {
    favorite_station_urls.emplace(url);
  }
}

std::vector<const station::Station*> Settings::recents_among(
    std::span<const station::Station* const> stations) const {
  std::vector<const station::Station*> found;
  for (const std::string& url : recent_station_urls) {
    auto station = std::find_if(stations.begin(), stations.end(),
                                [&](const station::Station* s) { return s->url == url; });
    if (station != stations.end()) found.push_back(*station);
  }
  return found;
}

}  // namespace halcyra::settings
