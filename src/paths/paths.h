#pragma once
// Where the program keeps its files: the per-user base folders and the application
// directory below them.

#include <filesystem>
#include <optional>

namespace halcyra::paths {

// The application directory's name below every base folder.
inline constexpr const char* APP_DIR_NAME = "halcyra";
// The name an earlier release gave the application directory; moved to APP_DIR_NAME.
inline constexpr const char* LEGACY_APP_DIR_NAME = "halcyra-radio";

// The user's home directory ($HOME, else the password database); absent when unknown.
std::optional<std::filesystem::path> home_dir();

// $XDG_CONFIG_HOME when it is an absolute path, else ~/.config; absent without a home.
std::optional<std::filesystem::path> config_home();

// $XDG_CACHE_HOME when it is an absolute path, else ~/.cache; absent without a home.
std::optional<std::filesystem::path> cache_home();

// `base`/"halcyra", after renaming `base`/LEGACY_APP_DIR_NAME to it when only the legacy
// directory exists (a failed rename is printed to standard error). Absent for an absent
// base; the returned directory need not exist. Safe on any thread.
std::optional<std::filesystem::path> app_dir(const std::optional<std::filesystem::path>& base);

}  // namespace halcyra::paths
