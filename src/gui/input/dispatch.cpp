/*
 * Runs action listeners along a focus path and turns keystrokes into actions or typed text.
 * dispatch_action walks the path from the root down for capture listeners, back up for bubble
 * listeners, and then runs the application-wide ones. dispatch_key collects the key map's bindings
 * for the path's contexts and dispatches their actions in order; when none of them is handled,
 * printable text goes to the input handler.
 */
#include "gui/input/dispatch.h"

#include <ranges>

namespace halcyra::gui {
namespace {

// Runs the listeners of one node for `phase`; false once propagation stopped.
bool run(const ActionListeners* node, const Action& action, ActionPhase phase, ActionContext& cx) {
  if (!node) return true;
  for (const auto& listener : node->listeners()) {
    if (listener.phase != phase || listener.type != action.type()) continue;
    // A bubble listener has propagation stopped before it runs, so it handles the action unless it
    // calls propagate; a capture listener finds the flag as the previous listener left it.
    if (phase == ActionPhase::Bubble) cx.stop_propagation();
    listener.handler(action, cx);
    if (!cx.propagating()) return false;
  }
  return true;
}

bool printable(const KeyInput& key) {
  if (key.text.empty() || key.keystroke.modifiers.control || key.keystroke.modifiers.platform)
    return false;
  // Control bytes below 0x20 and DEL make the text unprintable; bytes from 0x80 up pass, so UTF-8
  // text beyond ASCII counts as printable.
  for (unsigned char c : key.text)
    if (c < 0x20 || c == 0x7f) return false;
  return true;
}

}  // namespace

void ActionListeners::on(std::type_index type, ActionPhase phase, Handler handler) {
  listeners_.push_back({type, phase, std::move(handler)});
}

bool Dispatcher::dispatch_action(const Action& action, std::span<const DispatchNode> path) {
  ActionContext cx;
  // Any listener that stops propagation ends the dispatch as handled.
  for (const DispatchNode& node : path)
    if (!run(node.listeners, action, ActionPhase::Capture, cx)) return true;
  for (const DispatchNode& node : path | std::views::reverse)
    if (!run(node.listeners, action, ActionPhase::Bubble, cx)) return true;
  // A handler may register others while it runs.
  const ActionListeners global = global_;
  return !run(&global, action, ActionPhase::Bubble, cx);
}

KeyOutcome Dispatcher::dispatch_key(const KeyInput& key, std::span<const DispatchNode> path,
                                    InputHandler* input) {
  std::vector<KeyContext> contexts;
  for (const DispatchNode& node : path) contexts.push_back(node.context);
  // The actions are held apart from the key map, which a handler may extend while it runs.
  std::vector<std::shared_ptr<const Action>> actions;
  // The shared action pointers keep each action alive even if the key map changes during dispatch.
  for (const KeyBinding* binding : keymap_.matches(key, contexts))
    actions.push_back(binding->action);
  // The first action a listener handles ends the keystroke; later bindings are not tried.
  for (const auto& action : actions)
    if (dispatch_action(*action, path)) return KeyOutcome::Handled;
  // With no range, the handler replaces its marked text or its selection.
  if (input && printable(key)) {
    input->replace_text_in_range(std::nullopt, key.text);
    return KeyOutcome::Typed;
  }
  return KeyOutcome::Ignored;
}

}  // namespace halcyra::gui
