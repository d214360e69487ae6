#pragma once
// Entities: values of the main thread owned by the application and reached through
// handles. `Entity<T>` is a strong, reference-counted handle; when the last one goes, the
// value is destroyed (with the tasks and subscriptions it holds) once the running update
// and its effects are done. `WeakEntity<T>` does not keep the value; upgrading it fails
// once the last strong handle has gone. Handles are for the main thread only.
//
// Never let a value capture `this`: values live where the application puts them. Reach
// an entity from callbacks and tasks through a (weak) handle instead.

#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "gui/runtime/window_host.h"

namespace halcyra::gui {

class AppContext;
template <typename T>
class Context;
template <typename T>
class WeakEntity;

namespace detail {

class AppState;

struct EntityToken {
  EntityToken(EntityId id, std::weak_ptr<AppState> app) : id(id), app(std::move(app)) {}
  ~EntityToken();
  EntityToken(const EntityToken&) = delete;
  EntityToken& operator=(const EntityToken&) = delete;
  EntityId id;
  std::weak_ptr<AppState> app;
};

// What a weak update gives back: false/true for a void callback, else an optional value;
// empty when the entity is gone.
template <typename R>
using MaybeValue = std::conditional_t<std::is_void_v<R>, bool, std::optional<std::decay_t<R>>>;

}  // namespace detail

template <typename T>
class Entity {
 public:
  EntityId id() const { return token_->id; }

  // The value. Ends the program when it is not there (still being built).
  const T& read(const AppContext& cx) const;

  // Runs `fn(T&, Context<T>&)` and returns what it returns. Notifications, events and
  // deferred calls it causes are delivered after the outermost update ends. Updating an
  // entity from inside its own update ends the program.
  template <typename F>
  decltype(auto) update(AppContext& cx, F&& fn) const;

  WeakEntity<T> downgrade() const;

  friend bool operator==(const Entity& a, const Entity& b) { return a.id() == b.id(); }

 private:
  friend class AppContext;
  friend class WeakEntity<T>;
  explicit Entity(std::shared_ptr<detail::EntityToken> token) : token_(std::move(token)) {}
  std::shared_ptr<detail::EntityToken> token_;
};

template <typename T>
class WeakEntity {
 public:
  WeakEntity() = default;

  // Empty once the last strong handle has gone.
  std::optional<Entity<T>> upgrade() const {
    if (auto token = token_.lock()) return Entity<T>(std::move(token));
    return std::nullopt;
  }

  // As `Entity::update`; empty (or false) when the entity is gone or not yet built.
  template <typename F>
  auto update(AppContext& cx, F&& fn) const
      -> detail::MaybeValue<std::invoke_result_t<F&, T&, Context<T>&>>;

  EntityId id() const { return id_; }
  friend bool operator==(const WeakEntity& a, const WeakEntity& b) { return a.id_ == b.id_; }

 private:
  friend class Entity<T>;
  WeakEntity(std::weak_ptr<detail::EntityToken> token, EntityId id)
      : token_(std::move(token)), id_(id) {}
  std::weak_ptr<detail::EntityToken> token_;
  EntityId id_ = 0;
};

template <typename T>
WeakEntity<T> Entity<T>::downgrade() const {
  return WeakEntity<T>(token_, token_->id);
}

}  // namespace halcyra::gui
