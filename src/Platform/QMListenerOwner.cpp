#include "Platform/QMListenerOwner.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QHostInfo>
#include <QMutex>
#include <QNetworkInterface>
#include <QSet>
#include <QThread>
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

bool ofThisMachine(const QHostAddress &target)
{
    return target.isLoopback() || isInterfaceAddress(target);
}

// The device a connection from this machine to its own `address` arrives on, as the kernel's
// lookup of the socket it reaches sees it: the interface that holds the address (the loopback for
// 127.0.0.0/8 and ::1), though the packets pass the loopback. A listener bound to that device
// takes the connection; one bound to another does not.
int deviceOf(const QHostAddress &address)
{
    if (!address.isLoopback()) {
        for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces()) {
            for (const QNetworkAddressEntry &entry : interface.addressEntries()) {
                if (connectedTo(entry.ip()) == address)
                    return interface.index();
            }
        }
    }
    return int(if_nametoindex("lo"));
}

// What was learnt of a name lately: whether it yields an address of this machine, and whether it
// yields only other machines' addresses. Qt keeps its own resolutions a minute; so do these.
constexpr qint64 kNameKeptMs = 60000;
struct NameFound
{
    bool thisMachine = false;
    bool elsewhereOnly = false;
    QElapsedTimer since;
};
QMutex g_namesMutex;
QHash<QString, NameFound> &namesFound()
{
    static QHash<QString, NameFound> names;
    return names;
}

void rememberName(const QString &name, const QList<QHostAddress> &addresses)
{
    NameFound found;
    for (const QHostAddress &address : addresses)
        (ofThisMachine(connectedTo(address)) ? found.thisMachine : found.elsewhereOnly) = true;
    found.elsewhereOnly = found.elsewhereOnly && !found.thisMachine;
    found.since.start();
    QMutexLocker locked(&g_namesMutex);
    namesFound().insert(name, found);
}

std::optional<NameFound> nameFound(const QString &name)
{
    QMutexLocker locked(&g_namesMutex);
    const auto it = namesFound().constFind(name);
    if (it == namesFound().constEnd() || it->since.elapsed() > kNameKeptMs)
        return std::nullopt;
    return *it;
}

// What the kernel said of one address and port.
struct KernelAnswer
{
    enum { Found, Nothing, Failed } kind = Failed;
    uint uid = 0;
    quint64 inode = 0; // 0: no program has taken the socket yet (a connection still queued)
};

void setAddress(__be32 *into, const QHostAddress &address)
{
    if (address.protocol() == QAbstractSocket::IPv6Protocol) {
        const Q_IPV6ADDR bytes = address.toIPv6Address();
        std::memcpy(into, bytes.c, 16);
    } else {
        into[0] = htonl(address.toIPv4Address());
    }
}

QHostAddress addressOf(const __be32 *from, bool v6)
{
    if (v6)
        return QHostAddress(reinterpret_cast<const quint8 *>(from));
    return QHostAddress(ntohl(from[0]));
}

// A socket of the kernel's netlink diagnostics, with a short wait: the kernel answers at once, and
// a call is never hung on it.
int diagSocket()
{
    const int fd = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (fd >= 0) {
        const timeval wait{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    }
    return fd;
}

bool sendToKernel(int fd, const void *message, size_t length)
{
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    return ::sendto(fd, message, length, 0, reinterpret_cast<const sockaddr *>(&kernel), sizeof kernel) >= 0;
}

ssize_t receive(int fd, char *buffer, size_t length)
{
    ssize_t got = -1;
    do {
        got = ::recv(fd, buffer, length, 0);
    } while (got < 0 && errno == EINTR);
    return got;
}

// One exact lookup (no dump): the kernel finds the socket that takes what a connection made to
// `address`:`port` from `from`:`fromPort` sends (the connection's own socket at that end; without
// one, or with no `from`, the listener a new connection reaches), arriving through `device`, as it
// does for the packets themselves, and answers with that one socket.
KernelAnswer askKernel(const QHostAddress &address, quint16 port, int device, const QHostAddress &from = {},
                       quint16 fromPort = 0)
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
    message.request.id.idiag_if = __u32(device);
    message.request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    message.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    setAddress(message.request.id.idiag_src, address);
    if (!from.isNull() && from.protocol() == address.protocol()) {
        setAddress(message.request.id.idiag_dst, from);
        message.request.id.idiag_dport = htons(fromPort);
    }

    KernelAnswer answer;
    const int fd = diagSocket();
    if (fd < 0)
        return answer;
    alignas(nlmsghdr) char buffer[8192];
    const ssize_t got = sendToKernel(fd, &message, sizeof message) ? receive(fd, buffer, sizeof buffer) : -1;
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
        const auto *found = static_cast<const inet_diag_msg *>(NLMSG_DATA(reply));
        answer.kind = KernelAnswer::Found;
        answer.uid = found->idiag_uid;
        answer.inode = found->idiag_inode;
    }
    return answer;
}

