/*
 * Builds the names a process publishes its MPRIS player under and opens the session bus. The
 * instance name comes from the process id, and the service name is the root interface joined to
 * that instance.
 */
#include "player/mpris_protocol.h"

#include <QtGlobal>

namespace halcyra::player {

std::string mpris_instance(pid_t pid) {
  return "halcyra.instance" + std::to_string(pid);
}

QString mpris_service_name(std::string_view instance) {
  return QLatin1String(MPRIS_ROOT_INTERFACE) + QLatin1Char('.') +
         QString::fromUtf8(instance.data(), static_cast<qsizetype>(instance.size()));
}

QDBusConnection connect_session_bus(const QString& connection_name) {
  // libdbus keeps the first session address it looked up.
  const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
  // An unset or empty variable leaves the lookup to Qt's own session bus type; otherwise the
  // environment's address is used each time.
  return address.isEmpty()
             ? QDBusConnection::connectToBus(QDBusConnection::SessionBus, connection_name)
             : QDBusConnection::connectToBus(address, connection_name);
}

}  // namespace halcyra::player
