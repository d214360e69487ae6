/*
 * Publishes the player on the session bus as an MPRIS object, with its own connection and thread.
 * A virtual object answers method calls and property reads from a Shared block, and passes
 * commands, volume sets and Raise to the handlers given to connect. The main thread writes the
 * now-playing entry and the volume into Shared under its mutex and emits PropertiesChanged for
 * them; bus calls read the same block on the bridge thread. connect sets up the connection, the
 * thread, the object and the well-known name in that order, and Impl's destructor takes them down
 * in roughly the reverse order.
 */
#include "player/mpris.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QThread>
#include <atomic>
#include <cmath>
#include <mutex>
#include <optional>
#include <utility>

#include "logging/logging.h"
#include "player/mpris_protocol.h"
#include "version/version.h"

namespace halcyra::player {

namespace {

// The path and root interface come from the protocol header, so the launcher's Raise call reaches
// this same object.
const QString OBJECT_PATH = QLatin1String(MPRIS_OBJECT_PATH);
const QString ROOT = QLatin1String(MPRIS_ROOT_INTERFACE);
const QString PLAYER = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString PROPERTIES = QStringLiteral("org.freedesktop.DBus.Properties");
// One entry that is always the current one.
const QString TRACK_ID = QStringLiteral("/halcyra/track/current");

// Returned word for word by introspect. It must stay in step with PLAYER_METHODS and the two
// property maps, because clients rely on it to learn what they may call.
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
  <property name="Volume" type="d" access="readwrite"/>
  <property name="Position" type="x" access="read"/>
  <property name="Rate" type="d" access="read"/>
  <property name="MinimumRate" type="d" access="read"/>
  <property name="MaximumRate" type="d" access="read"/>
</interface>
)";

// Converts with an explicit length, so the view need not end in a null character.
QString qstring(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Shared by the property map and the Set handler, so both use the same key.
const QString VOLUME = QStringLiteral("Volume");

// Before the first update the player is "Stopped" with no metadata.
QVariantMap player_properties(const std::optional<NowPlayingEntry>& entry, double volume) {
  QVariantMap metadata;
  QString status = QStringLiteral("Stopped");
  if (entry) {
    metadata.insert(QStringLiteral("mpris:trackid"),
                    QVariant::fromValue(QDBusObjectPath(TRACK_ID)));
    metadata.insert(QStringLiteral("xesam:title"), qstring(entry->title));
    // MPRIS gives xesam:artist as a list of strings, so the single artist is wrapped in one.
    metadata.insert(QStringLiteral("xesam:artist"), QStringList{qstring(entry->artist)});
    status = entry->playing ? QStringLiteral("Playing") : QStringLiteral("Paused");
  }
  QVariantMap out{{QStringLiteral("PlaybackStatus"), status},
                  {QStringLiteral("Metadata"), metadata}};
  // Next, Previous, Play, Pause and control are always advertised as available, whatever the
  // entry; seeking never is.
  for (const char* flag : {"CanGoNext", "CanGoPrevious", "CanPlay", "CanPause", "CanControl"}) {
    out.insert(QString::fromLatin1(flag), true);
  }
  out.insert(QStringLiteral("CanSeek"), false);
  out.insert(VOLUME, volume);
  // Position is always 0 and each rate is 1.0, with or without an entry.
  out.insert(QStringLiteral("Position"), QVariant::fromValue(qlonglong{0}));
  for (const char* rate : {"Rate", "MinimumRate", "MaximumRate"})
    out.insert(QString::fromLatin1(rate), 1.0);
  return out;
}

// Constant values that never depend on state, so reading them needs no lock. CanQuit is false
// because Quit is not handled, and CanRaise is true because Raise is.
QVariantMap root_properties() {
  return {{QStringLiteral("CanQuit"), false},
          {QStringLiteral("CanRaise"), true},
          {QStringLiteral("HasTrackList"), false},
          {QStringLiteral("Identity"), qstring(DISPLAY_NAME)},
          {QStringLiteral("DesktopEntry"), qstring(DESKTOP_ID)},
          {QStringLiteral("SupportedUriSchemes"), QStringList{}},
          {QStringLiteral("SupportedMimeTypes"), QStringList{}}};
}

// What the player's methods deliver; Stop does what Pause does.
struct Method {
  // Compared with the D-Bus signature of each incoming call: Seek takes one int64, and SetPosition
  // takes an object path and then an int64.
  const char* name;
  const char* signature;
  std::optional<MediaCommand> command;
};
// Looked up by member name in handleMessage. Previous, Seek and SetPosition are accepted and
// replied to, but the command batch makes no change for them.
constexpr Method PLAYER_METHODS[] = {
    {"Play", "", MediaCommand::Play},
    {"Pause", "", MediaCommand::Pause},
    {"PlayPause", "", MediaCommand::TogglePlayPause},
    {"Next", "", MediaCommand::NextTrack},
    {"Previous", "", MediaCommand::PreviousTrack},
    {"Seek", "x", MediaCommand::ChangePlaybackPosition},
    {"SetPosition", "ox", MediaCommand::ChangePlaybackPosition},
    {"Stop", "", MediaCommand::Pause},
};

// Written by the main thread, read by the bridge's thread.
struct Shared {
  // Set once in connect before the thread starts and only read after that, so bus calls use it
  // without the mutex.
  BridgeHandlers handlers;
  // Guards entry and volume only.
  std::mutex mutex;
  std::optional<NowPlayingEntry> entry;
  // Stays 0 until show_volume reports the player's volume.
  double volume = 0;

  QVariantMap properties(const QString& interface) {
    // Root properties are constant, so they are built without taking the lock.
    if (interface == ROOT) return root_properties();
    std::lock_guard lock(mutex);
    // A new map is built on each call, so even a single Get builds every property.
    return player_properties(entry, volume);
  }
};

// The object at MPRIS_OBJECT_PATH; lives on the bridge's thread, where Qt delivers
// every call to it.
class Service final : public QDBusVirtualObject {
 public:
  explicit Service(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

  // The path is ignored because only one object is registered.
  QString introspect(const QString&) const override { return QString::fromUtf8(INTROSPECTION); }

  // False leaves the message to Qt: introspection and peer calls.
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    // Property requests are checked first: their interface field names the Properties interface,
    // and the target interface comes as the first argument.
    const QString interface = message.interface();
    if (interface == PROPERTIES) return answer_properties(message, connection);
    const QString member = message.member();
    // An empty interface is accepted because D-Bus allows calls without one; Raise is matched on
    // the root interface only.
    if ((interface.isEmpty() || interface == ROOT) && member == QLatin1String("Raise")) {
      if (shared_->handlers.raise) shared_->handlers.raise();
      // The reply goes out only after the raise handler returns, so a launcher that is blocked on
      // Raise waits until it has run.
      return connection.send(message.createReply());
    }
    if (interface.isEmpty() || interface == PLAYER) {
      for (const Method& method : PLAYER_METHODS) {
        if (member != QLatin1String(method.name)) continue;
        // Example: a Seek sent with no arguments has the signature "" and gets InvalidArgs instead
        // of a command.
        if (message.signature() != QLatin1String(method.signature)) {
          return connection.send(
              message.createErrorReply(QDBusError::InvalidArgs, QStringLiteral("wrong arguments")));
        }
        // The handlers are optional; with none set, the call still gets an empty reply.
        if (method.command && shared_->handlers.command) {
          shared_->handlers.command(*method.command);
        }
        return connection.send(message.createReply());
      }
    }
    // Unmatched calls with no interface or some other interface go back to Qt, which handles peer
    // and introspection calls. Only unknown members of the root or player interface get
    // UnknownMethod here.
    if (interface != ROOT && interface != PLAYER) return false;
    return connection.send(message.createErrorReply(QDBusError::UnknownMethod, member));
  }

 private:
  bool answer_properties(const QDBusMessage& message, const QDBusConnection& connection) {
    const QString member = message.member();
    const QList<QVariant> args = message.arguments();
    // A missing first argument gives an empty string, which then fails the interface check.
    const QString interface = args.isEmpty() ? QString() : args[0].toString();
    if (interface != ROOT && interface != PLAYER) {
      return connection.send(message.createErrorReply(QDBusError::UnknownInterface, interface));
    }
    // The map is built before the member is known, so Set also checks names against the real
    // property map.
    const QVariantMap properties = shared_->properties(interface);
    // The signature checks guard the indexing below: Get is matched only with two strings, so
    // args[1] exists.
    if (member == QLatin1String("GetAll") && message.signature() == QLatin1String("s")) {
      return connection.send(message.createReply(properties));
    }
    if (member == QLatin1String("Get") && message.signature() == QLatin1String("ss")) {
      const auto found = properties.find(args[1].toString());
      if (found == properties.end()) {
        return connection.send(
            message.createErrorReply(QDBusError::UnknownProperty, args[1].toString()));
      }
      // The value is wrapped in a QDBusVariant so that it goes out as a D-Bus variant, which is
      // what Get returns.
      return connection.send(message.createReply(QVariant::fromValue(QDBusVariant(*found))));
    }
    if (member == QLatin1String("Set") && message.signature() == QLatin1String("ssv")) {
      const QString property = args[1].toString();
      // Volume on the player interface is the only writable property; any other known property is
      // read-only.
      if (interface == PLAYER && property == VOLUME) return set_volume(message, connection);
      if (!properties.contains(property))
        return connection.send(message.createErrorReply(QDBusError::UnknownProperty, property));
      return connection.send(message.createErrorReply(QDBusError::PropertyReadOnly, property));
    }
    // Reached for unknown members and for known ones whose signature does not match.
    return connection.send(
        message.createErrorReply(QDBusError::UnknownMethod, QStringLiteral("no such method")));
  }

  // Delivered as sent: the player keeps it within 0..1, so a higher one plays at full
  // volume and a lower one is silence, as MPRIS asks.
  bool set_volume(const QDBusMessage& message, const QDBusConnection& connection) {
    // Index 2 exists because Set is matched only with the signature ssv.
    const QVariant value = message.arguments()[2].value<QDBusVariant>().variant();
    const double volume = value.toDouble();
    if (value.metaType().id() != QMetaType::Double || std::isnan(volume)) {
      return connection.send(
          message.createErrorReply(QDBusError::InvalidArgs, QStringLiteral("Volume is a double")));
    }
    // The Shared volume is not changed here; it changes only when show_volume reports the player's
    // value.
    if (shared_->handlers.volume) shared_->handlers.volume(static_cast<float>(volume));
    return connection.send(message.createReply());
  }

  std::shared_ptr<Shared> shared_;
};

// Emits PropertiesChanged for the player interface, carrying only the given properties and an
// empty invalidated list.
void announce(const QDBusConnection& connection, const QVariantMap& changed) {
  auto signal =
      QDBusMessage::createSignal(OBJECT_PATH, PROPERTIES, QStringLiteral("PropertiesChanged"));
  // Argument order: the interface name, then the changed map, then the invalidated names.
  signal << PLAYER << changed << QStringList{};
  connection.send(signal);
}

}  // namespace

// The destructor body takes everything down explicitly. shared, the first member, is destroyed
// last, after the service that also holds it.
struct MprisBridge::Impl {
  std::shared_ptr<Shared> shared = std::make_shared<Shared>();
  QString connection_name;
  QString service_name;
  // Optional so it can be dropped before disconnectFromBus closes the named connection, and left
  // empty when the bus was never reached.
  std::optional<QDBusConnection> connection;
  // Its event loop is where Qt delivers calls to the service.
  QThread thread;
  std::unique_ptr<Service> service;

