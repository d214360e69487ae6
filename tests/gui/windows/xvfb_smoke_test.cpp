// The real window on a real X server: an Xvfb started by the test on a free display opens
// the window through the xcb platform, which draws one frame; the screen is read back. The
// window functions are checked against what the server reports.

#include <QtGui/qguiapplication_platform.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "gui/elements/div.h"
#include "gui/testing/app/test_app.h"
#include "gui/testing/testing.h"
#include "gui/windows/window_host_qt.h"
#include "open_window.h"

// The xcb platform's D-Bus thread keeps a read buffer that libdbus never frees. Matching
// it needs the full allocation stack.
extern "C" const char* __asan_default_options() {
  // The slow unwinder records complete allocation stacks, which the suppression below needs to
  // find the library frame.
  return "fast_unwind_on_malloc=0";
}
// One suppression per line; any leak whose stack passes through the named library is not reported.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libQt6DBus.so\n";
}

namespace halcyra::gui {
namespace {

// Runs once around all tests: SetUp starts Xvfb in a child process, points DISPLAY at it and
// creates the single QGuiApplication; TearDown undoes both in reverse order.
class XvfbEnvironment : public ::testing::Environment {
 public:
  // Set only after every step succeeded; while false, the fixture skips its tests instead of
  // failing them.
  static inline bool running = false;

  void SetUp() override {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      // The kernel kills Xvfb if the test process dies without reaching TearDown.
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      close(fds[0]);
      std::string fd = std::to_string(fds[1]);
      // -displayfd makes Xvfb choose a free display and write its number and a newline to the
      // inherited write end; -noreset keeps it from resetting when its last client disconnects.
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "800x600x24", "-nolisten",
             "tcp", "-noreset", static_cast<char*>(nullptr));
      // Reached only when exec fails; the parent then reads end of file and stops with an empty
      // number.
      _exit(127);
    }
    // Once the parent's write end is closed, read sees end of file if the child dies without
    // writing, instead of blocking forever.
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number.push_back(c);
    close(fds[0]);
    if (number.empty()) return;
    setenv("DISPLAY", (":" + number).c_str(), 1);
    // An inherited QT_QPA_PLATFORM would override the platform choice.
    unsetenv("QT_QPA_PLATFORM");
    prefer_xcb_platform();
    testing::use_test_fonts();
    // QGuiApplication keeps argc and argv for its whole life, hence the static storage.
    static int argc = 1;
    static char name[] = "gui-xvfb-smoke-test";
    static char* argv[] = {name, nullptr};
    app_ = std::make_unique<QGuiApplication>(argc, argv);
    running = true;
  }
  // The application goes first, so Qt closes its connection while the server still runs.
  void TearDown() override {
    app_.reset();
    // pid_ stays -1 when the pipe failed; waitpid reaps the child so it leaves no zombie.
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }

 private:
  pid_t pid_ = -1;
  std::unique_ptr<QGuiApplication> app_;
};

// Registered during static initialisation; gtest takes ownership of the environment.
const auto* const environment = ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);

// Draws a red background over the whole window with a green 20 × 20 square at (10, 10), so one
// pixel of each can be sampled from the screen.
struct Panel {
  AnyElement render(Window&, Context<Panel>&) {
    return div()
        .size_full()
        .bg(Hsla{0, 1, 0.5f, 1})
        .child(div().absolute().top(10).left(10).w(20).h(20).bg(Hsla{0.33f, 1, 0.5f, 1}));
  }
};

struct Xvfb : ::testing::Test {
  std::optional<TestApp> app;
  std::optional<Entity<Panel>> panel;
  void SetUp() override {
    // Skipped, not failed, when the environment could not start a server.
    if (!XvfbEnvironment::running) GTEST_SKIP() << "Xvfb could not be started";
    ASSERT_EQ(QGuiApplication::platformName().toStdString(), "xcb");
    app.emplace(TestApp::Platform::QtGui);
    panel = app->cx().new_entity<Panel>([] { return Panel{}; });
  }
  // The panel entity is released before the app that created it.
  void TearDown() override {
    panel.reset();
    app.reset();
  }
  std::unique_ptr<PlatformWindow> open(PlatformWindowOptions options) {
    return testing::open_window(app->cx(), std::move(options), *panel);
  }
};

