/*
 * Parses key contexts (identifiers separated by white space) and key-context predicates, and
 * evaluates predicates against a context. A predicate is parsed by recursive descent into a tree
 * of immutable shared nodes, with "!" binding before "&&" and "&&" before "||", and both binary
 * operators grouping to the left. eval walks the tree and tests each identifier for membership in
 * the context.
 */
#include "gui/input/key_context.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>

namespace halcyra::gui {
namespace {

// An identifier starts with a letter or underscore and may go on with digits and hyphens too, so
// "text-input_2" is one identifier.
bool identifier_start(char c) {
  return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}
bool identifier_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
}

}  // namespace

Result<KeyContext> KeyContext::parse(std::string_view text) {
  KeyContext context;
  size_t i = 0;
  while (i < text.size()) {
    if (std::isspace(static_cast<unsigned char>(text[i]))) {
      ++i;
      continue;
    }
    size_t start = i;
    if (!identifier_start(text[i]))
      return fail(Error::other("invalid key context \"" + std::string(text) + "\""));
    while (i < text.size() && identifier_char(text[i])) ++i;
    // An identifier must end at white space or at the end of the text; in "a.b" the dot makes the
    // whole text fail.
    if (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i])))
      return fail(Error::other("invalid key context \"" + std::string(text) + "\""));
    context.add(std::string(text.substr(start, i - start)));
  }
  return context;
}

void KeyContext::add(std::string identifier) {
  // Keeps the first occurrence and its order; duplicates are dropped.
  if (!contains(identifier)) identifiers_.push_back(std::move(identifier));
}

bool KeyContext::contains(std::string_view identifier) const {
  return std::ranges::find(identifiers_, identifier) != identifiers_.end();
}

// A Not node uses only left, an Identifier node uses only identifier, and And and Or use left and
// right.
struct KeyContextPredicate::Node {
  enum class Kind { Identifier, Not, And, Or } kind;
  std::string identifier;
  std::shared_ptr<const Node> left, right;
};

namespace {

using Node = KeyContextPredicate::Node;
using NodePtr = std::shared_ptr<const Node>;

// Recursive descent over the text; `error` holds the first complaint. The operators and
// parentheses are bounded, and with them the depth of the recursion and of the tree.
class Parser {
 public:
  // Every "||", "&&", "!" and "(" counts toward this limit; each level of recursion consumes at
  // least one of them, so the limit also bounds the stack depth.
  static constexpr int MAX_OPERATORS = 64;

  explicit Parser(std::string_view text) : text_(text) {}

  Result<NodePtr> parse() {
    skip_space();
    // An empty or all-white-space predicate is refused.
    if (pos_ == text_.size()) return refuse("empty");
    auto node = parse_or();
    if (!node) return node;
    skip_space();
    // Trailing text is refused; "a b" fails with unexpected "b", and so does "a | b", because a
    // single "|" is not an operator.
    if (pos_ != text_.size())
      return refuse("unexpected \"" + std::string(text_.substr(pos_)) + "\"");
    return node;
  }

 private:
  Result<NodePtr> parse_or() {
    auto left = parse_and();
    // Builds left-leaning trees: "a || b || c" becomes Or(Or(a, b), c).
    while (left && eat("||")) {
      if (++operators_ > MAX_OPERATORS) return too_many();
      auto right = parse_and();
      if (!right) return right;
      left = binary(Node::Kind::Or, *left, *right);
    }
    return left;
  }

  Result<NodePtr> parse_and() {
    auto left = parse_not();
    while (left && eat("&&")) {
      if (++operators_ > MAX_OPERATORS) return too_many();
      auto right = parse_not();
      if (!right) return right;
      left = binary(Node::Kind::And, *left, *right);
    }
    return left;
  }

  Result<NodePtr> parse_not() {
    // Each "!" recurses, so "!!a" is Not(Not(a)), with both operators counted.
    if (eat("!")) {
      if (++operators_ > MAX_OPERATORS) return too_many();
      auto inner = parse_not();
      if (!inner) return inner;
      return std::make_shared<const Node>(Node{Node::Kind::Not, {}, *inner, nullptr});
    }
    return parse_primary();
  }

  Result<NodePtr> parse_primary() {
    skip_space();
    // An opening parenthesis counts as an operator, so deep nesting hits the limit even without
    // any other operators.
    if (eat("(")) {
      if (++operators_ > MAX_OPERATORS) return too_many();
      auto inner = parse_or();
      if (!inner) return inner;
      if (!eat(")")) return refuse("missing \")\"");
      return inner;
    }
    if (pos_ == text_.size()) return refuse("missing identifier at the end");
    // A token that cannot start an identifier, such as the ")" in "a && )", is refused with the
    // rest of the text.
    if (!identifier_start(text_[pos_]))
      return refuse("unexpected \"" + std::string(text_.substr(pos_)) + "\"");
    size_t start = pos_;
    while (pos_ < text_.size() && identifier_char(text_[pos_])) ++pos_;
    // The identifier is read greedily, so "a&&b" still splits at "&", which is not an identifier
    // character.
    return std::make_shared<const Node>(
        Node{Node::Kind::Identifier, std::string(text_.substr(start, pos_ - start)), {}, {}});
  }

  static NodePtr binary(Node::Kind kind, NodePtr left, NodePtr right) {
    return std::make_shared<const Node>(Node{kind, {}, std::move(left), std::move(right)});
  }

  // Skips white space first, so the operators may have spaces around them or none.
  bool eat(std::string_view token) {
    skip_space();
    if (!text_.substr(pos_).starts_with(token)) return false;
    pos_ += token.size();
    return true;
  }

  void skip_space() {
    while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
  }

  std::unexpected<Error> refuse(const std::string& why) const {
    return fail(
        Error::other("invalid key context predicate \"" + std::string(text_) + "\": " + why));
  }

  std::unexpected<Error> too_many() const {
    return refuse(fmt::format("more than {} operators and parentheses", MAX_OPERATORS));
  }

  std::string_view text_;
  size_t pos_ = 0;
  int operators_ = 0;
};

bool eval_node(const Node& node, const KeyContext& context) {
  switch (node.kind) {
    case Node::Kind::Identifier:
      return context.contains(node.identifier);
    case Node::Kind::Not:
      return !eval_node(*node.left, context);
    case Node::Kind::And:
      // And and Or short-circuit, so the right subtree is evaluated only when needed.
      return eval_node(*node.left, context) && eval_node(*node.right, context);
    case Node::Kind::Or:
      return eval_node(*node.left, context) || eval_node(*node.right, context);
  }
  // Reached only for a kind outside the four listed.
  return false;
}

}  // namespace

Result<KeyContextPredicate> KeyContextPredicate::parse(std::string_view text) {
  auto root = Parser(text).parse();
  if (!root) return fail(std::move(root.error()));
  KeyContextPredicate predicate;
  predicate.root_ = std::move(*root);
  return predicate;
}

bool KeyContextPredicate::eval(const KeyContext& context) const {
  // root_ is set by parse.
  return eval_node(*root_, context);
}

}  // namespace halcyra::gui
