/*
 * Tests the keymap and the dispatcher. Keymap ordering puts deeper contexts first, a batch add
 * succeeds whole or not at all, and each action has a keystroke to show. Keystrokes travel along a
 * root-to-focused path of DispatchNodes to action listeners, and fall back to typed text. The
 * DispatchTest fixture registers two binding batches and listeners that append to `log`. `path`
 * builds the node vector that each dispatch walks. TypedText records whatever text the dispatcher
 * sends as typed input.
 */
#include "gui/input/dispatch.h"

#include <gtest/gtest.h>

#include "input_fixtures.h"

namespace halcyra::gui {
namespace {

using testing::Clear;
using testing::context;
using testing::Quit;
using testing::ShowPlayer;
using testing::Toggle;
using testing::TypedText;

// Builds a KeyInput from binding notation, assuming the text parses. latin_key stays nullopt, so
// matching rests on the keystroke alone, and `typed` is the text the key would produce.
KeyInput key(std::string_view text, std::string typed = {}) {
  return {Keystroke::parse(text).value(), std::nullopt, std::move(typed)};
}

// A root element declaring "Halcyra <tab>" around a text field declaring "TextInput", with the
// program's bindings: the field's first, then the application's.
class DispatchTest : public ::testing::Test {
 protected:
  // The field's batch is added before the application's. Both bind "escape", once under
  // "TextInput" and once under "Halcyra", so which handler runs depends on context depth and on
  // whether the first handler propagates.
  void SetUp() override {
    ASSERT_TRUE(dispatcher.keymap().add({
        {"escape", std::make_unique<Clear>(), "TextInput"},
    }));
    ASSERT_TRUE(dispatcher.keymap().add({
        {"secondary-q", std::make_unique<Quit>(), std::nullopt},
        {"space", std::make_unique<Toggle>(), "Halcyra && player"},
        {"escape", std::make_unique<ShowPlayer>(), "Halcyra"},
    }));
    // The root listens for ShowPlayer and Toggle, and the field listens for Clear. Quit is left to
    // the dispatcher's global listeners.
    root.on_action<ShowPlayer>([this](const ShowPlayer&, ActionContext&) { log += "show;"; });
    root.on_action<Toggle>([this](const Toggle&, ActionContext&) { log += "toggle;"; });
    field.on_action<Clear>([this](const Clear&, ActionContext& cx) {
      // An empty field declines the action by propagating, so dispatch moves on to the next
      // matching binding: "escape" under "Halcyra", which logs "show;".
      if (field_text.empty()) return cx.propagate();
      field_text.clear();
      log += "clear;";
    });
    // The Quit binding has no context, so it matches under any path, and its only listener is
    // global.
    dispatcher.global().on_action<Quit>([this](const Quit&, ActionContext&) { log += "quit;"; });
  }

  // Nodes run from the root to the focused element. The tab word joins the root's context, so
  // "Halcyra player" satisfies "Halcyra && player" and "Halcyra stations" does not.
  std::vector<DispatchNode> path(std::string_view tab, bool in_field) {
    std::vector<DispatchNode> nodes{{context("Halcyra " + std::string(tab)), &root}};
    if (in_field) nodes.push_back({context("TextInput"), &field});
    return nodes;
  }

