#include "Platform/QMListenerOwner.h"

#include <QCoreApplication>
#include <QMutex>
#include <QNetworkInterface>
#include <QPointer>
#include <QThreadPool>
#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include <arpa/inet.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

QMutex g_lookupMutex;
QMListenerOwner::Lookup &lookupOverride()
{
    static QMListenerOwner::Lookup lookup;
    return lookup;
}

bool isLocalhostName(const QString &host)
{
    // "localhost" and the names under it are this machine by definition, whatever a resolver says.
    const QString name = host.endsWith(QLatin1Char('.')) ? host.chopped(1) : host;
    return name == QLatin1String("localhost") || name.endsWith(QLatin1String(".localhost"));
}

// The address a connection to `address` is made to: 0.0.0.0 and :: stand for the loopback of
// their family, and a v4-mapped address is its IPv4 one.
QHostAddress connectedTo(QHostAddress address)
{
    address.setScopeId(QString());
    if (address.protocol() == QAbstractSocket::IPv6Protocol) {
        // ::ffff:a.b.c.d (Qt would turn :: into 0.0.0.0 too, which is no connection's address).
        const Q_IPV6ADDR bytes = address.toIPv6Address();
        static const quint8 prefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
        if (std::memcmp(bytes.c, prefix, sizeof prefix) == 0)
            address = QHostAddress(qFromBigEndian<quint32>(bytes.c + 12));
    }
    if (address == QHostAddress(QHostAddress::AnyIPv4))
        return QHostAddress(QHostAddress::LocalHost);
    if (address == QHostAddress(QHostAddress::AnyIPv6))
        return QHostAddress(QHostAddress::LocalHostIPv6);
    return address;
}

bool isInterfaceAddress(const QHostAddress &address)
{
    const auto own = QNetworkInterface::allAddresses();
    return std::any_of(own.begin(), own.end(), [&](const QHostAddress &a) { return connectedTo(a) == address; });
}

// What the kernel said of one address and port.
struct KernelAnswer
{
    enum { Found, Nothing, Failed } kind = Failed;
    uint uid = 0;
};

// One exact lookup (no dump): the kernel finds the socket that would take a connection made to
// `address`:`port` through the loopback device (where a connection to an address of this machine
// arrives; a listener bound to that device counts, one bound to another does not), as it does for
// the connection itself, and answers with that one socket.
KernelAnswer askKernel(const QHostAddress &address, quint16 port)
{
    const bool v6 = address.protocol() == QAbstractSocket::IPv6Protocol;
    struct
    {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } message;
    std::memset(&message, 0, sizeof message);
    message.header.nlmsg_len = sizeof message;
    message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    message.header.nlmsg_flags = NLM_F_REQUEST;
    message.header.nlmsg_seq = 1;
    message.request.sdiag_family = v6 ? AF_INET6 : AF_INET;
    message.request.sdiag_protocol = IPPROTO_TCP;
    message.request.idiag_states = ~0U;
    message.request.id.idiag_sport = htons(port);
    message.request.id.idiag_if = if_nametoindex("lo");
    message.request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    message.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    if (v6) {
        const Q_IPV6ADDR bytes = address.toIPv6Address();
        std::memcpy(message.request.id.idiag_src, bytes.c, 16);
    } else {
        message.request.id.idiag_src[0] = htonl(address.toIPv4Address());
    }

    KernelAnswer answer;
    const int fd = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (fd < 0)
        return answer;
    const timeval wait{1, 0}; // the kernel answers at once; never hang a call on it
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    alignas(nlmsghdr) char buffer[8192];
    ssize_t got = -1;
    if (::sendto(fd, &message, sizeof message, 0, reinterpret_cast<sockaddr *>(&kernel), sizeof kernel) >= 0) {
        do {
            got = ::recv(fd, buffer, sizeof buffer, 0);
        } while (got < 0 && errno == EINTR);
    }
    ::close(fd);
    const auto *reply = reinterpret_cast<const nlmsghdr *>(buffer);
    if (got < ssize_t(sizeof(nlmsghdr)) || !NLMSG_OK(reply, size_t(got)))
        return answer;
    if (reply->nlmsg_type == NLMSG_ERROR && reply->nlmsg_len >= NLMSG_LENGTH(sizeof(nlmsgerr))) {
        const auto *error = static_cast<const nlmsgerr *>(NLMSG_DATA(reply));
        if (error->error == -ENOENT)
            answer.kind = KernelAnswer::Nothing;
        return answer;
    }
    if (reply->nlmsg_type == SOCK_DIAG_BY_FAMILY && reply->nlmsg_len >= NLMSG_LENGTH(sizeof(inet_diag_msg))) {
        answer.kind = KernelAnswer::Found;
        answer.uid = static_cast<const inet_diag_msg *>(NLMSG_DATA(reply))->idiag_uid;
    }
    return answer;
}

// Whether the kernel's "nothing there" can be believed for a family: it says the same when it has
// no lookup for that family at all. So it is asked once about a socket of this process's own.
enum class FamilyLookup { Unknown, Answers, NoFamily };

