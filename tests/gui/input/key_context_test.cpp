/*
 * Tests the parsing and evaluation of key context predicates and of declared key contexts. A
 * predicate combines identifiers with "!", "&&", "||" and parentheses, "&&" binding tighter than
 * "||", and it is evaluated for whether each identifier is declared in a context. Refusals carry
 * messages of the form `invalid key context predicate "<text>": <reason>`. Nesting is capped so
 * deep input is refused rather than recursed into.
 */
#include "gui/input/key_context.h"

#include <gtest/gtest.h>

#include "input_fixtures.h"

namespace halcyra::gui {
namespace {

using testing::context;

TEST(KeyContextPredicateTest, PredicatesParseAndEvaluate) {
  struct Case {
    const char* predicate;
    const char* context;
    bool expected;
  };
  // No spaces are needed around "&&", surrounding blanks and parentheses are allowed, and
  // identifiers may hold digits, "_" and "-". An identifier matches only whole declared words.
  const Case cases[] = {
      {"TextInput", "TextInput", true},
      {"TextInput", "Halcyra player", false},
      {"Halcyra", "Halcyra stations", true},
      {"Halcyra && player", "Halcyra player", true},
      {"Halcyra && player", "Halcyra settings", false},
      {"Halcyra&&player", "player", false},
      {"player || stations", "Halcyra stations", true},
      {"!TextInput", "Halcyra", true},
      {"!TextInput", "TextInput", false},
      {"!!TextInput", "TextInput", true},
      {"a || b && c", "a", true},  // && binds tighter than ||
      {"(a || b) && c", "a", false},
      {"!a && b", "b", true},
      {"!(a && b)", "a b", false},
      {"  ( Halcyra )  ", "Halcyra", true},
      {"x_1 && has-dash", "x_1 has-dash", true},
  };
  for (const Case& c : cases) {
    auto predicate = KeyContextPredicate::parse(c.predicate);
    // The error text is printed when a case fails to parse, so a broken case shows why.
    ASSERT_TRUE(predicate) << c.predicate << ": " << predicate.error().full();
    EXPECT_EQ(predicate->eval(context(c.context)), c.expected)
        << c.predicate << " in " << c.context;
  }
}

TEST(KeyContextPredicateTest, BadPredicatesAreRefusedWithAMessage) {
  struct Case {
    const char* text;
    const char* why;
  };
  // Two adjacent identifiers, a lone "&", "==" and a leading digit are all unexpected.
  // Whitespace-only text counts as empty.
  const Case cases[] = {
      {"", "empty"},
      {"   ", "empty"},
      {"a &&", "missing identifier at the end"},
      {"&& a", "unexpected \"&& a\""},
      {"(a", "missing \")\""},
      {"a)", "unexpected \")\""},
      {"a b", "unexpected \"b\""},
      {"a & b", "unexpected \"& b\""},
      {"a == b", "unexpected \"== b\""},
      {"!", "missing identifier at the end"},
      {"1abc", "unexpected \"1abc\""},
  };
  for (const Case& c : cases) {
    auto predicate = KeyContextPredicate::parse(c.text);
    ASSERT_FALSE(predicate) << c.text;
    EXPECT_EQ(predicate.error().full(),
              "invalid key context predicate \"" + std::string(c.text) + "\": " + c.why);
  }
}

// Found by fuzzing: 200,000 opening parentheses or "!" overflowed the stack.
TEST(KeyContextPredicateTest, DeepNestingIsRefusedBeforeItExhaustsTheStack) {
  // 64 "&&" operators are accepted, and appending one "||" tips the chain over the limit.
  std::string chain = "a";
  for (int i = 0; i < 64; ++i) chain += " && a";
  ASSERT_TRUE(KeyContextPredicate::parse(chain));
  // 64 nested "!" in front of an identifier are still accepted.
  ASSERT_TRUE(KeyContextPredicate::parse(std::string(64, '!') + "a"));
  for (const std::string& text :
       {std::string(200'000, '('), std::string(200'000, '!') + "a", chain + " || a",
        std::string(65, '(') + "a" + std::string(65, ')')}) {
    auto predicate = KeyContextPredicate::parse(text);
    ASSERT_FALSE(predicate) << text.substr(0, 20);
    // Each input is refused with the same limit message rather than overflowing the stack.
    EXPECT_TRUE(predicate.error().full().ends_with(": more than 64 operators and parentheses"));
  }
}

TEST(KeyContextTest, DeclaredContextsParseAndBadOnesAreRefused) {
  // A double space separates words like a single one, and contains() matches whole words only, so
  // "Halc" is absent.
  KeyContext root = context("Halcyra  player");
  EXPECT_TRUE(root.contains("Halcyra"));
  EXPECT_TRUE(root.contains("player"));
  EXPECT_FALSE(root.contains("Halc"));
  EXPECT_TRUE(context("").empty());
  // A declared context is a list of words, so operators make it invalid.
  auto bad = KeyContext::parse("Halcyra && player");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().full(), "invalid key context \"Halcyra && player\"");
}

}  // namespace
}  // namespace halcyra::gui