  Dispatcher dispatcher;
  ActionListeners root, field;
  // Clear consults and empties this text; each table case overwrites it first.
  std::string field_text = "jazz";
  std::string log;
  TypedText input;
};

// Each case resets the log, the typed text and the field text, so the cases stay independent.
TEST_F(DispatchTest, KeystrokesReachTheRightHandler) {
  struct Case {
    const char* keystroke;
    const char* tab;
    bool in_field;
    const char* field_text;
    const char* log;
    KeyOutcome outcome;
  };
  const Case cases[] = {
      // The field's own binding is deeper and wins.
      {"escape", "stations", true, "jazz", "clear;", KeyOutcome::Handled},
      // An empty field leaves "escape" to the enclosing context.
      {"escape", "stations", true, "", "show;", KeyOutcome::Handled},
      {"escape", "settings", false, "jazz", "show;", KeyOutcome::Handled},
      {"space", "player", false, "", "toggle;", KeyOutcome::Handled},
      // Outside the player tab "space" matches nothing and is typed.
      {"space", "stations", true, "", "", KeyOutcome::Typed},
      {"secondary-q", "stations", true, "", "quit;", KeyOutcome::Handled},
      {"ctrl-shift-q", "stations", true, "", "", KeyOutcome::Ignored},
  };
  for (const Case& c : cases) {
    log.clear();
    input.typed.clear();
    field_text = c.field_text;
    auto nodes = path(c.tab, c.in_field);
    // Only "space" carries printable text here. An unbound escape or ctrl-shift-q therefore comes
    // back Ignored rather than Typed.
    std::string typed = std::string_view(c.keystroke) == "space" ? " " : "";
    KeyOutcome outcome = dispatcher.dispatch_key(key(c.keystroke, typed), nodes, &input);
    EXPECT_EQ(outcome, c.outcome) << c.keystroke << " on " << c.tab;
    EXPECT_EQ(log, c.log) << c.keystroke << " on " << c.tab;
    // Text reaches the handler only when the outcome is Typed; a handled or ignored key leaves
    // `input.typed` empty.
    EXPECT_EQ(input.typed, outcome == KeyOutcome::Typed ? typed : "") << c.keystroke;
  }
}

// Shift and alt keep text typeable ("A", "é"). Ctrl-a yields a control character, cmd-b carries a
// command modifier, and tab's "\t" is not printable, so all three are Ignored. With a null handler
// even plain "x" is Ignored. Only "Aé" accumulates.
TEST_F(DispatchTest, TypedTextNeedsPrintableTextWithoutCommandModifiers) {
  auto nodes = path("stations", true);
  EXPECT_EQ(dispatcher.dispatch_key(key("shift-a", "A"), nodes, &input), KeyOutcome::Typed);
  EXPECT_EQ(dispatcher.dispatch_key(key("alt-e", "é"), nodes, &input), KeyOutcome::Typed);
  EXPECT_EQ(dispatcher.dispatch_key(key("ctrl-a", "\x01"), nodes, &input), KeyOutcome::Ignored);
  EXPECT_EQ(dispatcher.dispatch_key(key("cmd-b", "b"), nodes, &input), KeyOutcome::Ignored);
  EXPECT_EQ(dispatcher.dispatch_key(key("tab", "\t"), nodes, &input), KeyOutcome::Ignored);
  EXPECT_EQ(dispatcher.dispatch_key(key("x", "x"), nodes, nullptr), KeyOutcome::Ignored);
  EXPECT_EQ(input.typed, "Aé");
}

TEST_F(DispatchTest, BindingsMatchTheLatinKeyOfANonLatinLayout) {
  // The keystroke's own key is "й" with control; latin_key "q" is what lets it match the
  // "secondary-q" binding, which parses to control.
  KeyInput cyrillic_q{Keystroke{Modifiers{.control = true}, "й"}, "q", ""};
  auto nodes = path("player", false);
  EXPECT_EQ(dispatcher.dispatch_key(cyrillic_q, nodes, &input), KeyOutcome::Handled);
  EXPECT_EQ(log, "quit;");
}

// Contexts are "Halcyra stations" at depth 0 and "TextInput" at depth 1. Binding 2 matches the
// deeper node and comes first. Bindings 5, 3 and 1 match the root, and later registrations come
// first. The contextless binding 0 comes last here, and "Nowhere" (index 4) matches nothing.
TEST(KeymapTest, DeeperContextFirstThenLaterRegistration) {
  Keymap keymap;
  ASSERT_TRUE(keymap.add({
      {"escape", std::make_unique<Quit>(), std::nullopt},             // 0
      {"escape", std::make_unique<ShowPlayer>(), "Halcyra"},          // 1
      {"escape", std::make_unique<Clear>(), "TextInput"},             // 2
      {"escape", std::make_unique<Toggle>(), "Halcyra && stations"},  // 3
      {"escape", std::make_unique<Quit>(), "Nowhere"},                // never
  }));
  ASSERT_TRUE(keymap.add({{"escape", std::make_unique<Clear>(), "Halcyra"}}));  // 5
  std::vector<KeyContext> contexts{context("Halcyra stations"), context("TextInput")};
  auto found = keymap.matches(key("escape"), contexts);
  // bindings() keeps every registered binding in order, unmatched ones included, which is why the
  // second batch's entry sits at index 5.
  const auto& all = keymap.bindings();
  ASSERT_EQ(found.size(), 5u);
  EXPECT_EQ(found[0], &all[2]);
  EXPECT_EQ(found[1], &all[5]);
  EXPECT_EQ(found[2], &all[3]);
  EXPECT_EQ(found[3], &all[1]);
  EXPECT_EQ(found[4], &all[0]);
  // Modifiers must agree exactly: shift-escape matches none of the plain "escape" bindings.
  EXPECT_TRUE(keymap.matches(key("shift-escape"), contexts).empty());
}

TEST(KeymapTest, ABatchWithABadTextAddsNothing) {
  Keymap keymap;
  auto added = keymap.add({
      {"escape", std::make_unique<Quit>(), std::nullopt},
      {"escape", std::make_unique<Quit>(), "Halcyra &&"},
  });
  // One bad predicate rejects the whole batch, and the valid first binding is not kept either.
  ASSERT_FALSE(added);
  EXPECT_EQ(added.error().full(),
            "invalid key context predicate \"Halcyra &&\": missing identifier at the end");
  EXPECT_TRUE(keymap.bindings().empty());
  // An unknown modifier in the keystroke text also fails add.
  EXPECT_FALSE(keymap.add({{"hyper-x", std::make_unique<Quit>(), std::nullopt}}));
}

TEST(KeymapTest, TheFirstBindingOfAnActionIsTheShownOne) {
  Keymap keymap;
  ASSERT_TRUE(keymap.add({
      {"secondary-3", std::make_unique<ShowPlayer>(), "Halcyra"},
      {"secondary-,", std::make_unique<ShowPlayer>(), "Halcyra"},
  }));
  // The first registered binding wins, and its text spells "secondary" as "ctrl". An action with
  // no binding gives nullopt.
  EXPECT_EQ(keymap.first_keystroke_for(ShowPlayer{})->text(), "ctrl-3");
  EXPECT_EQ(keymap.first_keystroke_for(Quit{}), std::nullopt);
}

// Capture listeners run root to focused element, bubble listeners run focused element to root, and
// global listeners run last. Within a node, listeners run in registration order.
TEST(DispatcherTest, CaptureRunsFromTheRootAndBubbleFromTheFocusedElement) {
  Dispatcher dispatcher;
  std::string order;
  ActionListeners outer, inner;
  auto note = [&order](std::string what, bool go_on) {
    return [&order, what, go_on](const Toggle&, ActionContext& cx) {
      order += what + ";";
      if (go_on) cx.propagate();
    };
  };
  outer.on_action<Toggle>(note("outer-capture", false), ActionPhase::Capture);
  inner.on_action<Toggle>(note("inner-capture", false), ActionPhase::Capture);
  inner.on_action<Toggle>(note("inner-bubble", true));
  outer.on_action<Toggle>(note("outer-bubble", true));
  dispatcher.global().on_action<Toggle>(note("global", true));
  std::vector<DispatchNode> nodes{{context("a"), &outer}, {context("b"), &inner}};

  // Capture listeners that neither propagate nor stop do not end dispatch. Every bubble and global
  // listener propagates, so nobody claims the action and the result is false.
  EXPECT_FALSE(dispatcher.dispatch_action(Toggle{}, nodes));
  EXPECT_EQ(order, "outer-capture;inner-capture;inner-bubble;outer-bubble;global;");

  order.clear();
  outer.on_action<Toggle>(note("outer-handles", false));
  // outer-handles, registered after outer-bubble, runs after it and does not propagate. That
  // claims the action, skips the global listener and returns true.
  EXPECT_TRUE(dispatcher.dispatch_action(Toggle{}, nodes));
  EXPECT_EQ(order, "outer-capture;inner-capture;inner-bubble;outer-bubble;outer-handles;");

  order.clear();
  inner.on_action<Toggle>([&](const Toggle&, ActionContext& cx) { cx.stop_propagation(); },
                          ActionPhase::Capture);
  // stop_propagation in a capture listener ends dispatch at once and counts as handled. The new
  // listener runs after inner-capture because it was registered later.
  EXPECT_TRUE(dispatcher.dispatch_action(Toggle{}, nodes));
  EXPECT_EQ(order, "outer-capture;inner-capture;");
  // An action with no listener anywhere returns false.
  EXPECT_FALSE(dispatcher.dispatch_action(Quit{}, nodes));
}

}  // namespace
}  // namespace halcyra::gui
