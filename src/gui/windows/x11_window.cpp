/*
 * Asks the X server directly where a window's content lies on the screen, giving nothing off xcb,
 * before the native window exists, without a connection, or when the server does not answer.
 */
#include "gui/windows/x11_window.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWindow>
#include <cstdlib>
#include <memory>

namespace halcyra::gui::x11 {

std::optional<QPoint> content_origin(const QWindow& window) {
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  // Other platforms (offscreen among them) may offer the interface without a connection.
  if (!app || QGuiApplication::platformName() != QLatin1String("xcb") || !window.handle())
    return std::nullopt;
  auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
  if (!connection) return std::nullopt;
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  if (!screen) return std::nullopt;
  const auto id = static_cast<xcb_window_t>(window.winId());
  // Translating the window's point (0,0) into the first root window's coordinates gives the
  // content origin; xcb allocates the reply with malloc, so std::free releases it on every return
  // path.
  std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> reply(
      xcb_translate_coordinates_reply(
          connection, xcb_translate_coordinates(connection, id, screen->root, 0, 0), nullptr),
      &std::free);
  if (!reply) return std::nullopt;
  return QPoint(reply->dst_x, reply->dst_y);
}

}  // namespace halcyra::gui::x11
