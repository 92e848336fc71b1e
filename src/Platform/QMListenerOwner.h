#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QUrl>
#include <functional>
#include <optional>

// Whose program takes the connections to a loopback endpoint. Every local user may listen on a
// free loopback port (the port of a server that has ended, which a desktop entry still names), and
// what answers there would be sent the stored login. The kernel's table of TCP sockets
// (/proc/net/tcp and tcp6) names the user of each listening socket.
class QMListenerOwner
{
public:
    enum class Verdict {
        NotLoopback, // another machine's endpoint: not a local user's to take
        Own,         // every socket listening there is this user's
        Foreign,     // one is another user's, or the table cannot be read
        NoListener,  // nothing listens there: a connection is refused
    };
    // For an http or https URL on 127.0.0.0/8, ::1 or "localhost".
    static Verdict judge(const QUrl &url);

    // The user ids of the sockets listening where a connection to `address` and `port` may
    // arrive (that address, or any address of its family, or an IPv6 one that takes IPv4 too);
    // nothing when the table cannot be read.
    using Lookup = std::function<std::optional<QList<uint>>(const QHostAddress &address, quint16 port)>;
    // Tests: another lookup in place of the kernel's table (an empty one puts the kernel's back).
    static void setLookupForTesting(Lookup lookup);

    // The owners that one table's text (/proc/net/tcp, or tcp6 when `ipv6`) lists for `address`
    // and `port`.
    static QList<uint> listenersIn(const QByteArray &table, bool ipv6, const QHostAddress &address, quint16 port);
};
