/*
 * Puts a WindowDriver on screen through Qt. A raster QWindow subclass turns Qt's mouse, wheel,
 * key, input-method, expose, resize, move and close events into driver calls. The driver's
 * finished frames come back through present, which copies their changed pixels into a
 * QBackingStore and flushes them. The frame clock ticks at the chosen screen's refresh rate.
 * Window positions are given as frame origins, with the content origin taken from the X11 query
 * when it answers, so bounds and set_bounds agree. Construction builds surface, backing store and
 * driver in that order, and destruction tears them down in reverse.
 */
#include "gui/windows/window_host_qt.h"

#include <QBackingStore>
#include <QCloseEvent>
#include <QCursor>
#include <QExposeEvent>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QInputMethodQueryEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScreen>
#include <QStyleHints>
#include <QWheelEvent>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "gui/input/input_method_qt.h"
#include "gui/input/key_event_qt.h"
#include "gui/windows/x11_window.h"

namespace halcyra::gui {

class PlatformWindow::Surface : public QWindow {
 public:
  explicit Surface(PlatformWindow& owner) : owner_(owner) {
    // A raster surface is what the QBackingStore that present paints into needs.
    setSurfaceType(QSurface::RasterSurface);
  }

 protected:
  void exposeEvent(QExposeEvent*) override {
    if (!isExposed()) return;
    // Mapped: a reparenting window manager has placed the frame, maybe without saying so.
    owner_.sync_position();
    const QImage& image = owner_.driver_->image();
    // Without an image of the window's current device size a new frame is asked for; otherwise the
    // last image is shown again whole. A window 400 points wide at ratio 2 needs an image 800
    // pixels wide.
    if (image.isNull() || image.size() != device_size())
      owner_.driver_->invalidate();
    else
      owner_.present(image, QRegion(image.rect()));
  }
  void resizeEvent(QResizeEvent* event) override {
    // The backing store counts in points, the driver gets points plus the ratio, and bounds
    // observers hear of the new size.
    owner_.backing_store_->resize(event->size());
    owner_.driver_->resize(
        {static_cast<float>(event->size().width()), static_cast<float>(event->size().height())},
        static_cast<float>(devicePixelRatio()));
    owner_.bounds_changed();
  }
  void moveEvent(QMoveEvent*) override { owner_.bounds_changed(); }
  void mousePressEvent(QMouseEvent* event) override {
    // Kept in window coordinates as the grip for the fallback move that start_system_move may
    // begin.
    if (event->button() == Qt::LeftButton) owner_.left_press_ = event->position().toPoint();
    if (auto button = button_of(event->button()))
      owner_.driver_->dispatch(MouseDownEvent{position_of(event), *button, 1,
                                              event->modifiers().testFlag(Qt::ShiftModifier)});
  }
  void mouseDoubleClickEvent(QMouseEvent* event) override {
    if (auto button = button_of(event->button()))
      owner_.driver_->dispatch(MouseDownEvent{position_of(event), *button, 2,
                                              event->modifiers().testFlag(Qt::ShiftModifier)});
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton) {
      // Releasing the left button ends a fallback move, after one last step to where the button
      // was released.
      owner_.follow_pointer(event->globalPosition().toPoint());
      owner_.end_pointer_move();
    }
    if (auto button = button_of(event->button()))
      owner_.driver_->dispatch(MouseUpEvent{position_of(event), *button});
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    // While a fallback move follows the pointer, moves go to the window's position, not to the
    // views.
    if (owner_.follow_pointer(event->globalPosition().toPoint())) return;
    std::optional<MouseButton> pressed;
    // The left button wins when both are held.
    if (event->buttons() & Qt::LeftButton)
      pressed = MouseButton::Left;
    else if (event->buttons() & Qt::RightButton)
      pressed = MouseButton::Right;
    owner_.driver_->dispatch(MouseMoveEvent{position_of(event), pressed});
  }
  void wheelEvent(QWheelEvent* event) override {
    ScrollDelta delta;
    // Pixel deltas are used as they are.
    if (!event->pixelDelta().isNull()) {
      delta = {{static_cast<float>(event->pixelDelta().x()),
                static_cast<float>(event->pixelDelta().y())},
               ScrollDelta::Unit::Pixels};
    } else {
      // One notch is 120 units of angle and scrolls the desktop's number of lines.
      float lines = static_cast<float>(QGuiApplication::styleHints()->wheelScrollLines()) / 120;
      // With 3 lines per notch the factor is 3/120, so an angle delta of -240 scrolls -6 lines.
      delta = {{static_cast<float>(event->angleDelta().x()) * lines,
                static_cast<float>(event->angleDelta().y()) * lines},
               ScrollDelta::Unit::Lines};
    }
    QPointF p = event->position();
    owner_.driver_->dispatch(
        ScrollWheelEvent{{static_cast<float>(p.x()), static_cast<float>(p.y())}, delta});
  }
  void keyPressEvent(QKeyEvent* event) override {
    // Keys that key_input cannot translate are dropped, and none go on to QWindow's own handling.
    if (auto input = key_input(*event)) owner_.driver_->dispatch_key(*input);
  }
  bool event(QEvent* event) override {
    if (event->type() == QEvent::InputMethodQuery) {
      // Answered here instead of going on to QWindow::event.
      answer(static_cast<QInputMethodQueryEvent&>(*event));
      return true;
    }
    if (event->type() == QEvent::InputMethod) {
      const auto& input = static_cast<const QInputMethodEvent&>(*event);
      // Applied only when a focused handler exists; the event is accepted either way.
      owner_.driver_->with_input_handler(
          [&input](InputHandler& handler) { apply_input_method_event(handler, input); });
      event->accept();
      return true;
    }
    if (event->type() == QEvent::Leave) {
      // A leave event carries no position, so the cursor's screen position is mapped into the
      // window; the event still goes on to QWindow::event.
      QPointF p = mapFromGlobal(QCursor::pos());
      owner_.driver_->dispatch(
          MouseExitEvent{{static_cast<float>(p.x()), static_cast<float>(p.y())}});
    }
    if (event->type() == QEvent::Close) {
      // Ignored so Qt never closes the window itself: it is only hidden, and only when
      // close_requested agrees.
      event->ignore();
      if (owner_.close_requested()) hide();
      return true;
    }
    return QWindow::event(event);
  }