// The sockets this process holds, by inode.
QSet<quint64> socketsOfThisProcess()
{
    QSet<quint64> inodes;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString &fd : fds.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        const QString target = QFile::symLinkTarget(fds.filePath(fd));
        static const QString prefix = QStringLiteral("socket:[");
        const qsizetype at = target.indexOf(prefix);
        if (at >= 0)
            inodes.insert(target.mid(at + prefix.size()).chopped(1).toULongLong());
    }
    return inodes;
}

// The local ends of this process's connections to `address`:`port` (a dump the kernel filters by
// that address and port); nothing when the kernel cannot say.
std::optional<QList<std::pair<QHostAddress, quint16>>> connectionsTo(const QHostAddress &address, quint16 port)
{
    const bool v6 = address.protocol() == QAbstractSocket::IPv6Protocol;
    const int addressBytes = v6 ? 16 : 4;
    // One condition: the far end is address:port; met, the socket is reported, else not.
    const int codeBytes = int(sizeof(inet_diag_bc_op) + sizeof(inet_diag_hostcond)) + addressBytes;
    struct
    {
        nlmsghdr header;
        inet_diag_req_v2 request;
        nlattr attribute;
        alignas(4) unsigned char code[sizeof(inet_diag_bc_op) + sizeof(inet_diag_hostcond) + 16];
    } message;
    std::memset(&message, 0, sizeof message);
    auto *op = reinterpret_cast<inet_diag_bc_op *>(message.code);
    op->code = INET_DIAG_BC_D_COND;
    op->yes = __u8(codeBytes);
    op->no = __u16(codeBytes + 4);
    auto *condition = reinterpret_cast<inet_diag_hostcond *>(message.code + sizeof(inet_diag_bc_op));
    condition->family = v6 ? AF_INET6 : AF_INET;
    condition->prefix_len = __u8(addressBytes * 8);
    condition->port = port;
    setAddress(condition->addr, address);
    message.attribute.nla_type = INET_DIAG_REQ_BYTECODE;
    message.attribute.nla_len = __u16(NLA_HDRLEN + codeBytes);
    message.header.nlmsg_len = __u32(NLMSG_LENGTH(sizeof(inet_diag_req_v2)) + NLA_HDRLEN + codeBytes);
    message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    message.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    message.header.nlmsg_seq = 2;
    message.request.sdiag_family = v6 ? AF_INET6 : AF_INET;
    message.request.sdiag_protocol = IPPROTO_TCP;
    message.request.idiag_states = (1U << 1) | (1U << 8); // established, closed by the other end

    const int fd = diagSocket();
    if (fd < 0)
        return std::nullopt;
    const QSet<quint64> mine = socketsOfThisProcess();
    const uint me = uint(::geteuid());
    QList<std::pair<QHostAddress, quint16>> found;
    bool done = false;
    bool failed = !sendToKernel(fd, &message, message.header.nlmsg_len);
    alignas(nlmsghdr) char buffer[16384];
    while (!failed && !done) {
        const ssize_t got = receive(fd, buffer, sizeof buffer);
        if (got <= 0) {
            failed = true;
            break;
        }
        size_t left = size_t(got);
        for (auto *reply = reinterpret_cast<const nlmsghdr *>(buffer); NLMSG_OK(reply, left); reply = NLMSG_NEXT(reply, left)) {
            if (reply->nlmsg_type == NLMSG_DONE) {
                done = true;
                break;
            }
            if (reply->nlmsg_type == NLMSG_ERROR || reply->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg))) {
                failed = true;
                break;
            }
            const auto *socket = static_cast<const inet_diag_msg *>(NLMSG_DATA(reply));
            if (socket->idiag_uid == me && mine.contains(socket->idiag_inode))
                found.append({addressOf(socket->id.idiag_src, v6), ntohs(socket->id.idiag_sport)});
        }
    }
    ::close(fd);
    if (failed)
        return std::nullopt;
    return found;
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
        const KernelAnswer answer = askKernel(QHostAddress(v6 ? QHostAddress::LocalHostIPv6 : QHostAddress::LocalHost), port,
                                              int(if_nametoindex("lo")));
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
        m_resolvers.setMaxThreadCount(2);
    }
    ~QMCheckThread() override
    {
        m_pool.waitForDone();
        m_resolvers.waitForDone();
    }
    QThreadPool &pool() { return m_pool; }
    // Resolutions for the proxy choice: a slow resolver holds up no check.
    QThreadPool &resolvers() { return m_resolvers; }

    static QMCheckThread *instance()
    {
        static QPointer<QMCheckThread> thread;
        if (!thread)
            thread = new QMCheckThread(QCoreApplication::instance());
        return thread;
    }

