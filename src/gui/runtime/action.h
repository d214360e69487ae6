#pragma once
// Actions: named commands that key bindings, menus and views dispatch. Each action type
// registers itself under its name ("app::Quit") when the program loads.

#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "error/error.h"
#include "error/fatal.h"

namespace halcyra::gui {

class Action {
 public:
  virtual ~Action() = default;
  virtual std::string_view name() const = 0;
  // Same action type and equal data.
  virtual bool equals(const Action& other) const = 0;
  virtual std::unique_ptr<Action> clone() const = 0;
  std::type_index type() const { return typeid(*this); }
};

using ActionBox = std::unique_ptr<Action>;

// An action without data: `struct Quit : UnitAction<Quit> { static constexpr auto NAME =
// "app::Quit"; };`
template <typename Self>
class UnitAction : public Action {
 public:
  std::string_view name() const override { return Self::NAME; }
  bool equals(const Action& other) const override { return other.type() == typeid(Self); }
  ActionBox clone() const override { return std::make_unique<Self>(); }
  // Any JSON value builds the action.
  static Result<ActionBox> from_json(const nlohmann::json&) { return std::make_unique<Self>(); }
};

// An action carrying `Data` (compared with ==, copied on clone). It cannot be built from JSON
// unless `Self` declares its own `from_json`.
template <typename Self, typename Data>
class DataAction : public Action {
 public:
  explicit DataAction(Data data) : data(std::move(data)) {}
  std::string_view name() const override { return Self::NAME; }
  bool equals(const Action& other) const override {
    auto* same = dynamic_cast<const Self*>(&other);
    return same && same->data == data;
  }
  ActionBox clone() const override { return std::make_unique<Self>(data); }
  static Result<ActionBox> from_json(const nlohmann::json&) {
    return fail(Error::other(std::string(Self::NAME) + " cannot be built from JSON"));
  }

  Data data;
};

struct ActionEntry {
  std::string name;
  std::type_index type;
  std::optional<std::string> documentation;
  std::function<Result<ActionBox>(const nlohmann::json&)> build;
};

// The process-wide table of action types by name.
class ActionRegistry {
 public:
  static ActionRegistry& global();

  // Refuses a name that is already taken.
  Result<void> add(ActionEntry entry);
  const ActionEntry* find(std::string_view name) const;
  // Builds the named action from a JSON value (as a key map would give it).
  Result<ActionBox> build(std::string_view name, const nlohmann::json& value) const;
  const std::vector<ActionEntry>& entries() const { return entries_; }

 private:
  std::vector<ActionEntry> entries_;
};

template <typename A>
ActionEntry action_entry() {
  std::optional<std::string> doc;
  if constexpr (requires { A::DOCUMENTATION; }) doc = A::DOCUMENTATION;
  return {A::NAME, typeid(A), std::move(doc), &A::from_json};
}

// Registers `A` once at load time; a second type under the same name ends the program.
template <typename A>
struct ActionRegistration {
  ActionRegistration() {
    if (auto added = ActionRegistry::global().add(action_entry<A>()); !added) {
      fatal(added.error().full());
    }
  }
};

}  // namespace halcyra::gui

// Declares the load-time registration of an action type, next to its declaration.
#define HALCYRA_REGISTER_ACTION(Type) \
  inline const ::halcyra::gui::ActionRegistration<Type> halcyra_action_registration_##Type {}
