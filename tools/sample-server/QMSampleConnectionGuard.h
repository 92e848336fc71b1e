#pragma once

#include <QHostAddress>
#include <memory>

class QAbstractHttpServer;
class QTcpServer;

// How long a connection may take: to send a request whole (its head and body, from the first
// byte), and idle between requests (since the last byte either way). Read at each use, so a
// change holds for the connections already open.
struct QMConnectionLimits
{
    int requestMs = 10000;
    int idleMs = 10000;
};

// Listens for `http` on `address`:`port` behind a guard that reads each request's head before the
// HTTP server buffers anything of it, so that both read a request one way: a body declared over
// kQMMaxBodyBytes is answered 413, a head line over kQMMaxHeaderLine (or a head over kQMMaxHead)
// 431, any Transfer-Encoding 411, two differing Content-Lengths or a folded header line 400, a
// request not whole within the limit 408, and the connection is closed. An idle connection is
// closed, and so is one whose request said `Connection: close`, once its answer is out. The
// listener belongs to `http`; null when it cannot listen.
QTcpServer *QMListenGuarded(QAbstractHttpServer &http, const QHostAddress &address, quint16 port,
                            std::shared_ptr<const QMConnectionLimits> limits);

// An avatar of 1 MB is about 1.4 MB as Base64, a little more once form-encoded.
inline constexpr qint64 kQMMaxBodyBytes = 2 * 1024 * 1024;
inline constexpr qsizetype kQMMaxHeaderLine = 8 * 1024;
inline constexpr qsizetype kQMMaxHead = 64 * 1024;
