#pragma once

#include <QHostAddress>

class QAbstractHttpServer;
class QTcpServer;

// Listens for `http` on `address`:`port` behind a guard that reads each request's head before the
// HTTP server buffers anything of it: a body declared over kQMMaxBodyBytes is answered 413, a
// head line over kQMMaxHeaderLine (or a head over kQMMaxHead) 431, a chunked body 411, and the
// connection is closed. The listener belongs to `http`; null when it cannot listen.
QTcpServer *QMListenGuarded(QAbstractHttpServer &http, const QHostAddress &address, quint16 port);

// An avatar of 1 MB is about 1.4 MB as Base64, a little more once form-encoded.
inline constexpr qint64 kQMMaxBodyBytes = 2 * 1024 * 1024;
inline constexpr qsizetype kQMMaxHeaderLine = 8 * 1024;
inline constexpr qsizetype kQMMaxHead = 64 * 1024;
