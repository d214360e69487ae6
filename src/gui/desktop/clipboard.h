#pragma once
// The desktop's plain-text clipboard. Main thread; needs the Qt application.

#include <optional>
#include <string>
#include <string_view>

namespace halcyra::gui::desktop {

void write_to_clipboard(std::string_view text);
// None when the clipboard holds no text.
std::optional<std::string> read_from_clipboard();

}  // namespace halcyra::gui::desktop
