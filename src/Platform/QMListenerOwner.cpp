#include "Platform/QMListenerOwner.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>

#include <cstring>

#include <unistd.h>

namespace {
QMListenerOwner::Lookup &lookupOverride()
{
    static QMListenerOwner::Lookup lookup;
    return lookup;
}

// The table prints each 32-bit word of an address as the number its bytes make in this
// machine's order; the bytes themselves are in network order.
std::optional<QHostAddress> tableAddress(const QByteArray &hex, bool ipv6)
{
    const int words = ipv6 ? 4 : 1;
    if (hex.size() != words * 8)
        return std::nullopt;
    quint8 bytes[16] = {};
    for (int w = 0; w < words; ++w) {
        bool ok = false;
        const quint32 word = hex.mid(w * 8, 8).toUInt(&ok, 16);
        if (!ok)
            return std::nullopt;
        std::memcpy(bytes + 4 * w, &word, 4);
    }
    if (!ipv6)
        return QHostAddress(qFromBigEndian<quint32>(bytes));
    return QHostAddress(bytes);
}

// Whether a socket listening on `listener` takes a connection made to `target` (on the same
// port). An IPv6 socket on "::" takes IPv4 connections too unless it was made IPv6 only, which
// the table does not say: it counts.
bool takes(const QHostAddress &listener, const QHostAddress &target)
{
    if (listener == target)
        return true;
    if (listener == QHostAddress(QHostAddress::AnyIPv6))
        return true;
    if (target.protocol() != QAbstractSocket::IPv4Protocol)
        return false;
    if (listener == QHostAddress(QHostAddress::AnyIPv4))
        return true;
    bool mapped = false;
    const quint32 v4 = listener.toIPv4Address(&mapped);
    return mapped && listener.protocol() == QAbstractSocket::IPv6Protocol && v4 == target.toIPv4Address();
}

// The kernel lists the listening sockets first (with, on older kernels, the connections each one
// is accepting): the table is read only that far, since the whole of a busy machine's table takes
// milliseconds to make.
QByteArray listeningPart(QFile &table)
{
    QByteArray part = table.readLine(); // the column names
    for (;;) {
        const QByteArray line = table.readLine();
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (line.isEmpty() || fields.size() < 4 || (fields.at(3) != "0A" && fields.at(3) != "03"))
            return part;
        part += line;
    }
}

std::optional<QList<uint>> kernelListeners(const QHostAddress &address, quint16 port)
{
    bool read = false;
    QList<uint> owners;
    for (const bool ipv6 : {false, true}) {
        QFile table(ipv6 ? QStringLiteral("/proc/net/tcp6") : QStringLiteral("/proc/net/tcp"));
        if (!table.open(QIODevice::ReadOnly))
            continue; // no IPv6 here, say
        read = true;
        owners += QMListenerOwner::listenersIn(listeningPart(table), ipv6, address, port);
    }
    if (!read)
        return std::nullopt;
    return owners;
}
} // namespace

QList<uint> QMListenerOwner::listenersIn(const QByteArray &table, bool ipv6, const QHostAddress &address,
                                         quint16 port)
{
    constexpr int kLocal = 1;
    constexpr int kState = 3;
    constexpr int kUid = 7;
    const QByteArray listening("0A");
    QList<uint> owners;
    const QList<QByteArray> lines = table.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) { // the first line names the columns
        const QList<QByteArray> fields = lines.at(i).simplified().split(' ');
        if (fields.size() <= kUid || fields.at(kState) != listening)
            continue;
        const QList<QByteArray> local = fields.at(kLocal).split(':');
        bool portOk = false;
        if (local.size() != 2 || local.at(1).toUInt(&portOk, 16) != port || !portOk)
            continue;
        const std::optional<QHostAddress> on = tableAddress(local.at(0), ipv6);
        bool uidOk = false;
        const uint uid = fields.at(kUid).toUInt(&uidOk);
        if (on && uidOk && takes(*on, address))
            owners.append(uid);
    }
    return owners;
}

void QMListenerOwner::setLookupForTesting(Lookup lookup)
{
    lookupOverride() = std::move(lookup);
}

QMListenerOwner::Verdict QMListenerOwner::judge(const QUrl &url)
{
    const QString host = url.host().toLower();
    QList<QHostAddress> targets;
    if (host == QLatin1String("localhost") || host == QLatin1String("localhost."))
        targets = {QHostAddress(QHostAddress::LocalHost), QHostAddress(QHostAddress::LocalHostIPv6)};
    else if (const QHostAddress literal(host); !literal.isNull() && literal.isLoopback())
        targets = {literal};
    if (targets.isEmpty())
        return Verdict::NotLoopback;
    const bool https = url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    const auto port = quint16(url.port(https ? 443 : 80));
    const Lookup &lookup = lookupOverride();
    QList<uint> owners;
    for (const QHostAddress &target : targets) {
        const std::optional<QList<uint>> found = lookup ? lookup(target, port) : kernelListeners(target, port);
        if (!found)
            return Verdict::Foreign; // cannot tell: as good as another user's
        owners += *found;
    }
    if (owners.isEmpty())
        return Verdict::NoListener;
    const uint me = uint(::geteuid());
    return std::all_of(owners.begin(), owners.end(), [me](uint uid) { return uid == me; }) ? Verdict::Own
                                                                                          : Verdict::Foreign;
}