private:
    QThreadPool m_pool;
    QThreadPool m_resolvers;
};

QMListenerOwner::Lookup currentLookup()
{
    QMutexLocker locked(&g_lookupMutex);
    return lookupOverride();
}

uint me()
{
    return uint(::geteuid());
}

// The users of the socket a connection from `from` to `address`:`port` has reached (a listener's,
// while no program has taken the connection yet); an empty list when it reaches nothing.
std::optional<QList<uint>> connectionOwners(const QHostAddress &address, quint16 port, int device,
                                            const QHostAddress &from, quint16 fromPort)
{
    const KernelAnswer answer = askKernel(address, port, device, from, fromPort);
    if (answer.kind == KernelAnswer::Found && answer.inode != 0)
        return QList<uint>{answer.uid};
    if (answer.kind == KernelAnswer::Failed)
        return std::nullopt;
    // Queued in a listener (no program's socket yet), or gone: whose listener holds it now.
    return QMListenerOwner::kernelLookup(address, port);
}

QMListenerOwner::Verdict verdictOf(bool own, bool foreign, bool unchecked)
{
    using Verdict = QMListenerOwner::Verdict;
    if (foreign)
        return Verdict::Foreign;
    if (unchecked)
        return Verdict::Unchecked;
    return own ? Verdict::Own : Verdict::NoListener;
}

bool isHttps(const QUrl &url)
{
    return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

} // namespace

bool QMListenerOwner::mayBeThisMachine(const QUrl &url)
{
    const QString host = url.host().toLower();
    if (isLocalhostName(host) || !QHostAddress(host).isNull())
        return !targetsOnThisMachine(url).isEmpty();
    const std::optional<NameFound> found = nameFound(host);
    return !found || !found->elsewhereOnly;
}

bool QMListenerOwner::isThisMachine(const QUrl &url)
{
    const QString host = url.host().toLower();
    if (host.isEmpty())
        return false;
    if (isLocalhostName(host) || !QHostAddress(host).isNull())
        return !targetsOnThisMachine(url).isEmpty();
    if (const std::optional<NameFound> found = nameFound(host))
        return found->thisMachine;
    QCoreApplication *application = QCoreApplication::instance();
    if (!application || QThread::currentThread() != application->thread()) {
        rememberName(host, QHostInfo::fromName(host).addresses());
        return nameFound(host)->thisMachine;
    }
    // The window's thread never waits for a resolver.
    QHostInfo::lookupHost(host, application, [host](const QHostInfo &info) { rememberName(host, info.addresses()); });
    return false;
}

bool QMListenerOwner::awaitsResolution(const QUrl &url)
{
    const QString host = url.host().toLower();
    return !host.isEmpty() && !isLocalhostName(host) && QHostAddress(host).isNull() && !nameFound(host);
}

void QMListenerOwner::resolve(const QUrl &url, std::function<void()> done)
{
    QMCheckThread *thread = QMCheckThread::instance();
    thread->resolvers().start([thread, host = url.host().toLower(), done = std::move(done)]() mutable {
        rememberName(host, QHostInfo::fromName(host).addresses());
        QMetaObject::invokeMethod(thread, std::move(done), Qt::QueuedConnection);
    });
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
    if (ofThisMachine(target))
        return {target};
    return {};
}

