// The real window on a real X server: an Xvfb started by the test on a free display opens
// the window through the xcb platform, which draws one frame; the screen is read back.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "gui/div.h"
#include "gui/test_app.h"
#include "gui/testing.h"
#include "gui/window_host_qt.h"

namespace halcyra::gui {
namespace {

class XvfbEnvironment : public ::testing::Environment {
 public:
  static inline bool running = false;

  void SetUp() override {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "800x600x24", "-nolisten",
             "tcp", "-noreset", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number.push_back(c);
    close(fds[0]);
    if (number.empty()) return;
    setenv("DISPLAY", (":" + number).c_str(), 1);
    unsetenv("QT_QPA_PLATFORM");
    prefer_xcb_platform();
    testing::use_test_fonts();
    static int argc = 1;
    static char name[] = "gui-xvfb-smoke-test";
    static char* argv[] = {name, nullptr};
    app_ = std::make_unique<QGuiApplication>(argc, argv);
    running = true;
  }
  void TearDown() override {
    app_.reset();
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }

 private:
  pid_t pid_ = -1;
  std::unique_ptr<QGuiApplication> app_;
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);

struct Panel {
  AnyElement render(Window&, Context<Panel>&) {
    return div()
        .size_full()
        .bg(Hsla{0, 1, 0.5f, 1})
        .child(div().absolute().top(10).left(10).w(20).h(20).bg(Hsla{0.33f, 1, 0.5f, 1}));
  }
};

TEST(XvfbSmoke, OpensTheWindowWithItsOptionsDrawsAFrameAndReadsItBack) {
  if (!XvfbEnvironment::running) GTEST_SKIP() << "Xvfb could not be started";
  ASSERT_EQ(QGuiApplication::platformName().toStdString(), "xcb");
  TestApp app{TestApp::Platform::QtGui};
  auto panel = app.cx().new_entity<Panel>([] { return Panel{}; });
  auto opened =
      PlatformWindow::open(app.cx(),
                           {.size = {120, 80},
                            .origin = Point{100, 100},
                            .title = "Halcyra",
                            .frameless = true,
                            .resizable = false,
                            .app_id = "halcyra"},
                           [&](PlatformWindow&, AppContext& cx) { return AnyView(panel, cx); });
  ASSERT_TRUE(opened.has_value());
  PlatformWindow& w = **opened;

  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while ((w.driver().frames_drawn() == 0 || !w.qwindow().isExposed()) &&
         std::chrono::steady_clock::now() < deadline)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  ASSERT_TRUE(w.qwindow().isExposed());
  ASSERT_GE(w.driver().frames_drawn(), 1);
  // Let the server take the flushed frame.
  for (int i = 0; i < 10; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);

  QImage shot = w.qwindow().screen()->grabWindow(w.qwindow().winId()).toImage();
  ASSERT_EQ(shot.size(), QSize(120, 80));
  QColor background = shot.pixelColor(100, 60), square = shot.pixelColor(20, 20);
  EXPECT_GT(background.red(), 200);
  EXPECT_LT(background.green(), 40);
  EXPECT_GT(square.green(), 200);
  EXPECT_LT(square.red(), 40);
  EXPECT_EQ(w.qwindow().title().toStdString(), "Halcyra");
  EXPECT_TRUE(w.qwindow().flags().testFlag(Qt::FramelessWindowHint));
  EXPECT_EQ(w.qwindow().maximumSize(), QSize(120, 80));
  EXPECT_TRUE(primary_display()->uuid.has_value() || primary_display()->bounds.size.width > 0);

  // Idle now: no frame is drawn while nothing changes.
  int drawn = w.driver().frames_drawn();
  for (int i = 0; i < 10; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_EQ(w.driver().frames_drawn(), drawn);
}

}  // namespace
}  // namespace halcyra::gui
