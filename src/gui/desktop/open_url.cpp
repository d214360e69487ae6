/*
 * Hands URLs to the desktop and looks up scheme handlers the XDG way. `open_url` parses the URL
 * strictly and passes it to QDesktopServices. The handler check builds the application directories
 * and the mimeapps.list files in order of precedence. It reads the handlers listed for
 * "x-scheme-handler/<scheme>" and answers true for the first listed desktop file found in an
 * application directory. It then falls back to each directory's mimeinfo.cache. The async form
 * runs the same check on the background executor.
 */
#include "gui/desktop/open_url.h"

#include <QDesktopServices>
#include <QUrl>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

namespace halcyra::gui::desktop {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> env_dirs(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  // An unset or empty variable falls back to the default list.
  std::string list = value && *value ? value : fallback;
  std::vector<fs::path> dirs;
  // Empty entries are skipped, so "a::b:" gives a and b. With no colon left, `end` is the size and
  // `start` moves past it, ending the loop.
  for (size_t start = 0; start <= list.size();) {
    size_t end = std::min(list.find(':', start), list.size());
    if (end > start) dirs.emplace_back(list.substr(start, end - start));
    start = end + 1;
  }
  return dirs;
}

fs::path home_dir(const char* name, const char* below_home) {
  const char* value = std::getenv(name);
  if (value && *value) return value;
  // With HOME unset, the fallback is placed under "/".
  const char* home = std::getenv("HOME");
  return fs::path(home ? home : "/") / below_home;
}

// The desktop files named for `mime` in `section` of a mimeapps.list or mimeinfo.cache file.
std::vector<std::string> listed_handlers(const fs::path& file, std::string_view section,
                                         std::string_view mime) {
  // A missing or unreadable file gives no lines and so an empty list.
  std::ifstream in(file);
  std::vector<std::string> names;
  bool in_section = false;
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with('[')) {
      // Each section header switches the state, so any other section ends the wanted one.
      in_section = line == "[" + std::string(section) + "]";
      continue;
    }
    // The key must be exactly the MIME type followed by '='. For "x-scheme-handler/git", the line
    // "x-scheme-handler/github=a.desktop" is rejected because 'h' follows.
    if (!in_section || !line.starts_with(mime) || line.size() <= mime.size() ||
        line[mime.size()] != '=')
      continue;
    std::string values = line.substr(mime.size() + 1);
    // Values are split on ';', and empty pieces are skipped, including the usual trailing one.
    for (size_t start = 0; start < values.size();) {
      size_t end = std::min(values.find(';', start), values.size());
      if (end > start) names.push_back(values.substr(start, end - start));
      start = end + 1;
    }
  }
  return names;
}

bool valid_scheme(std::string_view scheme) {
  // Follows the URI scheme grammar: a letter, then letters, digits, '+', '-' or '.'.
  if (scheme.empty() || !std::isalpha(static_cast<unsigned char>(scheme[0]))) return false;
  for (unsigned char c : scheme)
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
  return true;
}

}  // namespace

Result<void> open_url(std::string_view url) {
  // StrictMode rejects bad characters instead of fixing them up.
  QUrl parsed(QString::fromUtf8(url.data(), static_cast<qsizetype>(url.size())), QUrl::StrictMode);
  // A URL without a scheme would be relative, and no handler can take it.
  if (!parsed.isValid() || parsed.scheme().isEmpty())
    return fail(Error::other("invalid URL \"" + std::string(url) + "\""));
  if (!QDesktopServices::openUrl(parsed))
    return fail(Error::other("no handler opened \"" + std::string(url) + "\""));
  return {};
}

bool has_url_scheme_handler_blocking(std::string_view scheme) {
  if (!valid_scheme(scheme)) return false;
  const std::string mime = "x-scheme-handler/" + std::string(scheme);
  // The user's data directory comes first.
  std::vector<fs::path> app_dirs{home_dir("XDG_DATA_HOME", ".local/share") / "applications"};
  for (const fs::path& dir : env_dirs("XDG_DATA_DIRS", "/usr/local/share:/usr/share"))
    app_dirs.push_back(dir / "applications");
  auto installed = [&](const std::string& desktop_file) {
    // Only plain file names are looked up, and only inside the application directories.
    if (desktop_file.find('/') != std::string::npos) return false;
    for (const fs::path& dir : app_dirs) {
      std::error_code error;
      // The error_code overload reports an unreadable path as not found instead of throwing.
      if (fs::is_regular_file(dir / desktop_file, error)) return true;
    }
    return false;
  };
  // The lists in order of precedence, then the caches built from the installed desktop files.
  std::vector<fs::path> lists{home_dir("XDG_CONFIG_HOME", ".config") / "mimeapps.list"};
  for (const fs::path& dir : env_dirs("XDG_CONFIG_DIRS", "/etc/xdg"))
    lists.push_back(dir / "mimeapps.list");
  for (const fs::path& dir : app_dirs) lists.push_back(dir / "mimeapps.list");
  // Any listed name that is installed answers true; names that are not installed are passed over.
  for (const fs::path& list : lists)
    for (const std::string& name : listed_handlers(list, "Default Applications", mime))
      if (installed(name)) return true;
  for (const fs::path& dir : app_dirs)
    for (const std::string& name : listed_handlers(dir / "mimeinfo.cache", "MIME Cache", mime))
      if (installed(name)) return true;
  return false;
}

Task<bool> has_url_scheme_handler(AppContext& cx, std::string scheme) {
  // The scheme is moved into the job, so it outlives the caller's string.
  return cx.background().spawn(
      [scheme = std::move(scheme)] { return has_url_scheme_handler_blocking(scheme); });
}

}  // namespace halcyra::gui::desktop
