#pragma once
// Menus on QMenu: a model of items (action, separator, submenu) turned into pop-up menus whose
// items show the keystroke of their action's first binding (shown, not bound through Qt) and
// carry checkmarks set by title.

#include <QMenu>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/input/keymap.h"
#include "gui/runtime/action.h"

namespace halcyra::gui::desktop {

struct MenuItem {
  enum class Kind { Action, Separator, Submenu };
  Kind kind = Kind::Separator;
  std::string title;
  std::shared_ptr<const Action> action;
  std::vector<MenuItem> items;  // of a submenu

  static MenuItem action_item(std::string title, ActionBox action);
  static MenuItem separator();
  static MenuItem submenu(std::string title, std::vector<MenuItem> items);
};

struct Menu {
  std::string title;
  std::vector<MenuItem> items;
};

// "Ctrl+Shift+Left", the way a menu shows a keystroke.
std::string menu_keystroke_text(const Keystroke& keystroke);

// The application's menus as Qt menus, built once. Main thread; needs the Qt application.
class MenuSet {
 public:
  using Dispatch = std::function<void(const Action&)>;

  // `dispatch` runs the action of a chosen item.
  MenuSet(std::vector<Menu> menus, const Keymap& keymap, Dispatch dispatch);
  ~MenuSet();

  // A title in `on` gets a checkmark, one in `off` (and not in `on`) loses it, in every menu
  // and submenu; other items are left alone.
  void set_checkmarks(const std::vector<std::string>& on, const std::vector<std::string>& off);

  // Opens all menus as one pop-up at `global_point` (screen pixels) and returns at once.
  QMenu* popup(QPoint global_point);

  // The top-level Qt menus, in order.
  const std::vector<QMenu*>& menus() const { return menus_; }

 private:
  std::unique_ptr<QMenu> root_;  // owns every other menu
  std::vector<QMenu*> menus_;
};

}  // namespace halcyra::gui::desktop
