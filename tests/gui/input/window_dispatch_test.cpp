// Keys and actions dispatched along the focus path of a rendered element tree.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gui/elements/div.h"
#include "gui/elements/window.h"
#include "gui/input/dispatch.h"
#include "gui/testing/app/test_app.h"
#include "gui/testing/test_window.h"
#include "gui/testing/testing.h"
#include "input_fixtures.h"

namespace halcyra::gui {
namespace {

using testing::Clear;
using testing::Home;
using testing::InputLeaf;
using testing::Quit;
using testing::ShowPlayer;
using testing::TestWindow;
using testing::Toggle;
using testing::TypedText;

// A test-only action bound at the root to ctrl-a and home, so those keys resolve to one action in
// the field's context and to this one in the root's.
struct SelectAll : UnitAction<SelectAll> {
  static constexpr const char* NAME = "window_dispatch_test::SelectAll";
};

// The view: a root declaring "Halcyra <tab>" around a field declaring "TextInput", each
// logging the actions it sees; the field leaves Clear unhandled while it is empty.
struct Tree {
  // Appended to the root's key context: "player" gives "Halcyra player", which matches the
  // "Halcyra && player" predicate of space, while "stations" does not, so space falls through to
  // typing.
  std::string tab = "player";
  // Read by the field's Clear handler when the action runs: an empty string passes the action on,
  // anything else handles it.
  std::string field_text = "jazz";
  // Shared with the InputLeaf child; text typed into the focused field is appended to its typed
  // string.
  std::shared_ptr<TypedText> input = std::make_shared<TypedText>();
  // Tracked by the field div and given to InputLeaf; focusing it puts the field, and with it the
  // "TextInput" context, on the dispatch path.
  FocusHandle field;
  // Points at the fixture's log and must be set before the first render, because note dereferences
  // it.
  std::vector<std::string>* log = nullptr;

  AnyElement render(Window&, Context<Tree>& cx) {
    // The Clear handler holds a weak handle so that it reads field_text when the key arrives, not
    // the value it had at render time.
    auto self = cx.weak_entity();
    // Captures the pointer by value, so each handler logs into the log that was set when this
    // frame was built.
    auto note = [log = log](std::string what) { log->push_back(std::move(what)); };
    return div()
        .id("root")
        .size_full()
        .key_context("Halcyra " + tab)
        .on_action<ShowPlayer>(
            [note](const ShowPlayer&, Window&, AppContext&) { note("root:ShowPlayer"); })
        .on_action<Toggle>([note](const Toggle&, Window&, AppContext&) { note("root:Toggle"); })
        .on_action<Home>([note](const Home&, Window&, AppContext&) { note("root:Home"); })
        .on_action<SelectAll>(
            [note](const SelectAll&, Window&, AppContext&) { note("root:SelectAll"); })
        .child(
            div()
                .id("field")
                .key_context("TextInput")
                .track_focus(field)
                .on_action<Clear>(
                    [note, self](const Clear&, ActionContext& acx, Window&, AppContext& cx) {
                      // The upgraded handle is dereferenced without a check; the fixture keeps the
                      // entity alive for as long as keys are sent.
                      bool empty = self.upgrade()->read(cx).field_text.empty();
                      note(empty ? "field:Clear(passed on)" : "field:Clear");
                      // Propagating lets dispatch carry on outward: the "empty field" case expects
                      // the root's escape binding, ShowPlayer, to run next.
                      if (empty) acx.propagate();
                    })
                .on_action<Home>([note](const Home&, Window&, AppContext&) { note("field:Home"); })
                .child(InputLeaf(field, input)));
  }
};

struct WindowDispatchTest : ::testing::Test {
  // Handlers and bindings are registered before the tree is shown, and one tick draws the first
  // frame, because keys resolve against the contexts of the last drawn frame.
  WindowDispatchTest() {
    testing::use_test_fonts();
    // The application-level fallback, reached through the context-free ctrl-q binding because no
    // element handles Quit.
    gui::on_action<Quit>(cx(), [this](const Quit&, AppContext&) { log.push_back("app:Quit"); });
    // The field's bindings first, then the application's, as the program registers them.
    EXPECT_TRUE(gui::bind_keys(cx(), {{"escape", std::make_shared<Clear>(), "TextInput"},
                                      {"ctrl-a", std::make_shared<Home>(), "TextInput"},
                                      {"home", std::make_shared<Home>(), "TextInput"}}));
    // These are registered after the TextInput bindings, yet the cases show that the binding whose
    // context lies deeper on the focus path wins for escape, ctrl-a and home; ctrl-q has no
    // context and matches anywhere.
    EXPECT_TRUE(gui::bind_keys(cx(), {{"ctrl-q", std::make_shared<Quit>(), std::nullopt},
                                      {"escape", std::make_shared<ShowPlayer>(), "Halcyra"},
                                      {"space", std::make_shared<Toggle>(), "Halcyra && player"},
                                      {"ctrl-a", std::make_shared<SelectAll>(), "Halcyra"},
                                      {"home", std::make_shared<SelectAll>(), "Halcyra"}}));
    // The log pointer is set inside the factory so that it is in place before render first runs.
    tree = cx().new_entity<Tree>([&] {
      Tree t;
      t.log = &log;
      return t;
    });
    w.show(AnyView(*tree, cx()));
    EXPECT_TRUE(w.tick());
  }
  AppContext& cx() { return app.cx(); }
  // Applies a change, marks the view dirty with notify and ticks, so the next keystroke sees the
  // contexts of the redrawn frame.
  void set(std::function<void(Tree&)> change) {
    tree->update(cx(), [&](Tree& t, Context<Tree>& cx) {
      change(t);
      cx.notify();
    });
    w.tick();
  }
  // Focus is set directly on the window's interaction state; the cases show that it applies to the
  // next keystroke without a tick.
  void focus_field() { w.window().interaction().focus(tree->read(cx()).field); }

