#pragma once

// The simulator's socket-level work that cpp-httplib leaves to its user, one form per platform
// (server_sockets_posix.cpp, server_sockets_win.cpp, chosen by CMake): the options of the
// listening socket, and ending connections that cpp-httplib never hands to a handler. Both are
// safe from any thread; Sandbox calls them from its handlers and from Stop.

#include <httplib.h>

namespace corvane::sandbox {

// Options for a listening socket: a port that another server holds is refused, never shared
// silently (cpp-httplib's default would share it).
void ConfigureListeningSocket(socket_t socket);

// Shuts down the connected sockets of this process whose local port is `local_port` and, when
// `remote_port` is not -1, whose peer port is `remote_port`; the number shut down. With abort
// set, the final close sends a reset.
int ShutDownConnections(int local_port, int remote_port, bool abort);

}  // namespace corvane::sandbox