 private:
  // Input methods are enabled only while the focused element registered a handler.
  void answer(QInputMethodQueryEvent& query) {
    auto handler = owner_.driver_->window().interaction().focused_input_handler();
    // Walks the query mask's bits from the lowest. The bit <= mask test stops past the highest set
    // bit, and bit != 0 stops once the shift runs out, as it must for a mask with every bit set
    // such as Qt::ImQueryAll.
    for (unsigned bit = 1; bit != 0 && bit <= static_cast<unsigned>(query.queries()); bit <<= 1) {
      auto q = static_cast<Qt::InputMethodQuery>(bit);
      if (!(query.queries() & q)) continue;
      // Without a handler, ImEnabled reports false and every other query an empty value.
      if (!handler)
        query.setValue(q, q == Qt::ImEnabled ? QVariant(false) : QVariant());
      else
        owner_.cx_.update([&](AppContext&) { query.setValue(q, input_method_query(*handler, q)); });
    }
    query.accept();
  }
  QSize device_size() const {
    // Rounded the same way as the driver's image size, so the two compare equal when nothing
    // changed.
    return QSize(static_cast<int>(std::lround(width() * devicePixelRatio())),
                 static_cast<int>(std::lround(height() * devicePixelRatio())));
  }
  static std::optional<MouseButton> button_of(Qt::MouseButton button) {
    switch (button) {
      case Qt::LeftButton:
        return MouseButton::Left;
      case Qt::RightButton:
        return MouseButton::Right;
      case Qt::MiddleButton:
        return MouseButton::Middle;
      default:
        // Any other button gives nothing and is not dispatched.
        return std::nullopt;
    }
  }
  static Point position_of(const QMouseEvent* event) {
    QPointF p = event->position();
    return {static_cast<float>(p.x()), static_cast<float>(p.y())};
  }
  PlatformWindow& owner_;
};

namespace {

QScreen* screen_for(std::optional<DisplayId> id) {
  // Falls back to the primary screen when no display was asked for or the asked one is not found;
  // that screen may still be null.
  if (id)
    if (auto display = find_display(*id)) return display->screen;
  return QGuiApplication::primaryScreen();
}

QPoint rounded(Point p) {
  return {static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y))};
}

// Origins are the frame's, as `bounds` reports them, so that a saved origin reopens there.
// One request for both: the window's own position and size are stale until the server
// confirms a change, so a move followed by a resize could undo the move.
void place(QWindow& window, Point frame_origin, QSize size) {
  // Frame margins turn the frame origin into the content position: frame origin (100, 50) with
  // margins left 4 and top 28 puts the content at (104, 78).
  QMargins frame = window.frameMargins();
  window.setGeometry(QRect(rounded(frame_origin) + QPoint(frame.left(), frame.top()), size));
}