  // Declared before w because members initialise in declaration order and w's initialiser calls
  // app.cx().
  TestApp app{TestApp::Platform::QtGui};
  TestWindow w{app.cx(), {200, 100}};
  std::vector<std::string> log;
  // Optional because the Entity<Tree> is only created in the constructor body.
  std::optional<Entity<Tree>> tree;
};

TEST_F(WindowDispatchTest, KeysGoAlongTheFocusPath) {
  // One keystroke against one state: typed is the text reported with the key, and typed_into_field
  // is what the field's input handler should end up holding.
  struct Case {
    const char* name;
    bool focused;
    std::string tab;
    std::string field_text;
    const char* keystroke;
    std::string typed;
    KeyOutcome outcome;
    std::vector<std::string> log;
    std::string typed_into_field;
  };
  const std::vector<Case> cases = {
      {"escape clears a field with text",
       true,
       "player",
       "jazz",
       "escape",
       "",
       KeyOutcome::Handled,
       {"field:Clear"},
       ""},
      {"escape in an empty field falls through to the enclosing context",
       true,
       "player",
       "",
       "escape",
       "",
       KeyOutcome::Handled,
       {"field:Clear(passed on)", "root:ShowPlayer"},
       ""},
      {"without focus only the root's bindings apply",
       false,
       "stations",
       "jazz",
       "escape",
       "",
       KeyOutcome::Handled,
       {"root:ShowPlayer"},
       ""},
      {"the deeper context wins over a later registration",
       true,
       "player",
       "jazz",
       "ctrl-a",
       "",
       KeyOutcome::Handled,
       {"field:Home"},
       ""},
      {"outside the field the root's binding answers",
       false,
       "player",
       "jazz",
       "ctrl-a",
       "",
       KeyOutcome::Handled,
       {"root:SelectAll"},
       ""},
      {"a binding of the tab answers before typing",
       true,
       "player",
       "jazz",
       "space",
       " ",
       KeyOutcome::Handled,
       {"root:Toggle"},
       ""},
      {"on another tab the same key types into the field",
       true,
       "stations",
       "jazz",
       "space",
       " ",
       KeyOutcome::Typed,
       {},
       " "},
      {"an unbound printable key types",
       true,
       "stations",
       "jazz",
       "shift-b",
       "B",
       KeyOutcome::Typed,
       {},
       "B"},
      {"typed text needs a focused handler",
       false,
       "stations",
       "jazz",
       "b",
       "b",
       KeyOutcome::Ignored,
       {},
       ""},
      {"control keys never type",
       true,
       "stations",
       "jazz",
       "ctrl-b",
       "\x02",
       KeyOutcome::Ignored,
       {},
       ""},
      {"a context-free binding reaches the application's handler",
       true,
       "player",
       "jazz",
       "ctrl-q",
       "",
       KeyOutcome::Handled,
       {"app:Quit"},
       ""},
  };
  // Each case resets the tab, the text and the typed input, then sets or drops focus, so no case
  // depends on the ones before it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set([&](Tree& t) {
      t.tab = c.tab;
      t.field_text = c.field_text;
      // The TypedText object is shared and survives re-renders, so it has to be emptied here.
      t.input->typed.clear();
    });
    if (c.focused)
      focus_field();
    else
      w.window().interaction().blur();
    // Cleared after setup so that only the handlers run by this keystroke are compared.
    log.clear();
    EXPECT_EQ(w.key(c.keystroke, c.typed), c.outcome);
    EXPECT_EQ(log, c.log);
    EXPECT_EQ(tree->read(cx()).input->typed, c.typed_into_field);
  }
}

