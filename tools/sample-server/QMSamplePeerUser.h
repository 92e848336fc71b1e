#pragma once

#include <QtGlobal>
#include <optional>

class QTcpSocket;

// The local user whose socket is the other end of a loopback connection, as the kernel's table of
// sockets says (its diagnostics socket, else /proc/net/tcp); none when it does not say (the peer
// already gone, no such table, not IPv4). Every program on the machine can send from any loopback
// address, 127.0.0.1 included, but only as its own user: the user is what tells the owner's
// client from another user's program.
std::optional<uint> QMLocalPeerUser(const QTcpSocket &socket);
