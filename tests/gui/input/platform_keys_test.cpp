// Key presses, input-method events and menu items reaching the elements of a real window on
// Qt's offscreen platform.

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QInputMethodQueryEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QWindow>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/desktop/menu.h"
#include "gui/elements/div.h"
#include "gui/input/dispatch.h"
#include "gui/input/key_event_qt.h"
#include "gui/testing/app/test_app.h"
#include "gui/windows/window_host_qt.h"
#include "input_fixtures.h"

namespace halcyra::gui {
namespace {

using desktop::Menu;
using desktop::MenuItem;
using desktop::MenuSet;
using testing::Field;
using testing::Home;
using testing::InputLeaf;

// An action bound only in this file, under the root's "Halcyra" context.
struct ShowSettings : UnitAction<ShowSettings> {
  static constexpr const char* NAME = "platform_keys_test::ShowSettings";
};

// XKB keycodes (evdev + 8) of the US layout's physical keys.
constexpr quint32 KEY_A = 38, KEY_1 = 10, KEY_COMMA = 59, KEY_ESCAPE = 9;
constexpr int CYRILLIC_EF = 0x0424;  // 'Ф', on the physical A key of a Russian layout

// The scan code is passed as the native scan code, which key_input evidently reads as an XKB
// keycode; native virtual key and native modifiers stay 0.
QKeyEvent press(int key, Qt::KeyboardModifiers modifiers = {}, quint32 scan_code = 0,
                const QString& text = {}) {
  return QKeyEvent(QEvent::KeyPress, key, modifiers, scan_code, 0, 0, text);
}

TEST(KeyInput, QtKeyPressesInTheBindingNotation) {
  struct Case {
    int key;
    Qt::KeyboardModifiers modifiers;
    quint32 scan_code;
    QString text;
    std::string keystroke;
    std::optional<std::string> latin_key;
    std::string typed;
  };
  // latin_key is filled only when the key itself is non-Latin; a US-layout "a" keeps nullopt.
  // Control characters such as "\b" and "\x01" pass through as text, and Backtab with shift is
  // named "shift-tab".
  const std::vector<Case> cases = {
      {Qt::Key_Left, {}, 0, {}, "left", {}, ""},
      {Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier, 0, {}, "ctrl-shift-left", {}, ""},
      {Qt::Key_Backspace, Qt::AltModifier, 0, "\b", "alt-backspace", {}, "\b"},
      {Qt::Key_Space, {}, 65, " ", "space", {}, " "},
      {Qt::Key_Escape, {}, KEY_ESCAPE, "\x1b", "escape", {}, "\x1b"},
      {Qt::Key_F5, {}, 0, {}, "f5", {}, ""},
      {Qt::Key_Return, {}, 0, "\r", "enter", {}, "\r"},
      {Qt::Key_Backtab, Qt::ShiftModifier, 0, {}, "shift-tab", {}, ""},
      {Qt::Key_PageDown, {}, 0, {}, "pagedown", {}, ""},
      {Qt::Key_Comma, Qt::ControlModifier, KEY_COMMA, ",", "ctrl-,", {}, ","},
      {Qt::Key_A, Qt::ShiftModifier, KEY_A, "A", "shift-a", {}, "A"},
      {Qt::Key_H, Qt::MetaModifier | Qt::AltModifier, 43, "h", "alt-cmd-h", {}, "h"},
      {Qt::Key_1, Qt::ControlModifier, KEY_1, "1", "ctrl-1", {}, "1"},
      // A Cyrillic layout: the letter is the key, the US layout's letter comes with it.
      {CYRILLIC_EF, Qt::ControlModifier, KEY_A, "\x01", "ctrl-ф", "a", "\x01"},
      {CYRILLIC_EF, {}, KEY_A, QString::fromUtf8("ф"), "ф", "a", "ф"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keystroke);
    QKeyEvent event = press(c.key, c.modifiers, c.scan_code, c.text);
    std::optional<KeyInput> input = key_input(event);
    ASSERT_TRUE(input);
    EXPECT_EQ(input->keystroke.text(), c.keystroke);
    EXPECT_EQ(input->latin_key, c.latin_key);
    EXPECT_EQ(input->text, c.typed);
  }
}

// Modifier-only and unknown keys give nullopt even with control held.
TEST(KeyInput, ModifiersAloneAndUnnamedKeysGiveNothing) {
  for (int key : {int(Qt::Key_Control), int(Qt::Key_Shift), int(Qt::Key_Alt), int(Qt::Key_Meta),
                  int(Qt::Key_CapsLock), int(Qt::Key_unknown)}) {
    QKeyEvent event = press(key, Qt::ControlModifier);
    EXPECT_FALSE(key_input(event)) << key;
  }
}

// ctrl-a matches the Cyrillic letter through the US key at keycode KEY_A. On keycode KEY_1 the US
// key is "1", and without control the modifiers differ, so neither of those matches.
TEST(KeyInput, TheCyrillicLetterOnTheAKeyMatchesCtrlA) {
  KeyBinding binding{Keystroke::parse("ctrl-a").value(), std::nullopt, std::make_shared<Home>()};
  QKeyEvent cyrillic = press(CYRILLIC_EF, Qt::ControlModifier, KEY_A, "\x01");
  EXPECT_TRUE(binding.matches(*key_input(cyrillic)));
  QKeyEvent other_key = press(CYRILLIC_EF, Qt::ControlModifier, KEY_1, "\x01");
  EXPECT_FALSE(binding.matches(*key_input(other_key)));
  QKeyEvent no_ctrl = press(CYRILLIC_EF, {}, KEY_A, QString::fromUtf8("ф"));
  EXPECT_FALSE(binding.matches(*key_input(no_ctrl)));
}

// Keycodes outside the table give nullopt, and so do escape (9) and space (65).
TEST(KeyInput, UsLayoutKeysOfKeycodes) {
  const std::vector<std::pair<quint32, std::optional<std::string>>> cases = {
      {KEY_A, "a"},     {KEY_1, "1"}, {KEY_COMMA, ","}, {61, "/"},    {24, "q"},
      {KEY_ESCAPE, {}}, {65, {}},     {0, {}},          {100000, {}},
  };
  for (const auto& [keycode, key] : cases) EXPECT_EQ(us_layout_key(keycode), key) << keycode;
}

// A root declaring "Halcyra" around a focusable field declaring "TextInput" that registers
// a UTF-16 field as its input handler.
struct KeysView {
  FocusHandle field;
  std::shared_ptr<Field> input = std::make_shared<Field>();
  // Set by the fixture to its own log, which outlives the view; the note lambda copies the
  // pointer.
  std::vector<std::string>* log = nullptr;

