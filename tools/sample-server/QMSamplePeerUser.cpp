#include "QMSamplePeerUser.h"

#include <QFile>
#include <QHostAddress>
#include <QTcpSocket>
#include <QtEndian>

#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A socket as the kernel lists it: its user, and its inode, which is 0 once no program holds it
// (closed, waiting out its last packets), when the user listed is 0 whoever made it.
struct Listed
{
    uint user = 0;
    quint64 inode = 0;
};

// Asks the kernel for the one socket whose own end is `from` and whose other end is `to`: a lookup
// by the exact address pair, not a walk through every socket.
std::optional<Listed> askDiagnostics(quint32 fromIp, quint16 fromPort, quint32 toIp, quint16 toPort)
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
    std::optional<Listed> found;
    if (::sendto(fd, &ask, sizeof ask, 0, reinterpret_cast<const sockaddr *>(&kernel), sizeof kernel) == ssize_t(sizeof ask)) {
        // The kernel answers while it takes the question: the answer is there at once.
        alignas(nlmsghdr) char reply[1024];
        const ssize_t n = ::recv(fd, reply, sizeof reply, MSG_DONTWAIT);
        const auto *header = reinterpret_cast<const nlmsghdr *>(reply);
        if (n >= ssize_t(NLMSG_LENGTH(sizeof(inet_diag_msg))) && header->nlmsg_type == SOCK_DIAG_BY_FAMILY &&
            header->nlmsg_len >= NLMSG_LENGTH(sizeof(inet_diag_msg)) && ssize_t(header->nlmsg_len) <= n) {
            const auto *message = static_cast<const inet_diag_msg *>(NLMSG_DATA(header));
            found = Listed{message->idiag_uid, message->idiag_inode};
        }
    }
    ::close(fd);
    return found;
}

// The same from the kernel's text table, where its diagnostics socket is not to be had.
std::optional<Listed> readTable(quint32 fromIp, quint16 fromPort, quint32 toIp, quint16 toPort)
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
        // sl local remote st queues timer retransmits uid timeout inode ...
        if (fields.size() > 9 && fields.at(1) == from && fields.at(2) == to) {
            bool userOk = false;
            bool inodeOk = false;
            const Listed listed{fields.at(7).toUInt(&userOk), fields.at(9).toULongLong(&inodeOk)};
            return userOk && inodeOk ? std::optional<Listed>(listed) : std::nullopt;
        }
    }
    return std::nullopt;
}

// Whether this end has seen the other end close or reset the connection.
bool closedByPeer(const QTcpSocket &socket)
{
    tcp_info info{};
    socklen_t size = sizeof info;
    if (::getsockopt(int(socket.socketDescriptor()), IPPROTO_TCP, TCP_INFO, &info, &size) != 0)
        return false;
    return info.tcpi_state != TCP_ESTABLISHED;
}

} // namespace

QMPeerUser QMLocalPeerUser(const QTcpSocket &socket)
{
    bool peerV4 = false;
    bool localV4 = false;
    const quint32 peer = socket.peerAddress().toIPv4Address(&peerV4);
    const quint32 local = socket.localAddress().toIPv4Address(&localV4);
    // A connection reset before it was taken has no other end the system names any more.
    if (socket.peerAddress().isNull())
        return {std::nullopt, closedByPeer(socket)};
    if (!peerV4 || !localV4)
        return {};
    // The other end's socket: its own end is this connection's peer.
    std::optional<Listed> listed = askDiagnostics(peer, socket.peerPort(), local, socket.localPort());
    if (!listed)
        listed = readTable(peer, socket.peerPort(), local, socket.localPort());
    if (listed && listed->inode != 0)
        return {listed->user};
    // Listed for no program, or not at all (reset, or gone since): the peer has closed, unless
    // the system cannot say and the connection still stands.
    return {std::nullopt, listed.has_value() || closedByPeer(socket)};
}
