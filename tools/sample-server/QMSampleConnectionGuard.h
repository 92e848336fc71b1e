#pragma once

#include "QMSamplePeerUser.h"

#include <QHostAddress>
#include <functional>
#include <memory>
#include <optional>

class QAbstractHttpServer;
class QTcpServer;
class QTcpSocket;

// How long a connection may take: to send a request whole (its head and body, from the first
// byte), and idle (nothing read, worked on or written; an answer going out is idle only while no
// byte of it leaves). How many connections may be open at once from one address and in all, and
// how long a request may be coming, or an answer going out, before its connection may be closed for
// a new one. Who is at the other end of a connection: the kernel's table of sockets, unless a test
// stands in for it. Read at each use, so a change holds for the connections already open.
struct QMConnectionLimits
{
    int requestMs = 10000;
    int idleMs = 10000;
    int perCaller = 64;
    int total = 256;
    int slowMs = 1000;
    std::function<QMPeerUser(const QTcpSocket &socket)> peerUser;
};

// What the guarded connections hold: how many there are (and how many with a request coming), the
// large bodies reserved (from their head until the connection closes) and the answers not yet
// handed to the system.
struct QMConnectionUse
{
    int connections = 0;
    int reading = 0; // with a request coming
    int writing = 0; // with an answer waiting for its peer to read it
    qint64 bodies = 0;
    qint64 unsent = 0;
};

// Listens for `http` on `address`:`port` behind a guard that reads each request's head before the
// HTTP server buffers anything of it and lets through only heads that every reader reads one way
// (a request line `METHOD target HTTP/d.d`, header names that are tokens, values without control
// characters, at most kQMMaxHeaderFields lines, one Content-Length of digits): anything else is
// answered 400 before a byte of its body is read, and so is a request that asks to change
// protocols (an Upgrade field, or "upgrade" among its Connection options), which the server does
// not speak. A body declared over kQMMaxBodyBytes is answered 413, a head line over
// kQMMaxHeaderLine (or a head over kQMMaxHead, or too many lines) 431, any Transfer-Encoding 411, a
// method other than GET and POST 405, a request not whole within the limit 408, and the connection
// is closed. A body over kQMKeptBodyBytes is counted from its head until its connection closes,
// which it does once the answer is out: one that would take the bodies counted over
// kQMMaxBodiesInFlight, or its caller's over kQMMaxBodiesPerCaller, is answered 503. A connection
// over the caps closes the caller's (or else the busiest caller's) longest idle one, or else one
// waiting on its peer for longer than the slow limit (a request coming, an answer going out; the
// one that moved the fewest bytes lately first, so a slow upload outlasts heads that never end),
// or is answered 503. A connection reads ahead a head (and its body) and nothing while a request
// waits for its answer, and hands the
// HTTP server a request already read only once the answers before it are within kQMMaxUnsent. An
// idle connection is closed; so is one once the answer is out to a request that said
// `Connection: close`, or was HTTP/1.0 without `Connection: keep-alive`, or had a large body, and
// nothing after that request is read; such an answer says `Connection: close`, and one to HTTP/1.0
// that stays open `Connection: keep-alive`. One whose peer reads nothing of its answers while
// sending more, or whose unsent answers take all of them over kQMMaxUnsentInAll, is cut; the system
// is asked to hold no more than kQMSystemSendBuffer of a connection's answers. The listener
// belongs to `http`; null when it cannot listen.
QTcpServer *QMListenGuarded(QAbstractHttpServer &http, const QHostAddress &address, quint16 port,
                            std::shared_ptr<const QMConnectionLimits> limits);

// The connections open from `caller` (all of them when it is null).
int QMGuardedConnections(const QTcpServer *listener, const QHostAddress &caller = QHostAddress());
// What all the guarded connections hold.
QMConnectionUse QMGuardedUse(const QTcpServer *listener);

// A caller as the server tells callers apart. A connection of the server's own local user (the
// owner's client, the tests) is its address as text, an IPv4 address mapped into IPv6 as the IPv4
// one; another local user is that user, from whichever address ("user 1001"), since every address
// is that user's to send from; one whose user the system does not say is its address so marked
// ("127.0.0.1 (user unknown)"), never taken for the server's own user's. A connection whose peer
// closed before the server took it is no one's: the guard closes it unserved.
QString QMCallerOf(const QHostAddress &address);
QString QMCallerOf(const QTcpSocket &socket, const QMPeerUser &peer);
// Whether the system said whose `caller` is: only then can it be an owner's.
bool QMCallerUserKnown(const QString &caller);
// Whether `caller` is a program of the server's own local user (told apart by its address).
bool QMCallerOfOwnUser(const QString &caller);
// The caller of a connection the guard took (see QMCallerOf), told once when it came.
QString QMGuardedCaller(const QTcpSocket *socket);

// An avatar of 1 MB is about 1.4 MB as Base64, a little more once form-encoded.
inline constexpr qint64 kQMMaxBodyBytes = 2 * 1024 * 1024;
inline constexpr qsizetype kQMMaxHeaderLine = 8 * 1024;
inline constexpr qsizetype kQMMaxHead = 64 * 1024;
inline constexpr int kQMMaxHeaderFields = 100;
// Every form the client sends but an avatar is far smaller.
inline constexpr qint64 kQMKeptBodyBytes = 16 * 1024;
inline constexpr qint64 kQMMaxBodiesInFlight = 8 * 1024 * 1024;
inline constexpr qint64 kQMMaxBodiesPerCaller = kQMMaxBodyBytes;
inline constexpr qint64 kQMMaxUnsent = 64 * 1024;
inline constexpr qint64 kQMMaxUnsentInAll = 16 * 1024 * 1024;
// The send buffer asked of the system for each connection (Linux keeps twice as much).
inline constexpr int kQMSystemSendBuffer = 256 * 1024;
