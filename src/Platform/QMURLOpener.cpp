#include "Platform/QMURLOpener.h"

#include "Platform/QMLog.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

namespace {
const QString kNoLinkMessage = QStringLiteral("没有可打开的链接");
const QString kRefusedLinkMessage = QStringLiteral("无法打开此类链接");
const QString kNoApplicationMessage = QStringLiteral("没有可以打开此链接的应用");

QMURLOpener::Handler &handler()
{
    static QMURLOpener::Handler h;
    return h;
}
QMURLOpener::CanOpen &canOpenHandler()
{
    static QMURLOpener::CanOpen c;
    return c;
}
QStringList &listDirectories()
{
    static QStringList dirs;
    return dirs;
}

// The folders whose mimeapps.list and mimeinfo.cache name the handlers, as the desktop reads them.
QStringList handlerListDirectories()
{
    if (!listDirectories().isEmpty())
        return listDirectories();
    QStringList dirs = QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
    for (const QString &data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        dirs << QDir(data).filePath(QStringLiteral("applications"));
    return dirs;
}

// Whether a handler list names a program for `mimeType` (a "Default Applications", "Added
// Associations" or "MIME Cache" line with at least one entry).
bool listNamesHandler(const QString &path, const QString &mimeType)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    bool inRemoved = false;
    const QByteArray key = mimeType.toUtf8() + '=';
    while (!f.atEnd()) {
        const QByteArray line = f.readLine().trimmed();
        if (line.startsWith('[')) {
            inRemoved = line == "[Removed Associations]";
            continue;
        }
        if (!inRemoved && line.startsWith(key)) {
            const QByteArray handlers = line.mid(key.size()).trimmed();
            if (!handlers.isEmpty() && handlers != ";")
                return true;
        }
    }
    return false;
}

QMURLOpener::Toast &toast()
{
    static QMURLOpener::Toast t;
    return t;
}

void tell(const QString &message)
{
    if (toast())
        toast()(message);
}

// The desktop's opener where it is a program whose exit status says whether the link opened
// (xdg-open, as Qt itself runs it, but without waiting on its answer); none in a sandbox, whose
// portal Qt talks to instead, nor where there is no such program.
QString openerProgram()
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS) && !defined(Q_OS_ANDROID)
    if (QFile::exists(QStringLiteral("/.flatpak-info")) || qEnvironmentVariableIsSet("SNAP"))
        return QString();
    return QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
#else
    return QString();
#endif
}

int g_verdictMs = 3000;
int g_endMs = 30000;
// How long an opener asked to end has before it is killed.
constexpr int kEndGraceMs = 2000;

// Runs the opener on `url`; a start that fails, or an exit that fails within the verdict time,
// is told (as `failure` says) and runs `notOpened`; an exit that succeeds within it runs `opened`.
// False when it could not even start. The opener
// may run as long as the browser it started (a browser not yet running): by the time a browser
// could have shown, its exit says nothing more (a browser closed, or one that failed after showing
// the page), and once it has run for the end time it is ended, so that none is left behind per
// link (the browser it started, a process of its own, goes on). One still running at exit is
// stopped too.
bool runOpener(const QString &program, const QUrl &url, QMURLOpener::Failure failure,
               const std::function<void()> &notOpened, const std::function<void()> &opened)
{
    auto *opener = new QProcess(QCoreApplication::instance());
    opener->setProgram(program);
    opener->setArguments({url.toString(QUrl::FullyEncoded)});
    opener->setStandardOutputFile(QProcess::nullDevice());
    opener->setStandardErrorFile(QProcess::nullDevice());
    // Until the verdict time has passed, the opener's end tells whether the link opened.
    auto judging = std::make_shared<bool>(true);
    auto failed = std::make_shared<bool>(false);
    const auto fail = [failure, notOpened, failed](const QString &why) {
        if (*failed)
            return;
        *failed = true;
        QMLog(QStringLiteral("the link did not open: %1").arg(why));
        if (failure == QMURLOpener::Failure::Tell)
            tell(kNoApplicationMessage);
        if (notOpened)
            notOpened();
    };
    QObject::connect(opener, &QProcess::errorOccurred, opener, [opener, fail](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            opener->deleteLater();
            fail(opener->errorString());
        }
    });
    QObject::connect(opener, &QProcess::finished, opener,
                     [opener, fail, judging, opened](int code, QProcess::ExitStatus status) {
                         opener->deleteLater();
                         if (!*judging)
                             return;
                         if (status != QProcess::NormalExit || code != 0)
                             fail(QStringLiteral("the opener ended with %1").arg(code));
                         else if (opened)
                             opened();
                     });
    QTimer::singleShot(g_verdictMs, opener, [judging] { *judging = false; });
    QTimer::singleShot(g_endMs, opener, [opener, judging] {
        *judging = false;
        QMLog(QStringLiteral("the link's opener still ran: ended"));
        opener->terminate();
        QTimer::singleShot(kEndGraceMs, opener, [opener] { opener->kill(); });
    });
    // Stopped quietly at exit rather than by the application's destructor.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, opener, [opener] {
        opener->disconnect();
        opener->kill();
        opener->waitForFinished(1000);
    });
    opener->start();
    return !*failed;
}
} // namespace