  AnyElement render(Window&, Context<KeysView>&) {
    auto note = [log = log](std::string what) { log->push_back(std::move(what)); };
    // The root declares "Halcyra" and listens for ShowSettings. The focus-tracked field declares
    // "TextInput", listens for Home and holds the leaf that registers the shared Field.
    return div()
        .id("root")
        .size_full()
        .key_context("Halcyra")
        .on_action<ShowSettings>(
            [note](const ShowSettings&, Window&, AppContext&) { note("root:ShowSettings"); })
        .child(
            div()
                .id("field")
                .key_context("TextInput")
                .track_focus(field)
                .on_action<Home>([note](const Home&, Window&, AppContext&) { note("field:Home"); })
                .child(InputLeaf(field, input)));
  }
};

class PlatformKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // ctrl-a runs Home only inside "TextInput", and "secondary-," runs ShowSettings anywhere under
    // "Halcyra".
    ASSERT_TRUE(
        gui::bind_keys(cx(), {{"ctrl-a", std::make_shared<Home>(), "TextInput"},
                              {"secondary-,", std::make_shared<ShowSettings>(), "Halcyra"}}));
    view = cx().new_entity<KeysView>([&] {
      KeysView v;
      v.log = &log;
      return v;
    });
    auto opened =
        PlatformWindow::open(cx(), {.size = {200, 60}},
                             [&](PlatformWindow&, AppContext& cx) { return AnyView(*view, cx); });
    ASSERT_TRUE(opened);
    window = std::move(*opened);
    // The leaf registers its handler while painting, so focus is given only after a frame is
    // drawn. Every test then starts from "ab" with the caret at 2.
    ASSERT_TRUE(pump_until([&] { return window->driver().frames_drawn() > 0; }));
    window->window().interaction().focus(view->read(cx()).field);
    set_text("ab");
  }
  AppContext& cx() { return app.cx(); }
  Field& field() { return *view->read(cx()).input; }
  QWindow& qwindow() { return window->qwindow(); }
  // Processes events in 5 ms slices until `done` holds or 5 seconds pass, and returns the final
  // check so a timeout fails the assert.
  bool pump_until(const std::function<bool()>& done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done() && std::chrono::steady_clock::now() < deadline)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
  }
  void set_text(const QString& text) {
    field().text = text;
    // Collapses the selection to a caret at the end and clears any preedit.
    field().selection = {static_cast<size_t>(text.size()), static_cast<size_t>(text.size())};
    field().marked.reset();
  }
  void key(int key, Qt::KeyboardModifiers modifiers, quint32 scan_code, const QString& text) {
    QKeyEvent event = press(key, modifiers, scan_code, text);
    // sendEvent delivers synchronously, so results can be checked right after.
    QCoreApplication::sendEvent(&qwindow(), &event);
  }
  void send(const QString& preedit, const QString& commit, int cursor = -1, int from = 0,
            int length = 0) {
    // The Cursor attribute puts the caret at `cursor` within the preedit.
    QList<QInputMethodEvent::Attribute> attributes;
    if (cursor >= 0) attributes.append({QInputMethodEvent::Cursor, cursor, 1, {}});
    QInputMethodEvent event(preedit, attributes);
    // The commit part is set only when there is a commit string or a replacement range, so
    // `send("", "")` is a bare empty preedit. `from` is counted from the caret.
    if (!commit.isEmpty() || from || length) event.setCommitString(commit, from, length);
    QCoreApplication::sendEvent(&qwindow(), &event);
  }
  QVariant query(Qt::InputMethodQuery q) {
    QInputMethodQueryEvent event(q);
    QCoreApplication::sendEvent(&qwindow(), &event);
    // The query is answered during sendEvent, so its value can be read here.
    return event.value(q);
  }

  TestApp app{TestApp::Platform::QtGui};
  std::vector<std::string> log;
  std::optional<Entity<KeysView>> view;
  std::unique_ptr<PlatformWindow> window;
};

