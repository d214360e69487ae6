#pragma once
// How a process of the program is reached over MPRIS2: the bus name of its player, the
// object path and interface that answer, and the session bus they are published on. The
// bridge publishes under these names; a second launch uses them to raise the first.

#include <sys/types.h>

#include <QDBusConnection>
#include <QString>
#include <string>
#include <string_view>

namespace halcyra::player {

inline constexpr char MPRIS_OBJECT_PATH[] = "/org/mpris/MediaPlayer2";
inline constexpr char MPRIS_ROOT_INTERFACE[] = "org.mpris.MediaPlayer2";

// "halcyra.instance<pid>": the instance name under which process `pid` publishes its player.
std::string mpris_instance(pid_t pid);

// "org.mpris.MediaPlayer2.<instance>": the bus name of the player of `instance`.
QString mpris_service_name(std::string_view instance);

// The session bus as the connection `connection_name`, kept until disconnected by that
// name. Its address is read from the environment on every call, where libdbus would keep
// the first one; isConnected() tells whether the bus was reached.
QDBusConnection connect_session_bus(const QString& connection_name);

}  // namespace halcyra::player
