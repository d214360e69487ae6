/*
 * Keeps the process-wide table of action types by name. `add` refuses a duplicate by looking the
 * name up first, and `build` finds the entry and hands the JSON value to its factory. Lookup is a
 * linear scan in registration order.
 */
#include "gui/runtime/action.h"

#include <algorithm>

namespace halcyra::gui {

ActionRegistry& ActionRegistry::global() {
  static ActionRegistry registry;
  return registry;
}

Result<void> ActionRegistry::add(ActionEntry entry) {
  if (find(entry.name))
    return fail(Error::other("action \"" + entry.name + "\" is already registered"));
  entries_.push_back(std::move(entry));
  return {};
}

const ActionEntry* ActionRegistry::find(std::string_view name) const {
  auto it = std::ranges::find(entries_, name, &ActionEntry::name);
  return it == entries_.end() ? nullptr : &*it;
}

Result<ActionBox> ActionRegistry::build(std::string_view name, const nlohmann::json& value) const {
  const ActionEntry* entry = find(name);
  if (!entry) return fail(Error::other("no action named \"" + std::string(name) + "\""));
  return entry->build(value);
}

}  // namespace halcyra::gui