// Focusing a handle that no drawn element tracks leaves a path of the root alone: home resolves in
// "Halcyra" to SelectAll, and the typed x is ignored because no input handler is focused.
TEST_F(WindowDispatchTest, AFocusedHandleThatWasNotDrawnLeavesOnlyTheRoot) {
  FocusHandle elsewhere;
  w.window().interaction().focus(elsewhere);
  EXPECT_EQ(w.key("home"), KeyOutcome::Handled);
  EXPECT_EQ(log, std::vector<std::string>{"root:SelectAll"});
  EXPECT_EQ(w.key("x", "x"), KeyOutcome::Ignored);
  EXPECT_EQ(tree->read(cx()).input->typed, "");
}

// Keys resolve against the contexts of the last drawn frame, not against the current state.
TEST_F(WindowDispatchTest, TheLastFrameDecidesThePath) {
  focus_field();
  set([](Tree& t) { t.tab = "stations"; });
  EXPECT_EQ(w.key("space", " "), KeyOutcome::Typed);
  // The view changed but has not been drawn again: the old contexts still hold.
  tree->update(cx(), [](Tree& t, Context<Tree>& cx) {
    t.tab = "player";
    cx.notify();
  });
  // The state already says "player", but the drawn root still declares "Halcyra stations", so
  // space types.
  EXPECT_EQ(w.key("space", " "), KeyOutcome::Typed);
  w.tick();
  // After the tick the root's context is "Halcyra player", and space maps to Toggle.
  EXPECT_EQ(w.key("space", " "), KeyOutcome::Handled);
  EXPECT_EQ(log, std::vector<std::string>{"root:Toggle"});
}

// A view whose render is a function.
struct Scene {
  // Called on every render, so whatever the closure captures must outlive the view.
  std::function<AnyElement()> build;
  AnyElement render(Window&, Context<Scene>&) { return build(); }
};

// Capture listeners run from the root down, then bubble listeners from the focused element
// up, then the application's handler.
TEST(WindowActionOrder, CaptureFromTheRootThenBubbleFromTheFocusedElement) {
  testing::use_test_fonts();
  TestApp app{TestApp::Platform::QtGui};
  TestWindow w{app.cx(), {100, 100}};
  std::vector<std::string> log;
  FocusHandle focus;
  gui::on_action<Toggle>(app.cx(), [&](const Toggle&, AppContext&) { log.push_back("app"); });
  // Builds a Toggle listener that logs its name and calls propagate only when pass is set.
  auto note = [&log](std::string what, bool pass) {
    return [&log, what, pass](const Toggle&, ActionContext& acx, Window&, AppContext&) {
      log.push_back(what);
      if (pass) acx.propagate();
    };
  };
  auto view = app.cx().new_entity<Scene>([&] {
    return Scene{[&] {
      // Neither capture listener propagates, yet the expected log still has the inner one running
      // after the outer; the bubble listeners do propagate, so the outer one and the application's
      // handler run after them.
      return AnyElement(
          div()
              .capture_action<Toggle>(note("outer capture", false))
              .on_action<Toggle>(note("outer bubble", true))
              .child(div().child(div()
                                     .track_focus(focus)
                                     .capture_action<Toggle>(note("inner capture", false))
                                     .on_action<Toggle>(note("inner bubble", true))
                                     .size(10))));
    }};
  });
  w.show(AnyView(view, app.cx()));
  w.tick();
  w.window().interaction().focus(focus);
  EXPECT_TRUE(w.driver().dispatch_action(Toggle{}));
  EXPECT_EQ(log, (std::vector<std::string>{"outer capture", "inner capture", "inner bubble",
                                           "outer bubble", "app"}));
}

}  // namespace
}  // namespace halcyra::gui
