#include "QMSamplePeerUser.h"

#include <QFile>
#include <QHostAddress>
#include <QTcpSocket>
#include <QtEndian>

#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Asks the kernel for the one socket whose own end is `from` and whose other end is `to`: a lookup
// by the exact address pair, not a walk through every socket.
std::optional<uint> askDiagnostics(quint32 fromIp, quint16 fromPort, quint32 toIp, quint16 toPort)
{
    const int fd = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (fd < 0)
        return std::nullopt;
    struct
    {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } ask{};
    ask.header.nlmsg_len = sizeof ask;
    ask.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    ask.header.nlmsg_flags = NLM_F_REQUEST;
    ask.request.sdiag_family = AF_INET;
    ask.request.sdiag_protocol = IPPROTO_TCP;
    ask.request.idiag_states = ~0u;
    ask.request.id.idiag_sport = qToBigEndian(fromPort);
    ask.request.id.idiag_dport = qToBigEndian(toPort);
    ask.request.id.idiag_src[0] = qToBigEndian(fromIp);
    ask.request.id.idiag_dst[0] = qToBigEndian(toIp);
    ask.request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    ask.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    std::optional<uint> user;
    if (::sendto(fd, &ask, sizeof ask, 0, reinterpret_cast<const sockaddr *>(&kernel), sizeof kernel) == ssize_t(sizeof ask)) {
        // The kernel answers while it takes the question: the answer is there at once.
        alignas(nlmsghdr) char reply[1024];
        const ssize_t n = ::recv(fd, reply, sizeof reply, MSG_DONTWAIT);
        const auto *header = reinterpret_cast<const nlmsghdr *>(reply);
        if (n >= ssize_t(NLMSG_LENGTH(sizeof(inet_diag_msg))) && header->nlmsg_type == SOCK_DIAG_BY_FAMILY &&
            header->nlmsg_len >= NLMSG_LENGTH(sizeof(inet_diag_msg)) && ssize_t(header->nlmsg_len) <= n)
            user = static_cast<const inet_diag_msg *>(NLMSG_DATA(header))->idiag_uid;
    }
    ::close(fd);
    return user;
}

// The same from the kernel's text table, where its diagnostics socket is not to be had.
std::optional<uint> readTable(quint32 fromIp, quint16 fromPort, quint32 toIp, quint16 toPort)
{
    QFile table(QStringLiteral("/proc/net/tcp"));
    if (!table.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Addresses as the table writes them: the bytes of the address in the order they travel,
    // read as a number of this machine; ports as numbers.
    const auto end = [](quint32 ip, quint16 port) {
        return QByteArray::number(qToBigEndian(ip), 16).rightJustified(8, '0').toUpper() + ':' +
               QByteArray::number(port, 16).rightJustified(4, '0').toUpper();
    };
    const QByteArray from = end(fromIp, fromPort);
    const QByteArray to = end(toIp, toPort);
    table.readLine(); // the column names
    while (!table.atEnd()) {
        const QList<QByteArray> fields = table.readLine().simplified().split(' ');
        // sl local remote st queues timer retransmits uid ...
        if (fields.size() > 7 && fields.at(1) == from && fields.at(2) == to) {
            bool ok = false;
            const uint user = fields.at(7).toUInt(&ok);
            return ok ? std::optional<uint>(user) : std::nullopt;
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<uint> QMLocalPeerUser(const QTcpSocket &socket)
{
    bool peerV4 = false;
    bool localV4 = false;
    const quint32 peer = socket.peerAddress().toIPv4Address(&peerV4);
    const quint32 local = socket.localAddress().toIPv4Address(&localV4);
    if (!peerV4 || !localV4)
        return std::nullopt;
    // The other end's socket: its own end is this connection's peer.
    if (const auto user = askDiagnostics(peer, socket.peerPort(), local, socket.localPort()))
        return user;
    return readTable(peer, socket.peerPort(), local, socket.localPort());
}
