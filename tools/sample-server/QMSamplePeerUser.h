#pragma once

#include <QtGlobal>
#include <optional>

class QTcpSocket;

// Who is at the other end of a loopback connection, as the kernel's table of sockets says.
// Every program on the machine can send from any loopback address, 127.0.0.1 included, but only
// as its own user: the user is what tells the owner's client from another user's program.
struct QMPeerUser
{
    // The local user whose socket is the other end; none when the system does not say (no such
    // table, not IPv4) or no one is there.
    std::optional<uint> user;
    // The other end has closed or reset its socket: the kernel keeps what is left of it for no
    // user (it names the superuser), so no user can be told, and the connection is no one's.
    bool gone = false;
};

// Asks the kernel's diagnostics socket, else /proc/net/tcp, about the other end of `socket`, and
// `socket`'s own state when neither finds it.
QMPeerUser QMLocalPeerUser(const QTcpSocket &socket);