void QMURLOpener::setToast(Toast toast)
{
    ::toast() = std::move(toast);
}

bool QMURLOpener::isWebURL(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

bool QMURLOpener::openURL(const QUrl &url, const QStringList &extraSchemes, Failure failure,
                          std::function<void()> notOpened, std::function<void()> opened)
{
    const bool allowed = isWebURL(url) || (url.isValid() && !url.scheme().isEmpty() && extraSchemes.contains(url.scheme(), Qt::CaseInsensitive));
    if (!allowed) {
        if (failure == Failure::Tell)
            tell(url.isEmpty() ? kNoLinkMessage : kRefusedLinkMessage);
        if (notOpened)
            notOpened();
        return false;
    }
    if (!handler() && QCoreApplication::instance()) {
        // QDesktopServices reports success as soon as the opener has started, even when it then
        // finds nothing to open the link with.
        const QString opener = openerProgram();
        if (!opener.isEmpty())
            return runOpener(opener, url, failure, notOpened, opened);
    }
    const bool done = handler() ? handler()(url) : QDesktopServices::openUrl(url);
    if (!done) {
        if (failure == Failure::Tell)
            tell(kNoApplicationMessage);
        if (notOpened)
            notOpened();
    } else if (opened) {
        opened();
    }
    return done;
}

bool QMURLOpener::canOpenURL(const QUrl &url)
{
    if (canOpenHandler())
        return canOpenHandler()(url);
    if (isWebURL(url))
        return true;
    if (url.scheme().isEmpty())
        return false;
    // A scheme is taken when a handler list names a program for it.
    const QString mimeType = QStringLiteral("x-scheme-handler/") + url.scheme().toLower();
    for (const QString &dir : handlerListDirectories()) {
        const QDir d(dir);
        for (const QString &name : {QStringLiteral("mimeapps.list"), QStringLiteral("mimeinfo.cache")}) {
            if (listNamesHandler(d.filePath(name), mimeType))
                return true;
        }
    }
    return false;
}

void QMURLOpener::setHandler(Handler h, CanOpen canOpen)
{
    handler() = std::move(h);
    canOpenHandler() = std::move(canOpen);
}

const QString &QMURLOpener::noLinkMessage()
{
    return kNoLinkMessage;
}

const QString &QMURLOpener::refusedLinkMessage()
{
    return kRefusedLinkMessage;
}

const QString &QMURLOpener::noApplicationMessage()
{
    return kNoApplicationMessage;
}

int QMURLOpener::openerVerdictMs()
{
    return g_verdictMs;
}

int QMURLOpener::openerEndMs()
{
    return g_endMs;
}

void QMURLOpener::setOpenerTimes(int verdictMs, int endMs)
{
    g_verdictMs = verdictMs;
    g_endMs = endMs;
}

void QMURLOpener::setHandlerListDirectories(const QStringList &directories)
{
    listDirectories() = directories;
}
