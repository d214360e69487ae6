#include "platform/single_instance.h"

#include <unistd.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QString>

namespace halcyra::platform {

bool raise_running_instance(std::chrono::milliseconds timeout) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected() || !bus.interface()) return false;
  QDBusReply<QStringList> names = bus.interface()->registeredServiceNames();
  if (!names.isValid()) return false;
  const QString prefix = QString::fromUtf8(MPRIS_INSTANCE_PREFIX.data(),
                                           static_cast<qsizetype>(MPRIS_INSTANCE_PREFIX.size()));
  const QString own = prefix + QString::number(::getpid());
  for (const QString& name : names.value()) {
    if (!name.startsWith(prefix) || name == own) continue;
    QDBusMessage raise = QDBusMessage::createMethodCall(name, "/org/mpris/MediaPlayer2",
                                                        "org.mpris.MediaPlayer2", "Raise");
    QDBusMessage reply = bus.call(raise, QDBus::Block, static_cast<int>(timeout.count()));
    if (reply.type() == QDBusMessage::ReplyMessage) return true;
  }
  return false;
}

}  // namespace halcyra::platform
