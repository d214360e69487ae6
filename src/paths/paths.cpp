#include "paths/paths.h"

#include <fmt/core.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>
#include <system_error>
#include <vector>

namespace halcyra::paths {
namespace fs = std::filesystem;

namespace {

std::optional<fs::path> home_from_password_database() {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
      !found->pw_dir || *found->pw_dir == '\0') {
    return std::nullopt;
  }
  return fs::path(found->pw_dir);
}

// The XDG rule: a variable that is unset, empty or relative is ignored.
std::optional<fs::path> xdg_base(const char* variable, std::string_view fallback_below_home) {
  const char* value = std::getenv(variable);
  if (value && fs::path(value).is_absolute()) return fs::path(value);
  auto home = home_dir();
  if (!home) return std::nullopt;
  return *home / fallback_below_home;
}

}  // namespace

std::optional<fs::path> home_dir() {
  const char* home = std::getenv("HOME");
  if (home && *home != '\0') return fs::path(home);
  return home_from_password_database();
}

std::optional<fs::path> config_home() {
  return xdg_base("XDG_CONFIG_HOME", ".config");
}

std::optional<fs::path> cache_home() {
  return xdg_base("XDG_CACHE_HOME", ".cache");
}

std::optional<fs::path> app_dir(const std::optional<fs::path>& base) {
  if (!base) return std::nullopt;
  fs::path current = *base / APP_DIR_NAME;
  fs::path legacy = *base / LEGACY_APP_DIR_NAME;
  std::error_code ec;
  // Anything at the new path, even a dangling link, means the move already happened or the
  // user put something there: leave both alone.
  if (fs::is_directory(legacy, ec) && !fs::exists(fs::symlink_status(current, ec))) {
    fs::rename(legacy, current, ec);
    if (ec)
      fmt::print(stderr, "can't move {} to {}: {}\n", legacy.string(), current.string(),
                 ec.message());
  }
  return current;
}

}  // namespace halcyra::paths
