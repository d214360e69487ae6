#pragma once
// The X server's own answer about where a window is, asked directly: Qt's copy of a
// window's position goes stale under window managers that reparent the window and move
// its frame without telling the window where it went.

#include <QPoint>
#include <optional>

class QWindow;

namespace halcyra::gui::x11 {

// The window's content origin on the screen in device pixels; none off X11 or before
// the native window exists. One round trip to the server.
std::optional<QPoint> content_origin(const QWindow& window);

}  // namespace halcyra::gui::x11
