#pragma once
// Rasterising a built-in icon the way the interface shows it: drawn at a size, then tinted.

#include <QColor>
#include <QImage>
#include <string_view>

namespace halcyra::assets::testing {

// The icon at `path` drawn into a transparent `size` × `size` image; a null image when the
// path names no asset or the SVG does not load.
QImage render_icon(std::string_view path, int size);

// `icon` with every pixel's colour replaced by `color`, keeping its coverage.
QImage tint(const QImage& icon, const QColor& color);

}  // namespace halcyra::assets::testing
