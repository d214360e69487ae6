#pragma once
// What Qt draws itself (menus, dialogs): the Fusion style with a light or dark palette, and
// the About dialog. Main thread; needs the Qt application.

#include <QPalette>
#include <string_view>

class QDialog;

namespace halcyra::gui {

QPalette light_palette();
QPalette dark_palette();

// Fusion with the light or dark palette for the whole application.
void set_dark_appearance(bool dark);

// A small non-modal dialog with the name and version; it deletes itself when closed.
QDialog* show_about_dialog(std::string_view name, std::string_view version);

}  // namespace halcyra::gui
