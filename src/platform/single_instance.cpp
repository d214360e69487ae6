#include "platform/single_instance.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QString>
#include <thread>

#include "player/mpris_protocol.h"

namespace halcyra::platform {

namespace {

QString qstring(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The connection that holds INSTANCE_NAME for as long as the process runs.
QDBusConnection session_bus() {
  return player::connect_session_bus(QStringLiteral("halcyra-instance"));
}

// The session bus with its daemon's interface, or none.
QDBusConnectionInterface* bus_daemon(QDBusConnection& bus) {
  return bus.isConnected() ? bus.interface() : nullptr;
}

}  // namespace

InstanceClaim claim_instance_name() {
  QDBusConnection bus = session_bus();
  QDBusConnectionInterface* daemon = bus_daemon(bus);
  if (!daemon) return InstanceClaim::NoBus;
  QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
      daemon->registerService(qstring(INSTANCE_NAME), QDBusConnectionInterface::DontQueueService,
                              QDBusConnectionInterface::DontAllowReplacement);
  if (!reply.isValid()) return InstanceClaim::NoBus;
  return reply.value() == QDBusConnectionInterface::ServiceRegistered ? InstanceClaim::Owned
                                                                      : InstanceClaim::Taken;
}

bool raise_instance_owner(std::chrono::milliseconds timeout) {
  QDBusConnection bus = session_bus();
  QDBusConnectionInterface* daemon = bus_daemon(bus);
  if (!daemon) return false;
  QDBusReply<uint> pid = daemon->servicePid(qstring(INSTANCE_NAME));
  if (!pid.isValid()) return false;
  const QString mpris =
      player::mpris_service_name(player::mpris_instance(static_cast<pid_t>(pid.value())));
  // The owner publishes its MPRIS name once its window start-up has made the player.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    QDBusReply<bool> present = daemon->isServiceRegistered(mpris);
    if (present.isValid() && present.value()) break;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  QDBusMessage raise = QDBusMessage::createMethodCall(mpris, player::MPRIS_OBJECT_PATH,
                                                      player::MPRIS_ROOT_INTERFACE, "Raise");
  QDBusMessage reply =
      bus.call(raise, QDBus::Block, static_cast<int>(std::max<long>(left.count(), 500)));
  return reply.type() == QDBusMessage::ReplyMessage;
}

}  // namespace halcyra::platform
