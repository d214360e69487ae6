/*
 * Turns the menu model into a QMenu tree under one root menu, which owns it all. Each action
 * stores its plain title in its data, so `set_checkmarks` can find items by title later. Choosing
 * an item calls `dispatch` with the item's action.
 */
#include "gui/desktop/menu.h"

#include <QAction>
#include <algorithm>
#include <cctype>

namespace halcyra::gui::desktop {
namespace {

QString qstring(const std::string& text) {
  return QString::fromStdString(text);
}

void fill(QMenu& menu, const std::vector<MenuItem>& items, const Keymap& keymap,
          const MenuSet::Dispatch& dispatch) {
  for (const MenuItem& item : items) {
    switch (item.kind) {
      case MenuItem::Kind::Separator:
        menu.addSeparator();
        break;
      case MenuItem::Kind::Submenu:
        // addMenu gives a submenu owned by `menu`, and the recursion fills it from the item's
        // children.
        fill(*menu.addMenu(qstring(item.title)), item.items, keymap, dispatch);
        break;
      case MenuItem::Kind::Action: {
        QString text = qstring(item.title);
        // Text after a tab is shown as the shortcut without Qt binding it.
        if (auto stroke = keymap.first_keystroke_for(*item.action))
          text += "\t" + qstring(menu_keystroke_text(*stroke));
        QAction* action = menu.addAction(text);
        // The data holds the title without the shortcut text, and `mark` compares against it.
        action->setData(qstring(item.title));
        // With `action` as the context, the connection ends when the action is destroyed. The
        // lambda holds its own copies of the action pointer and the dispatcher.
        QObject::connect(action, &QAction::triggered, action,
                         [action, shown = item.action, dispatch](bool checked) {
                           // Qt flipped the mark; the marks follow the settings instead.
                           if (action->isCheckable()) action->setChecked(!checked);
                           dispatch(*shown);
                         });
        break;
      }
    }
  }
}

// A title in both lists is checked, because `on` is tested first. Every item with a matching title
// is marked, in every submenu.
void mark(QMenu& menu, const std::vector<std::string>& on, const std::vector<std::string>& off) {
  for (QAction* action : menu.actions()) {
    if (QMenu* sub = action->menu()) {
      mark(*sub, on, off);
      continue;
    }
    if (action->isSeparator()) continue;
    std::string title = action->data().toString().toStdString();
    bool checked = std::ranges::find(on, title) != on.end();
    // An item in neither list is left unchanged and does not become checkable.
    if (!checked && std::ranges::find(off, title) == off.end()) continue;
    action->setCheckable(true);
    action->setChecked(checked);
  }
}

}  // namespace

MenuItem MenuItem::action_item(std::string title, ActionBox action) {
  return {Kind::Action, std::move(title), std::move(action), {}};
}
// A default item is a separator, because `kind` defaults to Separator.
MenuItem MenuItem::separator() {
  return {};
}
MenuItem MenuItem::submenu(std::string title, std::vector<MenuItem> items) {
  // A submenu carries no action; only action items are dereferenced in `fill`.
  return {Kind::Submenu, std::move(title), nullptr, std::move(items)};
}

std::string menu_keystroke_text(const Keystroke& keystroke) {
  const Modifiers& m = keystroke.modifiers;
  std::string out;
  if (m.control) out += "Ctrl+";
  if (m.alt) out += "Alt+";
  if (m.shift) out += "Shift+";
  if (m.platform) out += "Super+";
  if (m.function) out += "Fn+";
  std::string key = keystroke.key;
  // Only the first letter is raised, so "left" becomes "Left" and "pageup" becomes "Pageup", which
  // the next line renames.
  key[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(key[0])));
  if (key == "Pageup") key = "PgUp";
  if (key == "Pagedown") key = "PgDown";
  return out + key;
}

// Every top-level menu is a child of the root. `menus_` keeps them in the model's order for
// `menus()`.
MenuSet::MenuSet(std::vector<Menu> menus, const Keymap& keymap, Dispatch dispatch)
    : root_(std::make_unique<QMenu>()) {
  for (const Menu& menu : menus) {
    QMenu* qmenu = root_->addMenu(qstring(menu.title));
    fill(*qmenu, menu.items, keymap, dispatch);
    menus_.push_back(qmenu);
  }
}

MenuSet::~MenuSet() = default;

void MenuSet::set_checkmarks(const std::vector<std::string>& on,
                             const std::vector<std::string>& off) {
  mark(*root_, on, off);
}

QMenu* MenuSet::popup(QPoint global_point) {
  // `popup` shows the menu and returns without waiting for a choice.
  root_->popup(global_point);
  return root_.get();
}

}  // namespace halcyra::gui::desktop
