/*
 * Queues the effects raised during updates and delivers them only when no update is open and no
 * flush is running, then drops released entities. notify, emit, defer, global_changed and
 * refresh_windows each push an effect and call flush_if_idle; begin_update and end_update nest
 * through depth_, so effects wait for the outermost end. deliver calls the listeners held in the
 * observer, subscriber and global maps, and listen returns a Subscription that removes its
 * listener. shutdown empties everything in a loop because destroying one part can end others.
 */
#include "gui/runtime/app_state.h"

#include <algorithm>

namespace halcyra::gui::detail {

AppState::AppState(Hooks hooks)
    : hooks_(std::move(hooks)),
      foreground_(std::make_shared<ForegroundQueue>(hooks_.foreground_posted)),
      background_(std::make_unique<BackgroundExecutor>(
          [queue = std::weak_ptr<ForegroundQueue>(foreground_)] {
            // The executor holds only a weak pointer, so a poke after the queue is gone does
            // nothing.
            if (auto q = queue.lock()) q->poke();
          })),
      tasks_(std::make_unique<TaskRegistry>(foreground_)),
      timers_(hooks_.timers_changed) {
  if (!hooks_.clock) hooks_.clock = std::make_unique<SystemClock>();
}

AppState::~AppState() {
  shutdown();
}

void AppState::shutdown() {
  // Guards the second call, as the destructor calls shutdown again after an explicit one.
  if (shut_down_) return;
  shut_down_ = true;
  // Background jobs end their blocking work while the rest goes.
  background_->stop();
  // Entities go first, with the tasks and subscriptions they own; then the globals; then
  // the tasks nothing owns. Each may let go of the others, so repeat until all are gone.
  flushing_ = true;
  // Destroying entities or globals may end tasks or free further state, so the loop repeats until
  // all four are empty.
  while (!entities_.empty() || !globals_.empty() || tasks_->running() > 0 || !releases_.empty()) {
    releases_.clear();
    auto entities = std::move(entities_);
    // A moved-from map is in an unspecified state; clearing makes the member certainly empty
    // before the moved copy's destructors run and may look at it.
    entities_.clear();
    entities.clear();
    auto globals = std::move(globals_);
    globals_.clear();
    globals.clear();
    tasks_->shutdown();
  }
  effects_.clear();
  observers_.clear();
  subscribers_.clear();
  global_listeners_.clear();
  windows_.clear();
  background_.reset();
  foreground_->close();
}

void AppState::end_update() {
  // Closing the outermost update, with depth back at 0, delivers everything queued inside it.
  --depth_;
  flush_if_idle();
}

void AppState::insert_entity(EntityId id, std::unique_ptr<EntityBoxBase> box) {
  sync::expect_main_thread("halcyra::gui: an entity made");
  entities_.emplace(id, std::move(box));
}

EntityBoxBase* AppState::find_entity(EntityId id) const {
  sync::expect_main_thread("halcyra::gui: an entity read");
  auto it = entities_.find(id);
  return it == entities_.end() ? nullptr : it->second.get();
}

void AppState::release_entity(EntityId id) {
  if (shut_down_) return;
  releases_.push_back(id);
  flush_if_idle();
}

void AppState::notify(EntityId id) {
  // Coalesces: three notify(7) calls before delivery queue a single Notify effect.
  if (pending_notifies_.insert(id).second) effects_.push_back(Notify{id});
  flush_if_idle();
}

void AppState::emit(EntityId id, std::type_index type, std::shared_ptr<const void> event) {
  effects_.push_back(Emit{id, type, std::move(event)});
  flush_if_idle();
}

void AppState::defer(std::move_only_function<void(AppState*)> fn) {
  effects_.push_back(Defer{std::move(fn)});
  flush_if_idle();
}

void AppState::global_changed(std::type_index type) {
  if (pending_globals_.insert(type).second) effects_.push_back(GlobalChanged{type});
  flush_if_idle();
}

void AppState::refresh_windows() {
  // Every request is counted, while only one Refresh effect waits until it is delivered.
  ++refresh_count_;
  if (!pending_refresh_) {
    pending_refresh_ = true;
    effects_.push_back(Refresh{});
  }
  flush_if_idle();
}

void AppState::flush() {
  flushing_ = true;
  // Each pass checks effects first, so effects raised while an entity is dropped are delivered
  // before the next release.
  for (;;) {
    if (!effects_.empty()) {
      // Moved out and popped before delivery, which may push more effects onto the deque.
      Effect effect = std::move(effects_.front());
      effects_.pop_front();
      deliver(effect);
    } else if (!releases_.empty()) {
      const EntityId id = releases_.front();
      releases_.pop_front();
      drop_entity(id);
    } else {
      break;
    }
  }
  flushing_ = false;
}

void AppState::deliver(Effect& effect) {
  if (auto* notify = std::get_if<Notify>(&effect)) {
    // Erased before listeners run, so a notify they raise for the same entity queues a fresh
    // effect.
    pending_notifies_.erase(notify->entity);
    if (auto it = observers_.find(notify->entity); it != observers_.end())
      call_listeners(it->second, nullptr);
    // Iterates a copy of windows_, so a window may add or remove windows while being told.
    for (auto& [id, window] : std::map(windows_)) window->entity_notified(notify->entity);
  } else if (auto* emit = std::get_if<Emit>(&effect)) {
    auto it = subscribers_.find(emit->entity);
    if (it == subscribers_.end()) return;
    std::vector<std::shared_ptr<Listener>> matching;
    for (auto& listener : it->second)
      if (listener->event_type == emit->type) matching.push_back(listener);
    call_listeners(std::move(matching), emit->event.get());
  } else if (auto* deferred = std::get_if<Defer>(&effect)) {
    // Runs with flushing_ set, so effects the function raises join this loop instead of nesting a
    // flush.
    deferred->fn(this);
  } else if (auto* global = std::get_if<GlobalChanged>(&effect)) {
    pending_globals_.erase(global->type);
    if (auto it = global_listeners_.find(global->type); it != global_listeners_.end())
      call_listeners(it->second, nullptr);
  } else {
    // Cleared first, so a refresh requested while windows refresh queues another.
    pending_refresh_ = false;
    for (auto& [id, window] : std::map(windows_)) window->refresh();
  }
}

// Takes its own copy of the list: a callback may add or end listeners, its own included,
// and the copy keeps each callback alive while it runs.
void AppState::call_listeners(std::vector<std::shared_ptr<Listener>> listeners, const void* event) {
  for (auto& listener : listeners) {
    if (!listener->active) continue;
    // A listener returning false is marked inactive and removed; the rest of this copy is still
    // called.
    if (!listener->call(this, event)) {
      listener->active = false;
      remove_listener(*listener);
    }
  }
}

void AppState::drop_entity(EntityId id) {
  // Taking the box and listener lists out of the maps first means code in their destructors no
  // longer finds this entity.
  auto box = entities_.extract(id);
  auto observers = observers_.extract(id);
  auto subscribers = subscribers_.extract(id);
  pending_notifies_.erase(id);
  // Destroyed here, in reverse order; releases they cause are queued behind this one.
}

Subscription AppState::listen(std::shared_ptr<Listener> listener) {
  std::weak_ptr<Listener> weak = listener;
  listeners_of(*listener).push_back(std::move(listener));
  // Holds weak pointers to both, so ending the subscription after the listener or the app is gone
  // does nothing; marking it inactive first makes a copy held by call_listeners skip it.
  return Subscription([app = weak_from_this(), weak] {
    auto listener = weak.lock();
    if (!listener) return;
    listener->active = false;
    if (auto state = app.lock()) state->remove_listener(*listener);
  });
}

std::vector<std::shared_ptr<Listener>>& AppState::listeners_of(const Listener& listener) {
  switch (listener.kind) {
    case Listener::Kind::Observe:
      // operator[] creates a list on the first listen; find_listeners uses find, so removal never
      // creates one.
      return observers_[listener.entity];
    case Listener::Kind::Subscribe:
      return subscribers_[listener.entity];
    case Listener::Kind::Global:
      break;
  }
  // Global listeners are keyed by event_type, the others by entity.
  return global_listeners_[listener.event_type];
}

std::vector<std::shared_ptr<Listener>>* AppState::find_listeners(const Listener& listener) {
  auto find = [](auto& map, const auto& key) -> std::vector<std::shared_ptr<Listener>>* {
    auto it = map.find(key);
    return it == map.end() ? nullptr : &it->second;
  };
  switch (listener.kind) {
    case Listener::Kind::Observe:
      return find(observers_, listener.entity);
    case Listener::Kind::Subscribe:
      return find(subscribers_, listener.entity);
    case Listener::Kind::Global:
      break;
  }
  return find(global_listeners_, listener.event_type);
}

void AppState::remove_listener(const Listener& listener) {
  auto* found = find_listeners(listener);
  if (!found) return;
  auto& list = *found;
  auto it = std::find_if(list.begin(), list.end(), [&](auto& l) { return l.get() == &listener; });
  if (it == list.end()) return;
  auto last = std::move(*it);  // may be the last owner: destroyed after the list is consistent
  list.erase(it);
}

WindowId AppState::add_window(std::shared_ptr<WindowHost> window) {
  // Ids start at 1 and only grow, so a removed window's id is not reused.
  const WindowId id = next_window_++;
  windows_.emplace(id, std::move(window));
  return id;
}

void AppState::remove_window(WindowId id) {
  // The extracted node is destroyed at the end of the scope, after windows_ no longer holds the
  // window.
  auto node = windows_.extract(id);
}

std::vector<WindowId> AppState::windows() const {
  std::vector<WindowId> ids;
  for (auto& [id, window] : windows_) ids.push_back(id);
  return ids;
}

WindowHost* AppState::window(WindowId id) const {
  auto it = windows_.find(id);
  return it == windows_.end() ? nullptr : it->second.get();
}

}  // namespace halcyra::gui::detail
