#pragma once
// Handing addresses to the desktop: opening them with its handler, and asking whether it has a
// default handler for a URL scheme ("spotify").

#include <string>
#include <string_view>

#include "error/error.h"
#include "gui/runtime/context.h"
#include "gui/runtime/task.h"

namespace halcyra::gui::desktop {

// Main thread; returns at once, the desktop starts the handler.
Result<void> open_url(std::string_view url);

// Reads the desktop's default-application lists (blocking file reads: run it in the
// background). True when `scheme` has a default handler whose desktop file is installed.
bool has_url_scheme_handler_blocking(std::string_view scheme);

// The same, on the background executor.
Task<bool> has_url_scheme_handler(AppContext& cx, std::string scheme);

}  // namespace halcyra::gui::desktop
