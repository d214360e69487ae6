/*
 * Records one frame's dispatch nodes in a flat vector in push order, each holding its parent's
 * index, with open_ as the stack of nodes not yet popped. push and pop must pair the way the
 * elements nest. focus_path climbs the parent indices from the node that tracks the focused id and
 * then reverses, and DispatchPath turns that path into raw listener pointers plus the shared
 * owners that keep them alive.
 */
#include "gui/input/dispatch_tree.h"

#include <algorithm>

namespace halcyra::gui {

void DispatchTree::clear() {
  nodes_.clear();
  open_.clear();
}

void DispatchTree::push(KeyContext context, std::shared_ptr<const ActionListeners> listeners,
                        std::optional<FocusId> focus) {
  std::optional<size_t> parent;
  if (!open_.empty()) parent = open_.back();
  open_.push_back(nodes_.size());
  nodes_.push_back({parent, std::move(context), std::move(listeners), focus});
}

void DispatchTree::pop() {
  open_.pop_back();
}

std::vector<const DispatchTree::Node*> DispatchTree::focus_path(
    std::optional<FocusId> focused) const {
  std::vector<const Node*> path;
  if (nodes_.empty()) return path;
  // find returns the first node tracking the id, if several track it.
  auto tracking = focused ? std::ranges::find(nodes_, focused, &Node::focus) : nodes_.end();
  // Falls back to the first node pushed, which is a root because it had no open parent.
  if (tracking == nodes_.end()) {
    path.push_back(&nodes_.front());
    return path;
  }
  for (std::optional<size_t> at = static_cast<size_t>(tracking - nodes_.begin()); at;
       at = nodes_[*at].parent)
    path.push_back(&nodes_[*at]);
  std::ranges::reverse(path);
  return path;
}

DispatchPath::DispatchPath(const std::vector<const DispatchTree::Node*>& path) {
  for (const DispatchTree::Node* node : path) {
    nodes.push_back({node->context, node->listeners.get()});
    // Null listeners get a null pointer in nodes and no entry in keep.
    if (node->listeners) keep.push_back(node->listeners);
  }
}

}  // namespace halcyra::gui
