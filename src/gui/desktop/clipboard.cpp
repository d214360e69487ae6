/*
 * Moves UTF-8 text to and from Qt's clipboard; reading yields none when there is no MIME data or
 * no text in it.
 */
#include "gui/desktop/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace halcyra::gui::desktop {

void write_to_clipboard(std::string_view text) {
  QGuiApplication::clipboard()->setText(
      QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

std::optional<std::string> read_from_clipboard() {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  if (!data || !data->hasText()) return std::nullopt;
  // toStdString yields UTF-8.
  return data->text().toStdString();
}

}  // namespace halcyra::gui::desktop
