#include "station/text.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace halcyra::station {
namespace {

struct FoldCase {
  std::string input;
  std::string expected;
};

class Fold : public testing::TestWithParam<FoldCase> {};

TEST_P(Fold, GivesTheMatchingKey) {
  EXPECT_EQ(fold(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Fold,
    testing::Values(FoldCase{"", ""}, FoldCase{"Café del Mar", "cafe del mar"},
                    FoldCase{"Hitradio Ö3", "hitradio o3"},
                    FoldCase{"Radio ROKS Новий Рок", "radio roks новии рок"},
                    FoldCase{"Radio Nowy Świat", "radio nowy swiat"},
                    // Decomposed first, so the dot above goes with the other marks.
                    FoldCase{"İ", "i"},
                    // Each letter alone: no final sigma.
                    FoldCase{"ΣΑΣ", "σασ"},
                    // Hangul syllables decompose into their jamo.
                    FoldCase{"한국", "\u1112\u1161\u11ab\u1100\u116e\u11a8"},
                    FoldCase{"e\u0301", "e"},             // a mark that came decomposed
                    FoldCase{"a\u20dd", "a"},             // enclosing mark (Me)
                    FoldCase{"\u0915\u093e", "\u0915"},   // spacing mark (Mc)
                    FoldCase{"\u1e9e", "ß"},              // capital sharp s
                    FoldCase{"ＡＢ", "ａｂ"},             // no compatibility mapping
                    FoldCase{"ﬁ", "ﬁ"},                   // ligature kept as it is
                    FoldCase{"A\xff", "a\xef\xbf\xbd"}),  // invalid UTF-8 becomes U+FFFD
    [](const auto& info) { return "case" + std::to_string(info.index); });

struct CmpCase {
  std::string first;
  std::string second;
  std::strong_ordering expected;
};

class NaturalCmp : public testing::TestWithParam<CmpCase> {};

TEST_P(NaturalCmp, OrdersNames) {
  const CmpCase& c = GetParam();
  EXPECT_EQ(natural_cmp(c.first, c.second), c.expected) << c.first << " <=> " << c.second;
}

const std::string TWENTY_FIVE_ONES(25, '1');
const std::string TWENTY_TWO_NINES(22, '9');
constexpr auto LESS = std::strong_ordering::less;
constexpr auto EQUAL = std::strong_ordering::equal;
constexpr auto GREATER = std::strong_ordering::greater;

INSTANTIATE_TEST_SUITE_P(
    Cases, NaturalCmp,
    testing::Values(CmpCase{"", "", EQUAL}, CmpCase{"", "a", LESS}, CmpCase{"a", "", GREATER},
                    CmpCase{"abc", "abcd", LESS}, CmpCase{"Radio 1", "Radio 1 Bulgaria", LESS},
                    CmpCase{"Radio 1 Rock", "Radio 10", LESS},
                    CmpCase{"Radio 10", "Radio 101 Rock", LESS}, CmpCase{"x2", "x10", LESS},
                    CmpCase{"x10", "x2", GREATER},
                    // Equal values go on after the runs: leading zeros do not count.
                    CmpCase{"07", "7", EQUAL}, CmpCase{"a07b", "a7c", LESS},
                    CmpCase{"0N Classic Rock", "0N Indie", LESS},
                    // A digit against a letter is an ordinary character comparison.
                    CmpCase{"947", "Alem FM", LESS},
                    // Both runs saturate, so they are equal and the rest decides.
                    CmpCase{TWENTY_FIVE_ONES + "a", TWENTY_TWO_NINES + "b", LESS},
                    CmpCase{TWENTY_FIVE_ONES, TWENTY_TWO_NINES, EQUAL},
                    CmpCase{"18446744073709551615", "18446744073709551616", EQUAL},
                    CmpCase{"18446744073709551614", "18446744073709551615", LESS},
                    // Case and accents are folded away; code points decide the rest.
                    CmpCase{"BAYERN 3", "Big B Radio J-Pop", LESS}, CmpCase{"Café", "CAFE", EQUAL},
                    CmpCase{"CAFÉ", "cafd", GREATER}, CmpCase{"z", "é", GREATER},
                    CmpCase{"z", "ж", LESS},
                    // Digits beyond ASCII are ordinary characters: U+0662 > U+0661.
                    CmpCase{"٢", "١٠", GREATER}, CmpCase{"Super FM", "Super FM", EQUAL}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(TakeNumber, ReadsOneDigitRunAndLeavesTheRest) {
  constexpr std::uint64_t MAX = std::numeric_limits<std::uint64_t>::max();
  struct Case {
    std::string_view text;
    std::uint64_t value;
    std::string_view rest;
  };
  for (const Case& c :
       {Case{"123abc", 123, "abc"}, Case{"007", 7, ""}, Case{"18446744073709551615x", MAX, "x"},
        Case{"18446744073709551616", MAX, ""}, Case{"99999999999999999999999 y", MAX, " y"},
        Case{"1٢", 1, "٢"}}) {
    std::string_view cursor = c.text;
    EXPECT_EQ(take_number(cursor), c.value) << c.text;
    EXPECT_EQ(cursor, c.rest) << c.text;
  }
}

}  // namespace
}  // namespace halcyra::station