FamilyLookup tryFamily(bool v6)
{
    const int fd = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return errno == EAFNOSUPPORT ? FamilyLookup::NoFamily : FamilyLookup::Unknown;
    sockaddr_storage storage{};
    socklen_t length = 0;
    if (v6) {
        auto *a = reinterpret_cast<sockaddr_in6 *>(&storage);
        a->sin6_family = AF_INET6;
        a->sin6_addr = in6addr_loopback;
        length = sizeof *a;
    } else {
        auto *a = reinterpret_cast<sockaddr_in *>(&storage);
        a->sin_family = AF_INET;
        a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        length = sizeof *a;
    }
    FamilyLookup result = FamilyLookup::Unknown;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&storage), length) != 0) {
        // No loopback of that family: nothing can listen there either.
        if (errno == EADDRNOTAVAIL || errno == EAFNOSUPPORT)
            result = FamilyLookup::NoFamily;
    } else if (::listen(fd, 1) == 0 && ::getsockname(fd, reinterpret_cast<sockaddr *>(&storage), &length) == 0) {
        const quint16 port = ntohs(v6 ? reinterpret_cast<sockaddr_in6 *>(&storage)->sin6_port
                                      : reinterpret_cast<sockaddr_in *>(&storage)->sin_port);
        const KernelAnswer answer = askKernel(QHostAddress(v6 ? QHostAddress::LocalHostIPv6 : QHostAddress::LocalHost), port);
        if (answer.kind == KernelAnswer::Found && answer.uid == uint(::geteuid()))
            result = FamilyLookup::Answers;
    }
    ::close(fd);
    return result;
}

FamilyLookup familyLookup(bool v6)
{
    static std::atomic<FamilyLookup> known[2] = {FamilyLookup::Unknown, FamilyLookup::Unknown};
    FamilyLookup found = known[v6].load();
    if (found == FamilyLookup::Unknown) {
        found = tryFamily(v6);
        known[v6].store(found); // an unknown one is tried again next time
    }
    return found;
}

// The check's own thread, and the way its verdicts come back: the application's thread, through
// this object, which lets no check outlive it.
class QMCheckThread : public QObject
{
public:
    explicit QMCheckThread(QObject *parent) : QObject(parent)
    {
        setObjectName(QStringLiteral("QMListenerOwner"));
        m_pool.setMaxThreadCount(1);
    }
    ~QMCheckThread() override { m_pool.waitForDone(); }
    QThreadPool &pool() { return m_pool; }

    static QMCheckThread *instance()
    {
        static QPointer<QMCheckThread> thread;
        if (!thread)
            thread = new QMCheckThread(QCoreApplication::instance());
        return thread;
    }

private:
    QThreadPool m_pool;
};

} // namespace

bool QMListenerOwner::mayBeThisMachine(const QUrl &url)
{
    const QString host = url.host().toLower();
    return isLocalhostName(host) || !QHostAddress(host).isNull();
}

QList<QHostAddress> QMListenerOwner::targetsOnThisMachine(const QUrl &url)
{
    const QString host = url.host().toLower();
    if (isLocalhostName(host))
        return {QHostAddress(QHostAddress::LocalHost), QHostAddress(QHostAddress::LocalHostIPv6)};
    const QHostAddress literal(host);
    if (literal.isNull())
        return {};
    const QHostAddress target = connectedTo(literal);
    if (target.isLoopback() || isInterfaceAddress(target))
        return {target};
    return {};
}

std::optional<QList<uint>> QMListenerOwner::kernelLookup(const QHostAddress &address, quint16 port)
{
    const KernelAnswer answer = askKernel(address, port);
    if (answer.kind == KernelAnswer::Found)
        return QList<uint>{answer.uid};
    if (answer.kind == KernelAnswer::Nothing
        && familyLookup(address.protocol() == QAbstractSocket::IPv6Protocol) != FamilyLookup::Unknown)
        return QList<uint>{};
    return std::nullopt;
}

void QMListenerOwner::setLookupForTesting(Lookup lookup)
{
    QMutexLocker locked(&g_lookupMutex);
    lookupOverride() = std::move(lookup);
}

QMListenerOwner::Verdict QMListenerOwner::judgeNow(const QUrl &url)
{
    const QList<QHostAddress> targets = targetsOnThisMachine(url);
    if (targets.isEmpty())
        return Verdict::NotThisMachine;
    const bool https = url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    const auto port = quint16(url.port(https ? 443 : 80));
    Lookup lookup;
    {
        QMutexLocker locked(&g_lookupMutex);
        lookup = lookupOverride();
    }
    const uint me = uint(::geteuid());
    bool own = false;
    bool foreign = false;
    bool unchecked = false;
    // A connection by name may go to either loopback: each counts.
    for (const QHostAddress &target : targets) {
        const std::optional<QList<uint>> owners = lookup ? lookup(target, port) : kernelLookup(target, port);
        if (!owners) {
            unchecked = true;
            continue;
        }
        for (const uint uid : *owners)
            (uid == me ? own : foreign) = true;
    }
    if (foreign)
        return Verdict::Foreign;
    if (unchecked)
        return Verdict::Unchecked;
    return own ? Verdict::Own : Verdict::NoListener;
}

void QMListenerOwner::judge(const QUrl &url, std::function<void(Verdict)> done)
{
    QMCheckThread *thread = QMCheckThread::instance();
    thread->pool().start([thread, url, done = std::move(done)]() mutable {
        const Verdict verdict = judgeNow(url);
        QMetaObject::invokeMethod(
            thread, [done = std::move(done), verdict] { done(verdict); }, Qt::QueuedConnection);
    });
}