std::optional<QList<uint>> QMListenerOwner::kernelLookup(const QHostAddress &address, quint16 port)
{
    const KernelAnswer answer = askKernel(address, port, deviceOf(address));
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

void QMListenerOwner::forgetNamesForTesting()
{
    QMutexLocker locked(&g_namesMutex);
    namesFound().clear();
}

QMListenerOwner::Judgement QMListenerOwner::judgeNow(const QUrl &url)
{
    const QString host = url.host().toLower();
    QList<QHostAddress> targets = targetsOnThisMachine(url);
    if (targets.isEmpty()) {
        if (isLocalhostName(host) || !QHostAddress(host).isNull())
            return {Verdict::NotThisMachine, {}};
        // A name: every address the resolver gives, as Qt would connect to one of them.
        const QList<QHostAddress> addresses = QHostInfo::fromName(host).addresses();
        rememberName(host, addresses);
        if (addresses.isEmpty())
            return {Verdict::NotFound, {}};
        bool elsewhere = false;
        for (const QHostAddress &address : addresses) {
            const QHostAddress target = connectedTo(address);
            if (!ofThisMachine(target))
                elsewhere = true;
            else if (!targets.contains(target))
                targets.append(target);
        }
        if (targets.isEmpty())
            return {Verdict::NotThisMachine, {}};
        if (elsewhere)
            return {Verdict::Unchecked, {}};
    }
    const auto port = quint16(url.port(isHttps(url) ? 443 : 80));
    const Lookup lookup = currentLookup();
    bool own = false;
    bool foreign = false;
    bool unchecked = false;
    QHostAddress allowed;
    // A connection by name may go to any of them: each counts.
    for (const QHostAddress &target : std::as_const(targets)) {
        const std::optional<QList<uint>> owners = lookup ? lookup(target, port) : kernelLookup(target, port);
        if (!owners) {
            unchecked = true;
            continue;
        }
        for (const uint uid : *owners) {
            (uid == me() ? own : foreign) = true;
            if (uid == me() && allowed.isNull())
                allowed = target;
        }
    }
    return {verdictOf(own, foreign, unchecked), allowed};
}

QMListenerOwner::Verdict QMListenerOwner::judgeConnectionsNow(const QHostAddress &address, quint16 port)
{
    bool own = false;
    bool foreign = false;
    bool unchecked = false;
    const auto count = [&](const std::optional<QList<uint>> &owners) {
        if (!owners)
            unchecked = true;
        else
            for (const uint uid : *owners)
                (uid == me() ? own : foreign) = true;
    };
    if (const Lookup lookup = currentLookup()) {
        count(lookup(address, port));
        return verdictOf(own, foreign, unchecked);
    }
    const std::optional<QList<std::pair<QHostAddress, quint16>>> connections = connectionsTo(address, port);
    if (!connections)
        return Verdict::Unchecked;
    if (connections->isEmpty()) // none to be found (closed meanwhile): what a new one would reach
        count(kernelLookup(address, port));
    const int device = deviceOf(address);
    for (const auto &[from, fromPort] : *connections)
        count(connectionOwners(address, port, device, from, fromPort));
    return verdictOf(own, foreign, unchecked);
}

void QMListenerOwner::judge(const QUrl &url, std::function<void(Judgement)> done)
{
    QMCheckThread *thread = QMCheckThread::instance();
    thread->pool().start([thread, url, done = std::move(done)]() mutable {
        const Judgement judgement = judgeNow(url);
        QMetaObject::invokeMethod(
            thread, [done = std::move(done), judgement] { done(judgement); }, Qt::QueuedConnection);
    });
}

void QMListenerOwner::judgeConnections(const QHostAddress &address, quint16 port, std::function<void(Verdict)> done)
{
    QMCheckThread *thread = QMCheckThread::instance();
    // Ahead of the checks that wait: a connection is open and waits for it.
    thread->pool().start(
        [thread, address, port, done = std::move(done)]() mutable {
            const Verdict verdict = judgeConnectionsNow(address, port);
            QMetaObject::invokeMethod(
                thread, [done = std::move(done), verdict] { done(verdict); }, Qt::QueuedConnection);
        },
        1);
}
