#include "player/mpris.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QThread>
#include <atomic>
#include <mutex>
#include <optional>
#include <utility>

#include "logging/logging.h"

namespace halcyra::player {

namespace {

const QString OBJECT_PATH = QStringLiteral("/org/mpris/MediaPlayer2");
const QString ROOT = QStringLiteral("org.mpris.MediaPlayer2");
const QString PLAYER = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString PROPERTIES = QStringLiteral("org.freedesktop.DBus.Properties");
// One entry that is always the current one.
const QString TRACK_ID = QStringLiteral("/halcyra/track/current");

const char* const INTROSPECTION = R"(<interface name="org.mpris.MediaPlayer2">
  <method name="Raise"/>
  <property name="CanQuit" type="b" access="read"/>
  <property name="CanRaise" type="b" access="read"/>
  <property name="HasTrackList" type="b" access="read"/>
  <property name="Identity" type="s" access="read"/>
  <property name="DesktopEntry" type="s" access="read"/>
  <property name="SupportedUriSchemes" type="as" access="read"/>
  <property name="SupportedMimeTypes" type="as" access="read"/>
</interface>
<interface name="org.mpris.MediaPlayer2.Player">
  <method name="Next"/>
  <method name="Previous"/>
  <method name="Pause"/>
  <method name="PlayPause"/>
  <method name="Stop"/>
  <method name="Play"/>
  <method name="Seek"><arg name="Offset" type="x" direction="in"/></method>
  <method name="SetPosition">
    <arg name="TrackId" type="o" direction="in"/><arg name="Position" type="x" direction="in"/>
  </method>
  <property name="PlaybackStatus" type="s" access="read"/>
  <property name="Metadata" type="a{sv}" access="read"/>
  <property name="CanGoNext" type="b" access="read"/>
  <property name="CanGoPrevious" type="b" access="read"/>
  <property name="CanPlay" type="b" access="read"/>
  <property name="CanPause" type="b" access="read"/>
  <property name="CanSeek" type="b" access="read"/>
  <property name="CanControl" type="b" access="read"/>
</interface>
)";

QString qstring(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Before the first update the player is "Stopped" with no metadata.
QVariantMap player_properties(const std::optional<NowPlaying>& now_playing) {
  QVariantMap metadata;
  QString status = QStringLiteral("Stopped");
  if (now_playing) {
    metadata.insert(QStringLiteral("mpris:trackid"),
                    QVariant::fromValue(QDBusObjectPath(TRACK_ID)));
    metadata.insert(QStringLiteral("xesam:title"), qstring(now_playing->title));
    metadata.insert(QStringLiteral("xesam:artist"), QStringList{qstring(now_playing->artist)});
    status = now_playing->playing ? QStringLiteral("Playing") : QStringLiteral("Paused");
  }
  QVariantMap out{{QStringLiteral("PlaybackStatus"), status},
                  {QStringLiteral("Metadata"), metadata}};
  for (const char* flag :
       {"CanGoNext", "CanGoPrevious", "CanPlay", "CanPause", "CanSeek", "CanControl"}) {
    out.insert(QString::fromLatin1(flag), true);
  }
  return out;
}

QVariantMap root_properties() {
  return {{QStringLiteral("CanQuit"), false},
          {QStringLiteral("CanRaise"), true},
          {QStringLiteral("HasTrackList"), false},
          {QStringLiteral("Identity"), QStringLiteral("Halcyra")},
          {QStringLiteral("DesktopEntry"), QStringLiteral("halcyra")},
          {QStringLiteral("SupportedUriSchemes"), QStringList{}},
          {QStringLiteral("SupportedMimeTypes"), QStringList{}}};
}

// What the player's methods deliver; Stop is answered and delivers nothing.
struct Method {
  const char* name;
  const char* signature;
  std::optional<MediaCommand> command;
};
constexpr Method PLAYER_METHODS[] = {
    {"Play", "", MediaCommand::Play},
    {"Pause", "", MediaCommand::Pause},
    {"PlayPause", "", MediaCommand::TogglePlayPause},
    {"Next", "", MediaCommand::NextTrack},
    {"Previous", "", MediaCommand::PreviousTrack},
    {"Seek", "x", MediaCommand::ChangePlaybackPosition},
    {"SetPosition", "ox", MediaCommand::ChangePlaybackPosition},
    {"Stop", "", std::nullopt},
};

// Written by the main thread, read by the bridge's thread.
struct Shared {
  BridgeHandlers handlers;
  std::mutex mutex;
  std::optional<NowPlaying> now_playing;

  QVariantMap properties(const QString& interface) {
    if (interface == ROOT) return root_properties();
    std::lock_guard lock(mutex);
    return player_properties(now_playing);
  }
};

// The object at "/org/mpris/MediaPlayer2"; lives on the bridge's thread, where Qt delivers
// every call to it.
class Service final : public QDBusVirtualObject {
 public:
  explicit Service(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

  QString introspect(const QString&) const override { return QString::fromUtf8(INTROSPECTION); }

  // False leaves the message to Qt: introspection and peer calls.
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    const QString interface = message.interface();
    if (interface == PROPERTIES) return answer_properties(message, connection);
    const QString member = message.member();
    if ((interface.isEmpty() || interface == ROOT) && member == QLatin1String("Raise")) {
      if (shared_->handlers.raise) shared_->handlers.raise();
      return connection.send(message.createReply());
    }
    if (interface.isEmpty() || interface == PLAYER) {
      for (const Method& method : PLAYER_METHODS) {
        if (member != QLatin1String(method.name)) continue;
        if (message.signature() != QLatin1String(method.signature)) {
          return connection.send(
              message.createErrorReply(QDBusError::InvalidArgs, QStringLiteral("wrong arguments")));
        }
        if (method.command && shared_->handlers.command) {
          shared_->handlers.command(*method.command);
        }
        return connection.send(message.createReply());
      }
    }
    if (interface != ROOT && interface != PLAYER) return false;
    return connection.send(message.createErrorReply(QDBusError::UnknownMethod, member));
  }

 private:
  bool answer_properties(const QDBusMessage& message, const QDBusConnection& connection) {
    const QString member = message.member();
    const QList<QVariant> args = message.arguments();
    const QString interface = args.isEmpty() ? QString() : args[0].toString();
    if (interface != ROOT && interface != PLAYER) {
      return connection.send(message.createErrorReply(QDBusError::UnknownInterface, interface));
    }
    const QVariantMap properties = shared_->properties(interface);
    if (member == QLatin1String("GetAll") && message.signature() == QLatin1String("s")) {
      return connection.send(message.createReply(properties));
    }
    if (member == QLatin1String("Get") && message.signature() == QLatin1String("ss")) {
      const auto found = properties.find(args[1].toString());
      if (found == properties.end()) {
        return connection.send(
            message.createErrorReply(QDBusError::UnknownProperty, args[1].toString()));
      }
      return connection.send(message.createReply(QVariant::fromValue(QDBusVariant(*found))));
    }
    if (member == QLatin1String("Set") && message.signature() == QLatin1String("ssv")) {
      return connection.send(
          message.createErrorReply(QDBusError::PropertyReadOnly, args[1].toString()));
    }
    return connection.send(
        message.createErrorReply(QDBusError::UnknownMethod, QStringLiteral("no such method")));
  }

  std::shared_ptr<Shared> shared_;
};

}  // namespace

struct MprisBridge::Impl {
  std::shared_ptr<Shared> shared = std::make_shared<Shared>();
  QString connection_name;
  QString service_name;
  std::optional<QDBusConnection> connection;
  QThread thread;
  std::unique_ptr<Service> service;

