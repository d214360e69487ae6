#pragma once
// What Qt draws itself (menus, dialogs): the Fusion style with a light or dark palette, and
// the About dialog. Main thread; needs the Qt application.

#include <QPalette>
#include <string_view>

class QDialog;

class QWindow;

namespace halcyra::gui::desktop {

QPalette light_palette();
QPalette dark_palette();

// Fusion with the light or dark palette for the whole application.
void set_dark_appearance(bool dark);

// A small non-modal dialog with the name and version; it deletes itself when closed. Its size
// is fixed, wide enough for its title "About <name>" in a window manager's title bar, and it
// cannot be maximised. With a `parent` the window manager keeps it above that window (also
// one that stays on top).
QDialog* show_about_dialog(std::string_view name, std::string_view version,
                           QWindow* parent = nullptr);

}  // namespace halcyra::gui::desktop