Qt::CursorShape qt_cursor(Cursor cursor) {
  switch (cursor) {
    case Cursor::PointingHand:
      return Qt::PointingHandCursor;
    case Cursor::Text:
      return Qt::IBeamCursor;
    case Cursor::ResizeRow:
      return Qt::SizeVerCursor;
    case Cursor::ResizeColumn:
      return Qt::SizeHorCursor;
    case Cursor::Default:
      break;
  }
  // Default shows the arrow.
  return Qt::ArrowCursor;
}

}  // namespace

PlatformWindow::PlatformWindow(AppContext cx, const PlatformWindowOptions& options)
    : cx_(cx),
      surface_(std::make_unique<Surface>(*this)),
      backing_store_(std::make_unique<QBackingStore>(surface_.get())),
      bounds_observers_(
          std::make_shared<std::vector<std::pair<int, std::function<void(AppContext&)>>>>()) {
  // The screen is set before the ratio is read, so scale and refresh rate both come from that
  // screen. With no screen at all the rate is 60.
  QScreen* screen = screen_for(options.display);
  if (screen) surface_->setScreen(screen);
  double rate = screen ? screen->refreshRate() : 60;
  float scale = static_cast<float>(surface_->devicePixelRatio());
  // The driver starts at the asked size in points.
  driver_ = std::make_unique<WindowDriver>(cx, WindowOptions{options.size, scale, options.assets},
                                           std::make_unique<TimerFrameClock>(rate));
  driver_->set_presenter(
      [this](const QImage& image, const QRegion& damage) { present(image, damage); });
  driver_->set_cursor_listener([this](Cursor cursor) { surface_->setCursor(qt_cursor(cursor)); });
  // Lets the views capture the mouse, as for a drag.
  driver_->window().interaction().set_pointer_grab(
      [this](bool grab) { surface_->setMouseGrabEnabled(grab); });
  driver_->set_input_listener([this](WindowDriver::InputChange change) {
    // Only the window holding focus talks to the input method. A moved focus resets the
    // composition before all queries are asked again.
    if (QGuiApplication::focusWindow() != surface_.get()) return;
    QInputMethod* input_method = QGuiApplication::inputMethod();
    if (change == WindowDriver::InputChange::FocusMoved) input_method->reset();
    input_method->update(Qt::ImQueryAll);
  });
}

Result<std::unique_ptr<PlatformWindow>> PlatformWindow::open(
    AppContext cx, PlatformWindowOptions options,
    const std::function<AnyView(PlatformWindow&, AppContext&)>& build) {
  // A core application without a GUI cannot open windows.
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    return std::unexpected(Error::other("no GUI application to open a window in"));
  // The desktop file name is set for the whole application.
  if (!options.app_id.empty())
    QGuiApplication::setDesktopFileName(QString::fromStdString(options.app_id));
  std::unique_ptr<PlatformWindow> w(new PlatformWindow(cx, options));
  Surface& s = *w->surface_;
  Qt::WindowFlags flags = Qt::Window;
  if (options.frameless) flags |= Qt::FramelessWindowHint;
  if (options.always_on_top) flags |= Qt::WindowStaysOnTopHint;
  // Customizing with only the close button leaves the title bar without minimize and maximize
  // buttons.
  if (!options.minimizable) flags |= Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint;
  s.setFlags(flags);
  s.setTitle(QString::fromStdString(options.title));
  QSize size(static_cast<int>(std::lround(options.size.width)),
             static_cast<int>(std::lround(options.size.height)));
  // A fixed size is kept by equal minimum and maximum; set_content_size and set_bounds recognise a
  // fixed window by that equality.
  if (!options.resizable) {
    s.setMinimumSize(size);
    s.setMaximumSize(size);
  }
  // The platform window knows its frame once it is created.
  s.create();
  if (options.origin)
    place(s, *options.origin, size);
  else
    s.resize(size);
  // The store starts at the content size in points.
  w->backing_store_->resize(size);
  // The root is built inside an update, once the window exists, so build can use it.
  AnyView root = cx.update([&](AppContext& cx) { return build(*w, cx); });
  w->driver_->set_root(std::move(root));
  if (options.show) {
    s.show();
    if (options.focus) s.requestActivate();
  }
  return w;
}

PlatformWindow::~PlatformWindow() {
  // The driver goes first, since its presenter and listeners use the surface and the store, and it
  // unregisters its host; the store then goes before the surface it paints.
  driver_.reset();
  backing_store_.reset();
  surface_.reset();
}

