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
// lookup a connection itself makes, on the device the connection arrives on): it costs the same
// however many sockets the machine holds, and it is asked on a thread of its own, never the
// window's. A host name is resolved there too, and judged by every address it yields.
class QMListenerOwner
{
public:
    enum class Verdict {
        NotThisMachine, // another machine's endpoint: not a local user's to take
        Own,            // the socket a connection reaches is this user's
        Foreign,        // it is another user's
        NoListener,     // nothing listens there: a connection is refused
        Unchecked,      // the kernel could not say, or a name also yields another machine's address
        NotFound,       // the name resolves to no address
    };

    // What a check found, and the address of this machine a call it allows is to be sent to (the
    // one judged; null for another machine's endpoint).
    struct Judgement
    {
        Verdict verdict = Verdict::Unchecked;
        QHostAddress address;
    };

    // Whether the host of `url` may be this machine and so is to be judged before the login goes
    // there: an address of this machine, "localhost", or any other name not resolved lately to
    // another machine's addresses alone.
    static bool mayBeThisMachine(const QUrl &url);
    // Whether a connection to the host of `url` is one to this machine, for the proxy choice: its
    // spelling, or what a resolution of the name found. A name not resolved yet is resolved at
    // once off the application's thread; on it, in the background, for the next request (this one
    // takes the proxy it would anyway).
    static bool isThisMachine(const QUrl &url);
    // Whether the host of `url` is a name not resolved lately, which isThisMachine cannot tell on
    // the application's thread yet.
    static bool awaitsResolution(const QUrl &url);
    // Resolves the host of `url` off the application's thread, for isThisMachine; `done` runs
    // later on the application's thread.
    static void resolve(const QUrl &url, std::function<void()> done);
    // The addresses a connection to the host of `url` reaches on this machine, from its spelling
    // alone: "localhost" both loopbacks, 0.0.0.0 and :: the loopback of their family, a v4-mapped
    // address its IPv4 one, and this machine's own interface addresses themselves. Empty for
    // another machine's address and for names, which only judge() resolves.
    static QList<QHostAddress> targetsOnThisMachine(const QUrl &url);

    // Judges `url` on the calling thread (a thread of the check's own, or a test's): a name is
    // resolved by the system's resolver, as Qt does. It is this user's only when every address it
    // yields is this machine's and no socket it reaches there is another user's or untold; a name
    // that yields another machine's address beside this machine's cannot be told (a connection by
    // name could go to either). The address allowed is the first of them where this user listens.
    static Judgement judgeNow(const QUrl &url);
    // Judges `url` on the check's own thread; `done` runs later on the application's thread, as an
    // event of the application's child named "QMListenerOwner".
    static void judge(const QUrl &url, std::function<void(Judgement)> done);

    // Judges the connections this process holds to `address` (of this machine) and `port`, made
    // after a check, before anything is written on them: the socket at the other end of each (or,
    // not taken yet by its program, the listener holding it) must be this user's. Off the
    // application's thread too.
    static Verdict judgeConnectionsNow(const QHostAddress &address, quint16 port);
    static void judgeConnections(const QHostAddress &address, quint16 port, std::function<void(Verdict)> done);

    // The users of the sockets a connection to `address` and `port` reaches (at most one; none when
    // nothing listens there); nothing when that cannot be told.
    using Lookup = std::function<std::optional<QList<uint>>(const QHostAddress &address, quint16 port)>;
    // The kernel's answer, for an address of this machine: the listener a new connection reaches,
    // through the device that holds the address.
    static std::optional<QList<uint>> kernelLookup(const QHostAddress &address, quint16 port);
    // Tests: another lookup in place of the kernel's (an empty one puts the kernel's back). It runs
    // on the check's thread, and stands for the kernel's answers of listeners and connections alike
    // (a connection is then judged as its address and port are).
    static void setLookupForTesting(Lookup lookup);
    // Tests: forget which names were resolved.
    static void forgetNamesForTesting();
};