  ~Impl() {
    if (connection) {
      // The name and the path are released first, so no new calls arrive before the thread stops.
      connection->unregisterService(service_name);
      connection->unregisterObject(OBJECT_PATH);
    }
    // Stops the event loop and blocks until the thread has returned.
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
  // Qt's D-Bus needs an application object; without one no bridge is made and callers get null.
  if (!QCoreApplication::instance()) {
    logging::logger<"halcyra::player">().warn("no Now Playing bridge: no Qt application");
    return nullptr;
  }
  // Gives each bridge its own connection name (halcyra-mpris-1, then -2), so bridges never share
  // one named connection.
  static std::atomic<int> connections{0};
  auto impl = std::make_unique<Impl>();
  impl->shared->handlers = std::move(handlers);
  impl->connection_name = QStringLiteral("halcyra-mpris-%1").arg(++connections);
  impl->service_name = mpris_service_name(instance);
  impl->connection = connect_session_bus(impl->connection_name);
  if (!impl->connection->isConnected()) {
    logging::logger<"halcyra::player">().info(
        "no Now Playing bridge: no session bus ({})",
        impl->connection->lastError().message().toStdString());
    // Reset here so the destructor does not try to unregister anything on a connection that never
    // connected.
    impl->connection.reset();
    return nullptr;
  }
  impl->service = std::make_unique<Service>(impl->shared);
  // Moved before the thread starts, so the object already belongs to the bridge thread when Qt
  // delivers its first call.
  impl->service->moveToThread(&impl->thread);
  // Its owner, the main thread, quits and destroys it.
  impl->thread.moveToThread(QCoreApplication::instance()->thread());
  impl->thread.setObjectName(QStringLiteral("halcyra-mpris"));
  impl->thread.start();
  if (!impl->connection->registerVirtualObject(OBJECT_PATH, impl->service.get())) {
    logging::logger<"halcyra::player">().warn("no Now Playing bridge: cannot register {}",
                                              OBJECT_PATH.toStdString());
    // Returning destroys impl, whose destructor undoes the steps already taken: it unregisters,
    // stops the thread and disconnects.
    return nullptr;
  }
  // The well-known name is taken last, so clients can find the bridge only once its object
  // answers.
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

// Stores the entry and builds the full property map under the lock, then sends only PlaybackStatus
// and Metadata after the lock is released.
void MprisBridge::update(const NowPlayingEntry& entry) {
  QVariantMap changed;
  {
    std::lock_guard lock(impl_->shared->mutex);
    impl_->shared->entry = entry;
    changed = player_properties(impl_->shared->entry, impl_->shared->volume);
  }
  // Sent on every call; unlike show_volume there is no check for an unchanged value.
  announce(*impl_->connection, {{QStringLiteral("PlaybackStatus"), changed["PlaybackStatus"]},
                                {QStringLiteral("Metadata"), changed["Metadata"]}});
}

void MprisBridge::show_volume(float volume) {
  {
    std::lock_guard lock(impl_->shared->mutex);
    // An equal volume sends no signal, so repeated reports of the same value stay silent.
    if (impl_->shared->volume == volume) return;
    impl_->shared->volume = volume;
  }
  // Sent after the lock is released, so any property read in the meantime already shows the new
  // volume.
  announce(*impl_->connection, {{VOLUME, static_cast<double>(volume)}});
}

}  // namespace halcyra::player