TEST_F(Xvfb, OpensTheWindowWithItsOptionsDrawsAFrameAndReadsItBack) {
  auto window = open({.size = {120, 80},
                      .origin = Point{100, 100},
                      .title = "Halcyra",
                      .frameless = true,
                      .resizable = false,
                      .app_id = "halcyra"});
  ASSERT_TRUE(window);
  PlatformWindow& w = *window;

  // Exposure and the first frame arrive through server events, so the loop runs for up to 10 s
  // until both have happened.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while ((w.driver().frames_drawn() == 0 || !w.qwindow().isExposed()) &&
         std::chrono::steady_clock::now() < deadline)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  ASSERT_TRUE(w.qwindow().isExposed());
  ASSERT_GE(w.driver().frames_drawn(), 1);
  // Let the server take the flushed frame.
  for (int i = 0; i < 10; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);

  // grabWindow reads the pixels back from the X server, so this checks what reached the screen,
  // not only the driver's image.
  QImage shot = w.qwindow().screen()->grabWindow(w.qwindow().winId()).toImage();
  ASSERT_EQ(shot.size(), QSize(120, 80));
  // (100, 60) lies in the background away from the square; (20, 20) lies inside the square, which
  // spans 10 to 30 on both axes.
  QColor background = shot.pixelColor(100, 60), square = shot.pixelColor(20, 20);
  EXPECT_GT(background.red(), 200);
  EXPECT_LT(background.green(), 40);
  EXPECT_GT(square.green(), 200);
  EXPECT_LT(square.red(), 40);
  EXPECT_EQ(w.qwindow().title().toStdString(), "Halcyra");
  EXPECT_TRUE(w.qwindow().flags().testFlag(Qt::FramelessWindowHint));
  // A non-resizable window has its maximum size pinned to its content size.
  EXPECT_EQ(w.qwindow().maximumSize(), QSize(120, 80));
  EXPECT_TRUE(primary_display()->uuid.has_value() || primary_display()->bounds.size.width > 0);

  // Idle now: no frame is drawn while nothing changes.
  int drawn = w.driver().frames_drawn();
  // Ten rounds of events with nothing changing must leave frames_drawn where it was.
  for (int i = 0; i < 10; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_EQ(w.driver().frames_drawn(), drawn);
}

// Runs the event loop until `done` holds or 5 s have passed; true when it holds.
bool settle(const std::function<bool()>& done) {
  // One round runs before the first check, so events already queued count.
  QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!done() && std::chrono::steady_clock::now() < deadline)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return done();
}

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
  // With only_if_exists 0 the server creates the atom if the name is new; with no reply the result
  // is XCB_ATOM_NONE.
  auto cookie = xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookie, nullptr);
  xcb_atom_t result = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  std::free(reply);
  return result;
}

// Whether the server holds the window manager state `state` on the window.
bool has_wm_state(QWindow& window, const char* state) {
  // Uses Qt's own xcb connection, so the window ids are the ones Qt created.
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* c = x11->connection();
  xcb_atom_t wanted = atom(c, state);
  // Reads up to 32 four-byte units of the _NET_WM_STATE property, a list with one atom per state
  // the window holds.
  auto cookie = xcb_get_property(c, 0, static_cast<xcb_window_t>(window.winId()),
                                 atom(c, "_NET_WM_STATE"), XCB_ATOM_ATOM, 0, 32);
  xcb_get_property_reply_t* reply = xcb_get_property_reply(c, cookie, nullptr);
  bool found = false;
  if (reply) {
    auto* atoms = static_cast<xcb_atom_t*>(xcb_get_property_value(reply));
    // The value length is in bytes; 8 bytes give 2 atoms.
    int count = xcb_get_property_value_length(reply) / static_cast<int>(sizeof(xcb_atom_t));
    found = std::find(atoms, atoms + count, wanted) != atoms + count;
  }
  std::free(reply);
  return found;
}