QWindow& PlatformWindow::qwindow() {
  return *surface_;
}

void PlatformWindow::present(const QImage& image, const QRegion& damage) {
  // Nothing is painted while the surface is not exposed or when no pixel changed.
  if (!surface_->isExposed() || damage.isEmpty()) return;
  // The backing store counts in window points.
  const double scale = image.devicePixelRatio();
  QRegion region;
  // Device rectangles widen to whole points: at scale 1.5, device columns 3 to 5 become points
  // floor(3/1.5) = 2 to ceil(6/1.5) - 1 = 3.
  for (const QRect& r : damage)
    region += QRect(QPoint(static_cast<int>(std::floor(r.left() / scale)),
                           static_cast<int>(std::floor(r.top() / scale))),
                    QPoint(static_cast<int>(std::ceil((r.right() + 1) / scale)) - 1,
                           static_cast<int>(std::ceil((r.bottom() + 1) / scale)) - 1));
  // Clipped to the surface's size in points.
  region &= QRect(QPoint(0, 0), surface_->size());
  backing_store_->beginPaint(region);
  if (QPaintDevice* device = backing_store_->paintDevice()) {
    // The usual store is an image like ours: its damaged rows are copied as they are, which
    // costs less than a painter for the few pixels a bar frame changes.
    auto* pixels = dynamic_cast<QImage*>(device);
    // Only when the store's image matches ours in format and device size. The rows of each damaged
    // rectangle are then copied, 4 bytes per pixel, starting at column r.left().
    if (pixels && pixels->format() == image.format() && pixels->size() == image.size()) {
      for (const QRect& r : damage.intersected(image.rect()))
        for (int y = r.top(); y <= r.bottom(); ++y)
          std::memcpy(pixels->scanLine(y) + r.left() * 4, image.constScanLine(y) + r.left() * 4,
                      static_cast<std::size_t>(r.width()) * 4);
    } else {
      // Otherwise a painter clipped to the region draws the whole image with Source composition,
      // so its pixels replace what the store held instead of blending with it.
      QPainter painter(device);
      painter.setClipRegion(region);
      painter.setCompositionMode(QPainter::CompositionMode_Source);
      painter.drawImage(QPointF(0, 0), image);
    }
  }
  backing_store_->endPaint();
  // Only the changed region is flushed.
  backing_store_->flush(region);
}

void PlatformWindow::set_should_close(std::function<bool(AppContext&)> should_close) {
  should_close_ = std::move(should_close);
}

bool PlatformWindow::close_requested() {
  // With no callback a close is allowed; otherwise the callback decides inside an update.
  if (!should_close_) return true;
  return cx_.update([this](AppContext& cx) { return should_close_(cx); });
}

Point PlatformWindow::content_origin() const {
  // The X11 answer is in device pixels and is divided by the ratio; without it, Qt's own position
  // is used.
  if (auto origin = x11::content_origin(*surface_)) {
    const double scale = surface_->devicePixelRatio();
    return {static_cast<float>(origin->x() / scale), static_cast<float>(origin->y() / scale)};
  }
  const QPoint origin = surface_->position();
  return {static_cast<float>(origin.x()), static_cast<float>(origin.y())};
}

Bounds PlatformWindow::bounds() const {
  // The frame origin is the content origin less the frame margins. Content at (104, 78) with
  // margins 4 and 28 reports (100, 50), which place turns back into (104, 78); the size is the
  // content's.
  const Point content = content_origin();
  const QMargins frame = surface_->frameMargins();
  return {
      {content.x - static_cast<float>(frame.left()), content.y - static_cast<float>(frame.top())},
      {static_cast<float>(surface_->width()), static_cast<float>(surface_->height())}};
}

Bounds PlatformWindow::requested_bounds() const {
  // Qt's own frame position, without the X11 query that bounds uses.
  const QPoint origin = surface_->framePosition();
  return {{static_cast<float>(origin.x()), static_cast<float>(origin.y())},
          {static_cast<float>(surface_->width()), static_cast<float>(surface_->height())}};
}

Point PlatformWindow::to_screen(Point local) const {
  const Point content = content_origin();
  return {content.x + local.x, content.y + local.y};
}

void PlatformWindow::sync_position() {
  const QPoint actual = rounded(content_origin());
  // Asking for the place the window has already is no move; it sets Qt's copy at once.
  if (actual != surface_->position()) surface_->setPosition(actual);
}

