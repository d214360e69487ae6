#include "platform/single_instance.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QString>
#include <algorithm>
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

namespace {

// How long one Raise waits for its answer; a live owner answers at once.
constexpr std::chrono::milliseconds RAISE_WAIT{500};
// The pause between two tries of a launch.
constexpr std::chrono::milliseconds RETRY_PAUSE{20};

// Calls Raise on the MPRIS player of the name's holder, once that player is there; true
// when it answered.
bool raise_holder(QDBusConnection& bus, QDBusConnectionInterface& daemon,
                  std::chrono::milliseconds wait) {
  QDBusReply<uint> pid = daemon.servicePid(qstring(INSTANCE_NAME));
  if (!pid.isValid()) return false;
  // The holder publishes its MPRIS name once its window start-up has made the player.
  const QString mpris =
      player::mpris_service_name(player::mpris_instance(static_cast<pid_t>(pid.value())));
  QDBusReply<bool> present = daemon.isServiceRegistered(mpris);
  if (!present.isValid() || !present.value()) return false;
  QDBusMessage raise = QDBusMessage::createMethodCall(mpris, player::MPRIS_OBJECT_PATH,
                                                      player::MPRIS_ROOT_INTERFACE, "Raise");
  return bus.call(raise, QDBus::Block, static_cast<int>(wait.count())).type() ==
         QDBusMessage::ReplyMessage;
}

}  // namespace

Launch claim_or_raise(std::chrono::milliseconds wait) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + wait;
  for (;;) {
    if (claim_instance_name() != InstanceClaim::Taken) return Launch::Run;
    QDBusConnection bus = session_bus();
    QDBusConnectionInterface* daemon = bus_daemon(bus);
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (daemon && raise_holder(bus, *daemon, std::clamp(left, RETRY_PAUSE, RAISE_WAIT)))
      return Launch::Raised;
    if (Clock::now() >= deadline) return Launch::Unanswered;
    std::this_thread::sleep_for(RETRY_PAUSE);
  }
}

}  // namespace halcyra::platform
