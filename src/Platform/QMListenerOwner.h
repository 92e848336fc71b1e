#pragma once

#include <QHostAddress>
#include <QList>
#include <QUrl>
#include <functional>
#include <optional>

// Whose program takes the connections to an endpoint on this machine. Every local user may listen
// on a free port here (the port of a server that has ended, which a desktop entry still names), and
// what answers there would be sent the stored login. The kernel says, for one address and port,
// which socket a connection made there reaches and whose it is (sock_diag's exact lookup, the
// lookup a connection itself makes): it costs the same however many sockets the machine holds, and
// it is asked on a thread of its own, never the window's.
class QMListenerOwner
{
public:
    enum class Verdict {
        NotThisMachine, // another machine's endpoint: not a local user's to take
        Own,            // the socket a connection reaches is this user's
        Foreign,        // it is another user's
        NoListener,     // nothing listens there: a connection is refused
        Unchecked,      // the kernel could not say
    };

    // Whether the host of `url` may be this machine, from its spelling alone (an address, or
    // "localhost"): only those are judged. Other names are not resolved.
    static bool mayBeThisMachine(const QUrl &url);
    // The addresses a connection to the host of `url` reaches on this machine: "localhost" both
    // loopbacks, 0.0.0.0 and :: the loopback of their family, a v4-mapped address its IPv4 one, and
    // this machine's own interface addresses themselves. Empty when the host is not this machine.
    static QList<QHostAddress> targetsOnThisMachine(const QUrl &url);

    // Judges `url` on the calling thread (a thread of the check's own, or a test's).
    static Verdict judgeNow(const QUrl &url);
    // Judges `url` on the check's own thread; `done` runs later on the application's thread, as an
    // event of the application's child named "QMListenerOwner".
    static void judge(const QUrl &url, std::function<void(Verdict)> done);

    // The users of the sockets a connection to `address` and `port` reaches (at most one; none when
    // nothing listens there); nothing when that cannot be told.
    using Lookup = std::function<std::optional<QList<uint>>(const QHostAddress &address, quint16 port)>;
    // The kernel's answer, for an address of this machine.
    static std::optional<QList<uint>> kernelLookup(const QHostAddress &address, quint16 port);
    // Tests: another lookup in place of the kernel's (an empty one puts the kernel's back). It runs
    // on the check's thread.
    static void setLookupForTesting(Lookup lookup);
};
