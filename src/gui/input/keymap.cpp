/*
 * Parses binding specs into bindings kept in registration order, and ranks the bindings that
 * answer a key press by how deep in the focus path their context predicate holds. `add` keeps a
 * batch all-or-nothing by parsing into a local vector before appending. `matches` filters by
 * keystroke, then tests each predicate against the path, then sorts the survivors.
 */
#include "gui/input/keymap.h"

#include <algorithm>

namespace halcyra::gui {

bool KeyBinding::matches(const KeyInput& input) const {
  if (keystroke.modifiers != input.keystroke.modifiers) return false;
  // Either the reported key or, under a non-Latin layout, the Latin key satisfies the binding;
  // modifiers must be exactly equal, so "ctrl-a" does not answer ctrl-shift-a.
  return keystroke.key == input.keystroke.key || keystroke.key == input.latin_key;
}

Result<void> Keymap::add(std::vector<BindingSpec> batch) {
  std::vector<KeyBinding> parsed;
  for (BindingSpec& spec : batch) {
    auto stroke = Keystroke::parse(spec.keystroke);
    if (!stroke) return fail(std::move(stroke.error()));
    std::optional<KeyContextPredicate> predicate;
    if (spec.context) {
      auto p = KeyContextPredicate::parse(*spec.context);
      if (!p) return fail(std::move(p.error()));
      predicate = std::move(*p);
    }
    parsed.push_back({std::move(*stroke), std::move(predicate), std::move(spec.action)});
  }
  // Appending only after the loop means a failing spec leaves bindings_ untouched.
  std::ranges::move(parsed, std::back_inserter(bindings_));
  return {};
}

std::optional<Keystroke> Keymap::first_keystroke_for(const Action& action) const {
  auto it = std::ranges::find_if(bindings_,
                                 [&](const KeyBinding& b) { return b.action->equals(action); });
  if (it == bindings_.end()) return std::nullopt;
  return it->keystroke;
}

std::vector<const KeyBinding*> Keymap::matches(const KeyInput& input,
                                               std::span<const KeyContext> path) const {
  struct Candidate {
    const KeyBinding* binding;
    long depth;  // -1: no context
    size_t order;
  };
  std::vector<Candidate> found;
  for (size_t order = 0; order < bindings_.size(); ++order) {
    const KeyBinding& binding = bindings_[order];
    if (!binding.matches(input)) continue;
    long depth = -1;
    if (binding.predicate) {
      // -2 means the predicate has held nowhere yet; the scan walks from the deepest context
      // toward the root and stops at the first that passes, so depth is the deepest match.
      depth = -2;
      for (long i = static_cast<long>(path.size()) - 1; i >= 0 && depth == -2; --i)
        if (binding.predicate->eval(path[i])) depth = i;
      if (depth == -2) continue;
    }
    found.push_back({&binding, depth, order});
  }
  std::ranges::sort(found, [](const Candidate& a, const Candidate& b) {
    // Example: with a path of 3 contexts, a binding matching at index 2 sorts before one at index
    // 0, which sorts before a context-free one (-1); equal depths put the higher order, the later
    // registered, first.
    return a.depth != b.depth ? a.depth > b.depth : a.order > b.order;
  });
  std::vector<const KeyBinding*> result;
  for (const Candidate& c : found) result.push_back(c.binding);
  return result;
}

}  // namespace halcyra::gui