  ~Impl() {
    if (connection) {
      connection->unregisterService(service_name);
      connection->unregisterObject(OBJECT_PATH);
    }
    thread.quit();
    thread.wait();
    // The thread has ended, so nothing delivers to the service any more.
    service.reset();
    connection.reset();
    QDBusConnection::disconnectFromBus(connection_name);
  }
};

std::unique_ptr<MprisBridge> MprisBridge::connect(std::string_view instance,
                                                  BridgeHandlers handlers) {
  if (!QCoreApplication::instance()) {
    logging::logger<"halcyra::player">().warn("no Now Playing bridge: no Qt application");
    return nullptr;
  }
  static std::atomic<int> connections{0};
  auto impl = std::make_unique<Impl>();
  impl->shared->handlers = std::move(handlers);
  impl->connection_name = QStringLiteral("halcyra-mpris-%1").arg(++connections);
  impl->service_name = ROOT + QLatin1Char('.') + qstring(instance);
  // The address is read afresh on every connect: libdbus keeps the first one it looked up.
  const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
  impl->connection =
      address.isEmpty()
          ? QDBusConnection::connectToBus(QDBusConnection::SessionBus, impl->connection_name)
          : QDBusConnection::connectToBus(address, impl->connection_name);
  if (!impl->connection->isConnected()) {
    logging::logger<"halcyra::player">().info(
        "no Now Playing bridge: no session bus ({})",
        impl->connection->lastError().message().toStdString());
    impl->connection.reset();
    return nullptr;
  }
  impl->service = std::make_unique<Service>(impl->shared);
  impl->service->moveToThread(&impl->thread);
  impl->thread.setObjectName(QStringLiteral("halcyra-mpris"));
  impl->thread.start();
  if (!impl->connection->registerVirtualObject(OBJECT_PATH, impl->service.get())) {
    logging::logger<"halcyra::player">().warn("no Now Playing bridge: cannot register {}",
                                              OBJECT_PATH.toStdString());
    return nullptr;
  }
  if (!impl->connection->registerService(impl->service_name)) {
    logging::logger<"halcyra::player">().warn(
        "no Now Playing bridge: cannot own {}: {}", impl->service_name.toStdString(),
        impl->connection->lastError().message().toStdString());
    return nullptr;
  }
  return std::unique_ptr<MprisBridge>(new MprisBridge(std::move(impl)));
}

MprisBridge::MprisBridge(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

MprisBridge::~MprisBridge() = default;

void MprisBridge::update(const NowPlaying& now_playing) {
  QVariantMap changed;
  {
    std::lock_guard lock(impl_->shared->mutex);
    impl_->shared->now_playing = now_playing;
    changed = player_properties(impl_->shared->now_playing);
  }
  auto signal =
      QDBusMessage::createSignal(OBJECT_PATH, PROPERTIES, QStringLiteral("PropertiesChanged"));
  signal << PLAYER
         << QVariantMap{{QStringLiteral("PlaybackStatus"), changed["PlaybackStatus"]},
                        {QStringLiteral("Metadata"), changed["Metadata"]}}
         << QStringList{};
  impl_->connection->send(signal);
}

}  // namespace halcyra::player
