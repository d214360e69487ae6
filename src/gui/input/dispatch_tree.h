#pragma once
// The elements of one frame that take part in key and action dispatch (a key context, action
// listeners or a tracked focus handle), each with its nearest such ancestor, and the focus
// path through them.

#include <memory>
#include <optional>
#include <vector>

#include "gui/input/dispatch.h"
#include "gui/input/focus.h"

namespace halcyra::gui {

class DispatchTree {
 public:
  struct Node {
    std::optional<size_t> parent;
    KeyContext context;
    std::shared_ptr<const ActionListeners> listeners;  // may be null
    std::optional<FocusId> focus;
  };

  void clear();
  // Opens a node below the one open now (a root node when none is).
  void push(KeyContext context, std::shared_ptr<const ActionListeners> listeners,
            std::optional<FocusId> focus);
  void pop();
  const std::vector<Node>& nodes() const { return nodes_; }

  // From the root to the node tracking `focused`; only the first root node when nothing is
  // focused or the focused handle was not tracked in this frame; empty for an empty tree.
  std::vector<const Node*> focus_path(std::optional<FocusId> focused) const;

 private:
  std::vector<Node> nodes_;
  std::vector<size_t> open_;
};

// What the dispatcher walks: the key contexts and listeners of a focus path, and the owners
// that keep the listeners alive while it does.
struct DispatchPath {
  std::vector<DispatchNode> nodes;
  std::vector<std::shared_ptr<const ActionListeners>> keep;

  explicit DispatchPath(const std::vector<const DispatchTree::Node*>& path);
};

}  // namespace halcyra::gui
