/*
 * Tests Keystroke::parse on binding texts of the form modifiers-then-key joined by "-". It checks
 * the modifiers and key each yields, and that text() renders a string that parses back to an equal
 * keystroke. "cmd" sets the platform modifier, "secondary" sets control, and "-" may itself be the
 * key. Bad texts are refused with a message naming the keystroke and the reason.
 */
#include "gui/input/keystroke.h"

#include <gtest/gtest.h>

namespace halcyra::gui {
namespace {

// Argument order is control, alt, shift, platform, matching the designated-initializer order.
Modifiers mods(bool control, bool alt, bool shift, bool platform) {
  return {.control = control, .alt = alt, .shift = shift, .platform = platform};
}

TEST(KeystrokeTest, EveryBindingTextOfTheProgramParses) {
  struct Case {
    const char* text;
    Modifiers modifiers;
    const char* key;
  };
  // "secondary" yields control. "ctrl--" and "-" show that a dash after the last separator, or
  // alone, is the key itself.
  const Case cases[] = {
      {"backspace", {}, "backspace"},
      {"delete", {}, "delete"},
      {"left", {}, "left"},
      {"right", {}, "right"},
      {"shift-left", mods(0, 0, 1, 0), "left"},
      {"shift-right", mods(0, 0, 1, 0), "right"},
      {"home", {}, "home"},
      {"end", {}, "end"},
      {"up", {}, "up"},
      {"down", {}, "down"},
      {"shift-home", mods(0, 0, 1, 0), "home"},
      {"shift-up", mods(0, 0, 1, 0), "up"},
      {"shift-end", mods(0, 0, 1, 0), "end"},
      {"shift-down", mods(0, 0, 1, 0), "down"},
      {"escape", {}, "escape"},
      {"cmd-a", mods(0, 0, 0, 1), "a"},
      {"cmd-v", mods(0, 0, 0, 1), "v"},
      {"cmd-c", mods(0, 0, 0, 1), "c"},
      {"cmd-x", mods(0, 0, 0, 1), "x"},
      {"cmd-left", mods(0, 0, 0, 1), "left"},
      {"cmd-right", mods(0, 0, 0, 1), "right"},
      {"ctrl-a", mods(1, 0, 0, 0), "a"},
      {"ctrl-e", mods(1, 0, 0, 0), "e"},
      {"cmd-shift-left", mods(0, 0, 1, 1), "left"},
      {"cmd-shift-right", mods(0, 0, 1, 1), "right"},
      {"alt-left", mods(0, 1, 0, 0), "left"},
      {"alt-right", mods(0, 1, 0, 0), "right"},
      {"alt-shift-left", mods(0, 1, 1, 0), "left"},
      {"alt-shift-right", mods(0, 1, 1, 0), "right"},
      {"alt-backspace", mods(0, 1, 0, 0), "backspace"},
      {"alt-delete", mods(0, 1, 0, 0), "delete"},
      {"cmd-backspace", mods(0, 0, 0, 1), "backspace"},
      {"cmd-delete", mods(0, 0, 0, 1), "delete"},
      {"ctrl-k", mods(1, 0, 0, 0), "k"},
      {"ctrl-cmd-space", mods(1, 0, 0, 1), "space"},
      {"secondary-q", mods(1, 0, 0, 0), "q"},
      {"secondary-w", mods(1, 0, 0, 0), "w"},
      {"secondary-1", mods(1, 0, 0, 0), "1"},
      {"secondary-2", mods(1, 0, 0, 0), "2"},
      {"secondary-3", mods(1, 0, 0, 0), "3"},
      {"secondary-,", mods(1, 0, 0, 0), ","},
      {"space", {}, "space"},
      {"secondary-d", mods(1, 0, 0, 0), "d"},
      {"secondary-f", mods(1, 0, 0, 0), "f"},
      {"cmd-h", mods(0, 0, 0, 1), "h"},
      {"alt-cmd-h", mods(0, 1, 0, 1), "h"},
      {"cmd-m", mods(0, 0, 0, 1), "m"},
      {"ctrl--", mods(1, 0, 0, 0), "-"},
      {"-", {}, "-"},
      {"f12", {}, "f12"},
  };
  for (const Case& c : cases) {
    auto parsed = Keystroke::parse(c.text);
    ASSERT_TRUE(parsed) << c.text << ": " << parsed.error().full();
    EXPECT_EQ(parsed->modifiers, c.modifiers) << c.text;
    EXPECT_EQ(parsed->key, c.key) << c.text;
    // text() may spell a modifier differently ("secondary" comes back as control), but it must
    // parse back to an equal keystroke.
    EXPECT_EQ(Keystroke::parse(parsed->text()).value(), *parsed) << c.text;
  }
}

TEST(KeystrokeTest, BadTextsAreRefusedWithAMessage) {
  struct Case {
    const char* text;
    const char* message;
  };
  // Keys are lowercase names, so "A" is unknown, and f12 is accepted while f25 is not. "secondary"
  // counts as ctrl when checking for repeats, and a space would make a sequence, which is refused.
  const Case cases[] = {
      {"", "invalid keystroke \"\": empty"},
      {"ctrl-", "invalid keystroke \"ctrl-\": no key"},
      {"hyper-a", "invalid keystroke \"hyper-a\": unknown modifier \"hyper\""},
      {"ctrl-ctrl-a", "invalid keystroke \"ctrl-ctrl-a\": modifier \"ctrl\" given twice"},
      {"secondary-ctrl-a", "invalid keystroke \"secondary-ctrl-a\": modifier \"ctrl\" given twice"},
      {"ctrl-escapes", "invalid keystroke \"ctrl-escapes\": unknown key \"escapes\""},
      {"A", "invalid keystroke \"A\": unknown key \"A\""},
      {"f25", "invalid keystroke \"f25\": unknown key \"f25\""},
      {"ctrl-k ctrl-c", "invalid keystroke \"ctrl-k ctrl-c\": contains a space"},
  };
  for (const Case& c : cases) {
    auto parsed = Keystroke::parse(c.text);
    ASSERT_FALSE(parsed) << c.text;
    EXPECT_EQ(parsed.error().full(), c.message);
  }
}

}  // namespace
}  // namespace halcyra::gui