TEST_F(PlatformKeysTest, KeyPressesReachBindingsAndTheFocusedField) {
  struct Case {
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
    quint32 scan_code;
    QString text;
    std::vector<std::string> log;
    QString field_text;
  };
  // The Cyrillic letter with control reaches Home through its US key. Ctrl-comma matches
  // "secondary-," of the enclosing context. Shift-1 and the bare Cyrillic letter are unbound and
  // type their text, and F7 carries no text, so nothing changes.
  const std::vector<Case> cases = {
      {"ctrl-a on a US layout",
       Qt::Key_A,
       Qt::ControlModifier,
       KEY_A,
       "\x01",
       {"field:Home"},
       "ab"},
      {"ctrl and the Cyrillic letter on the A key",
       CYRILLIC_EF,
       Qt::ControlModifier,
       KEY_A,
       "\x01",
       {"field:Home"},
       "ab"},
      {"the Cyrillic letter alone types",
       CYRILLIC_EF,
       {},
       KEY_A,
       QString::fromUtf8("ф"),
       {},
       QString::fromUtf8("abф")},
      {"a binding of the enclosing context",
       Qt::Key_Comma,
       Qt::ControlModifier,
       KEY_COMMA,
       ",",
       {"root:ShowSettings"},
       "ab"},
      {"an unbound key types its text", Qt::Key_Exclam, Qt::ShiftModifier, KEY_1, "!", {}, "ab!"},
      {"an unbound key without text does nothing", Qt::Key_F7, {}, 73, {}, {}, "ab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set_text("ab");
    log.clear();
    key(c.key, c.modifiers, c.scan_code, c.text);
    EXPECT_EQ(log, c.log);
    EXPECT_EQ(field().text, c.field_text);
  }
}

TEST_F(PlatformKeysTest, APreeditIsShownMarkedAndThenCommitted) {
  // Starting from "ab" with the caret at 2, the preedit "に" with cursor 1 is marked as {2,3}, and
  // the caret sits at 2 + 1 = 3.
  send("に", "", 1);
  EXPECT_EQ(field().text, "abに");
  EXPECT_EQ(field().marked, (Utf16Range{2, 3}));
  EXPECT_EQ(field().selection, (Utf16Range{3, 3}));
  send("にほ", "", 1);  // the cursor inside the preedit
  EXPECT_EQ(field().text, "abにほ");
  EXPECT_EQ(field().selection, (Utf16Range{3, 3}));
  // The commit replaces the marked "にほ" with "日本", leaves the caret after it at 4 and clears the
  // mark.
  send("", "日本");
  EXPECT_EQ(field().text, "ab日本");
  EXPECT_EQ(field().marked, std::nullopt);
  EXPECT_EQ(field().selection, (Utf16Range{4, 4}));
}

TEST_F(PlatformKeysTest, AnEmptyPreeditRemovesTheMarkedText) {
  send("xy", "", 2);
  ASSERT_EQ(field().text, "abxy");
  // An empty preedit with no commit replaces the marked "xy" with nothing, returning the caret to
  // 2.
  send("", "");
  EXPECT_EQ(field().text, "ab");
  EXPECT_EQ(field().marked, std::nullopt);
  EXPECT_EQ(field().selection, (Utf16Range{2, 2}));
}

TEST_F(PlatformKeysTest, AReplacementRangeIsCountedFromTheCaret) {
  set_text("hello");
  // The caret is at 5, so from -2 length 2 is the range {3,5}, "lo", which becomes "p".
  send("", "p", -1, -2, 2);
  EXPECT_EQ(field().text, "help");
  EXPECT_EQ(field().selection, (Utf16Range{4, 4}));
}

TEST_F(PlatformKeysTest, RangesAroundCharactersOutsideTheBmpAreUtf16Units) {
  set_text(QString::fromUtf8("😀a"));
  // The emoji is two UTF-16 units, so the caret after "😀a" is at 3.
  EXPECT_EQ(query(Qt::ImCursorPosition).toInt(), 3);
  send(QString::fromUtf8("😀"), "", 2);
  EXPECT_EQ(field().marked, (Utf16Range{3, 5}));
  EXPECT_EQ(query(Qt::ImCursorPosition).toInt(), 5);
  // Surrounding text includes the marked preedit.
  EXPECT_EQ(query(Qt::ImSurroundingText).toString(), QString::fromUtf8("😀a😀"));
  send("", "");
  // Replace the leading emoji (two units) from the caret at 3.
  send("", "b", -1, -3, 2);
  EXPECT_EQ(field().text, "ba");
  EXPECT_EQ(query(Qt::ImCursorPosition).toInt(), 1);
}

TEST_F(PlatformKeysTest, QueriesAnswerFromTheFocusedHandler) {
  set_text("radio");
  field().selection = {1, 4};
  field().reversed = true;
  EXPECT_TRUE(query(Qt::ImEnabled).toBool());
  // With a reversed selection {1,4}, the cursor is at the start and the anchor at the end.
  EXPECT_EQ(query(Qt::ImCursorPosition).toInt(), 1);
  EXPECT_EQ(query(Qt::ImAnchorPosition).toInt(), 4);
  EXPECT_EQ(query(Qt::ImCurrentSelection).toString(), "adi");
  // The rectangle comes from the Field's bounds for the collapsed caret at 1: x = 10, width 0.
  EXPECT_EQ(query(Qt::ImCursorRectangle).toRectF(), QRectF(10, 4, 0, 20));
}

TEST_F(PlatformKeysTest, WithoutAFocusedHandlerInputMethodsAreOffAndEventsGoNowhere) {
  window->window().interaction().blur();
  // With nothing focused, input methods are off, queries return invalid values and commits are
  // dropped.
  EXPECT_FALSE(query(Qt::ImEnabled).toBool());
  EXPECT_FALSE(query(Qt::ImCursorPosition).isValid());
  send("", "x");
  EXPECT_EQ(field().text, "ab");
  // A focused handle that registered no handler.
  FocusHandle other;
  // A handle that never painted an InputLeaf has no handler, so input methods stay off until the
  // field is focused again.
  window->window().interaction().focus(other);
  EXPECT_FALSE(query(Qt::ImEnabled).toBool());
  window->window().interaction().focus(view->read(cx()).field);
  EXPECT_TRUE(query(Qt::ImEnabled).toBool());
}

// The window tells the input method after each caret move, which then asks for the caret's
// rectangle again.
TEST_F(PlatformKeysTest, TheInputMethodHearsOfEachCaretMove) {
  // The input method follows the focus window, so listening starts only once this window has
  // focus.
  ASSERT_TRUE(pump_until([&] { return QGuiApplication::focusWindow() == &qwindow(); }));
  QInputMethod* input_method = QGuiApplication::inputMethod();
  std::vector<QRectF> told;
  QMetaObject::Connection connection =
      QObject::connect(input_method, &QInputMethod::cursorRectangleChanged,
                       [&] { told.push_back(input_method->cursorRectangle()); });
  send("", "x");  // the caret moves from 2 to 3
  // The commit moves the caret from 2 to 3 (x 30), and the typed "y" moves it to 4 (x 40).
  key(Qt::Key_Y, {}, 29, "y");
  key(Qt::Key_F7, {}, 73, {});  // nothing moves: nothing to tell
  QObject::disconnect(connection);
  EXPECT_EQ(told, (std::vector<QRectF>{QRectF(30, 4, 0, 20), QRectF(40, 4, 0, 20)}));
}

TEST_F(PlatformKeysTest, AMenuItemRunsItsActionAlongTheFocusPath) {
  std::vector<Menu> menus = {
      {"Halcyra",
       {MenuItem::action_item("Home", std::make_unique<Home>()), MenuItem::separator(),
        MenuItem::submenu("More",
                          {MenuItem::action_item("Settings", std::make_unique<ShowSettings>())})}}};
  // The keymap gives each item its shortcut text, and the callback dispatches the item's action
  // through the window's driver along the focus path.
  MenuSet set(std::move(menus), gui::dispatcher(cx()).keymap(),
              [this](const Action& action) { window->driver().dispatch_action(action); });
  // Searches submenus first, then the top menu, comparing the title before the tab that separates
  // it from the shortcut.
  auto item = [&](const QString& title) -> QAction* {
    for (QMenu* menu : set.menus()[0]->findChildren<QMenu*>(Qt::FindChildrenRecursively))
      for (QAction* a : menu->actions())
        if (a->text().section('\t', 0, 0) == title) return a;
    for (QAction* a : set.menus()[0]->actions())
      if (a->text().section('\t', 0, 0) == title) return a;
    return nullptr;
  };
  ASSERT_TRUE(item("Home"));
  // The shortcut shown comes from the ctrl-a binding of Home.
  EXPECT_EQ(item("Home")->text().toStdString(), "Home\tCtrl+A");
  item("Home")->trigger();
  item("Settings")->trigger();
  EXPECT_EQ(log, (std::vector<std::string>{"field:Home", "root:ShowSettings"}));

  log.clear();
  // Without focus the path reaches only the root, so Home finds no listener while ShowSettings
  // still runs.
  window->window().interaction().blur();
  item("Home")->trigger();  // no listener outside the field
  item("Settings")->trigger();
  EXPECT_EQ(log, std::vector<std::string>{"root:ShowSettings"});
}

}  // namespace
}  // namespace halcyra::gui
