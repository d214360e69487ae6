#pragma once
// Key contexts that elements declare ("Halcyra player") and the predicates that bindings carry
// ("Halcyra && player", "!TextInput || (a && b)").

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "error/error.h"

namespace halcyra::gui {

// The identifiers one element declares.
class KeyContext {
 public:
  KeyContext() = default;
  // Identifiers separated by white space; refuses anything that is no identifier.
  static Result<KeyContext> parse(std::string_view text);
  void add(std::string identifier);
  bool contains(std::string_view identifier) const;
  bool empty() const { return identifiers_.empty(); }
  const std::vector<std::string>& identifiers() const { return identifiers_; }

 private:
  std::vector<std::string> identifiers_;
};

// Identifiers, "&&", "||", "!" and parentheses; "!" binds tightest, then "&&", then "||".
class KeyContextPredicate {
 public:
  static Result<KeyContextPredicate> parse(std::string_view text);
  bool eval(const KeyContext& context) const;

  struct Node;

 private:
  KeyContextPredicate() = default;
  std::shared_ptr<const Node> root_;
};

}  // namespace halcyra::gui