bool PlatformWindow::follow_pointer(QPoint global) {
  if (!pointer_move_) return false;
  // Keeps the pressed point under the pointer: a press at (30, 10) and the pointer at (500, 300)
  // put the window at (470, 290).
  surface_->setPosition(global - pointer_move_->grip);
  // True tells mouse moves not to reach the views.
  return true;
}

void PlatformWindow::end_pointer_move() {
  if (!pointer_move_) return;
  pointer_move_.reset();
  // Undoes the grab start_system_move took.
  surface_->setMouseGrabEnabled(false);
}

std::optional<DisplayId> PlatformWindow::display() const {
  // Empty when the surface's screen is not among the listed displays.
  if (auto d = display_of(surface_->screen())) return d->id;
  return std::nullopt;
}

Subscription PlatformWindow::observe_bounds(std::function<void(AppContext&)> fn) {
  // Ids only grow, so a subscription removes exactly its own entry.
  int id = next_observer_++;
  bounds_observers_->emplace_back(id, std::move(fn));
  std::weak_ptr observers = bounds_observers_;
  // A weak reference, so dropping the subscription after the window is gone does nothing.
  return Subscription([observers, id] {
    if (auto list = observers.lock())
      std::erase_if(*list, [id](const auto& entry) { return entry.first == id; });
  });
}

void PlatformWindow::bounds_changed() {
  // Observers may drop their subscriptions while they run.
  auto observers = *bounds_observers_;
  // All observers run in one update.
  cx_.update([&](AppContext& cx) {
    for (auto& [id, fn] : observers) fn(cx);
  });
}

void PlatformWindow::set_content_size(Size size) {
  QSize q(static_cast<int>(std::lround(size.width)), static_cast<int>(std::lround(size.height)));
  // A fixed-size window gets its limits moved to the new size, so the old limits do not hold the
  // resize back.
  if (surface_->minimumSize() == surface_->maximumSize()) {
    surface_->setMinimumSize(q);
    surface_->setMaximumSize(q);
  }
  surface_->resize(q);
}

void PlatformWindow::set_bounds(Bounds b) {
  QSize q(static_cast<int>(std::lround(b.size.width)),
          static_cast<int>(std::lround(b.size.height)));
  // As in set_content_size, a fixed size moves with the new bounds.
  if (surface_->minimumSize() == surface_->maximumSize()) {
    surface_->setMinimumSize(q);
    surface_->setMaximumSize(q);
  }
  place(*surface_, b.origin, q);
}

void PlatformWindow::set_always_on_top(bool on) {
  surface_->setFlag(Qt::WindowStaysOnTopHint, on);
}

void PlatformWindow::minimize() {
  surface_->showMinimized();
}

void PlatformWindow::show() {
  surface_->show();
  // Unlike the show at open, this also raises the window and always asks for focus.
  surface_->raise();
  surface_->requestActivate();
}

void PlatformWindow::hide() {
  surface_->hide();
}

bool PlatformWindow::visible() const {
  return surface_->isVisible();
}

void PlatformWindow::start_system_move() {
  // Qt starts the window manager's move from where it believes the pointer is on screen.
  sync_position();
  // When the platform starts the move itself, nothing more is needed.
  if (surface_->startSystemMove()) return;
  // Without the left button held there is no drag to follow.
  if (!QGuiApplication::mouseButtons().testFlag(Qt::LeftButton)) return;
  // Held from the press on: what the pointer moved before this started is not lost.
  pointer_move_ = PointerMove{left_press_};
  // The grab keeps mouse moves coming when the pointer leaves the window.
  surface_->setMouseGrabEnabled(true);
}

void prefer_xcb_platform() {
  const char* display = std::getenv("DISPLAY");
  // Only when there is an X display to reach.
  if (!display || !*display) return;
  // An unset variable becomes xcb, and a list lacking xcb as a whole entry gets it appended:
  // wayland becomes wayland;xcb, while xcb or wayland;xcb stay as they are. The ';' padding stops
  // a longer name that contains xcb from counting. Qt reads this when the GUI application is
  // created.
  const std::string chosen = std::getenv("QT_QPA_PLATFORM") ? std::getenv("QT_QPA_PLATFORM") : "";
  // Qt tries a list's platforms in order: xcb last catches one that cannot load.
  if (chosen.empty())
    setenv("QT_QPA_PLATFORM", "xcb", 1);
  else if ((";" + chosen + ";").find(";xcb;") == std::string::npos)
    setenv("QT_QPA_PLATFORM", (chosen + ";xcb").c_str(), 1);
}

}  // namespace halcyra::gui
