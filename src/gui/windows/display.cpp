#include "gui/windows/display.h"

#include <QGuiApplication>
#include <QScreen>
#include <QUuid>
#include <functional>

namespace halcyra::gui {

namespace {

// The namespace of display UUIDs; any fixed value would do, it only has to stay.
const QUuid DISPLAY_NAMESPACE("3d1c2a9e-5f47-4b8e-9a61-0c7d2e4f8b13");

PlatformDisplay describe(QScreen* screen) {
  QRect g = screen->geometry();
  PlatformDisplay d;
  d.screen = screen;
  d.bounds = {{static_cast<float>(g.x()), static_cast<float>(g.y())},
              {static_cast<float>(g.width()), static_cast<float>(g.height())}};
  d.uuid = display_uuid(screen->manufacturer().toStdString(), screen->model().toStdString(),
                        screen->serialNumber().toStdString(), screen->name().toStdString());
  // The id follows the identity, so that it stays while the display stays connected.
  d.id = std::hash<std::string>{}(d.uuid.value_or(screen->name().toStdString()));
  return d;
}

}  // namespace

std::optional<std::string> display_uuid(std::string_view manufacturer, std::string_view model,
                                        std::string_view serial_number, std::string_view name) {
  if (manufacturer.empty() && model.empty() && serial_number.empty() && name.empty())
    return std::nullopt;
  // Fields joined with a separator that cannot occur in them, so that no two identities meet.
  std::string identity;
  for (std::string_view field : {manufacturer, model, serial_number, name}) {
    identity.append(field);
    identity.push_back('\0');
  }
  QUuid uuid = QUuid::createUuidV5(
      DISPLAY_NAMESPACE, QByteArray(identity.data(), static_cast<qsizetype>(identity.size())));
  return uuid.toString(QUuid::WithoutBraces).toLower().toStdString();
}

std::vector<PlatformDisplay> displays() {
  std::vector<PlatformDisplay> result;
  QScreen* primary = QGuiApplication::primaryScreen();
  if (primary) result.push_back(describe(primary));
  for (QScreen* screen : QGuiApplication::screens())
    if (screen != primary) result.push_back(describe(screen));
  return result;
}

std::optional<PlatformDisplay> primary_display() {
  QScreen* primary = QGuiApplication::primaryScreen();
  if (!primary) return std::nullopt;
  return describe(primary);
}

std::optional<PlatformDisplay> display_of(const QScreen* screen) {
  for (QScreen* s : QGuiApplication::screens())
    if (s == screen) return describe(s);
  return std::nullopt;
}

std::optional<PlatformDisplay> find_display(DisplayId id) {
  for (PlatformDisplay& d : displays())
    if (d.id == id) return d;
  return std::nullopt;
}

}  // namespace halcyra::gui