// The window's content origin and size as the server has them.
Bounds server_geometry(QWindow& window) {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* c = x11->connection();
  auto w = static_cast<xcb_window_t>(window.winId());
  // The geometry reply gives the size and the root window; translating (0, 0) into root
  // coordinates gives the absolute origin even when the window has a parent other than root.
  xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
  xcb_window_t root = g ? g->root : XCB_NONE;
  xcb_translate_coordinates_reply_t* t =
      xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, w, root, 0, 0), nullptr);
  // Stays default-constructed when either reply is missing, so comparisons then fail.
  Bounds b;
  if (g && t)
    b = {{static_cast<float>(t->dst_x), static_cast<float>(t->dst_y)},
         {static_cast<float>(g->width), static_cast<float>(g->height)}};
  std::free(g);
  std::free(t);
  return b;
}

TEST_F(Xvfb, MovesResizesStaysOnTopHidesAndShowsOnTheServer) {
  auto window = open({.size = {120, 80},
                      .origin = Point{50, 40},
                      .frameless = true,
                      .resizable = false,
                      .always_on_top = true});
  ASSERT_TRUE(window);
  PlatformWindow& w = *window;
  QWindow& q = w.qwindow();
  // Exposure and the first frame must come before the server's geometry is worth comparing.
  ASSERT_TRUE(settle([&] { return q.isExposed() && w.driver().frames_drawn() > 0; }));
  EXPECT_EQ(server_geometry(q), (Bounds{{50, 40}, {120, 80}}));
  EXPECT_TRUE(has_wm_state(q, "_NET_WM_STATE_ABOVE"));

  int changes = 0;
  // The observer stays registered while link is held.
  auto link = w.observe_bounds([&](AppContext&) { ++changes; });
  w.set_bounds({{200, 150}, {140, 90}});
  // The server's notices of the move and the resize reach the observer.
  EXPECT_TRUE(settle([&] { return changes >= 1; }));
  EXPECT_EQ(server_geometry(q), (Bounds{{200, 150}, {140, 90}}));
  EXPECT_EQ(w.bounds(), (Bounds{{200, 150}, {140, 90}}));
  // The frame at the new size reaches the server.
  EXPECT_TRUE(settle([&] { return w.driver().image().size() == QSize(140, 90); }));

  int before = changes;
  // Only the size changes; the origin must stay at (200, 150).
  w.set_content_size({140, 120});
  EXPECT_TRUE(settle([&] { return changes > before; }));
  EXPECT_EQ(server_geometry(q), (Bounds{{200, 150}, {140, 120}}));
  EXPECT_EQ(w.bounds().origin, (Point{200, 150}));

  // No button is pressed: the move asks nothing of the server and the window stays.
  w.start_system_move();
  QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
  EXPECT_EQ(server_geometry(q).origin, (Point{200, 150}));

  // Hiding ends exposure, which is awaited before visible is checked.
  w.hide();
  EXPECT_TRUE(settle([&] { return !q.isExposed(); }));
  EXPECT_FALSE(w.visible());
  // Changed while hidden: after show the server must no longer hold the ABOVE state, and the
  // geometry must be as before.
  w.set_always_on_top(false);
  w.show();
  EXPECT_TRUE(settle([&] { return q.isExposed(); }));
  EXPECT_FALSE(has_wm_state(q, "_NET_WM_STATE_ABOVE"));
  EXPECT_EQ(server_geometry(q), (Bounds{{200, 150}, {140, 120}}));
}

}  // namespace
}  // namespace halcyra::gui
