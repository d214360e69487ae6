/*
 * Rasterises an SVG asset into a square, transparent, premultiplied image with antialiasing, and
 * tints an image by filling it in source-in mode, so each pixel keeps its alpha but takes the fill
 * colour. A missing asset or an invalid SVG gives a null QImage.
 */
#include "assets/icon_image.h"

#include <QPainter>
#include <QSvgRenderer>

#include "assets/assets.h"

namespace halcyra::assets::testing {

QImage render_icon(std::string_view path, int size) {
  const auto bytes = Assets{}.load(path);
  if (!bytes) return {};
  QSvgRenderer renderer(QByteArray::fromRawData(reinterpret_cast<const char*>(bytes->data()),
                                                static_cast<qsizetype>(bytes->size())));
  if (!renderer.isValid()) return {};
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  renderer.render(&painter);
  return image;
}

QImage tint(const QImage& icon, const QColor& color) {
  QImage tinted = icon;
  QPainter painter(&tinted);
  painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
  painter.fillRect(tinted.rect(), color);
  return tinted;
}

}  // namespace halcyra::assets::testing
