/*
 * Shared helpers for the test executables. QMServerTest gives each class one sample server and
 * resets client state around each case through its hooks. The wait helpers spin an event loop or
 * poll until a condition holds, and the request helpers use them to turn callbacks into return
 * values. Recorders and fakes redirect toasts, URL opening and xdg-open into things a test can
 * read. Lower-level tools limit file size, capture stderr, measure thread CPU time and build large
 * PNG files without allocating the pixels.
 */
#include "QMTestSupport.h"

#include "Config/QMConst.h"
#include "Platform/QMCredentialStore.h"
#include "Config/FoundationClass/Network/QMHTTPSessionManager.h"
#include "Class/My/M/QMLoignModel.h"
#include "Class/My/Support/QMBehaviorFormSupport.h"
#include "Class/My/Support/QMStoredLogin.h"
#include "Config/FoundationClass/ProgressHUD/QMProgressHUD.h"
#include "Platform/QMReplyLimit.h"
#include "Platform/QMUserDefaults.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <ctime>

// Starts the sample server on any free port and hands its endpoint to QMSetDomainName; if the
// server cannot listen, the whole executable stops.
QMTestServer::QMTestServer() : m_server(std::make_unique<QMSampleServer>())
{
    if (!m_server->listen(0))
        qFatal("sample server did not start");
    QMSetDomainName(m_server->endpoint());
}

QMTestServer::~QMTestServer() = default;

void QMServerTest::initTestCase()
{
    // One server per test class, created before setUpClass so that setUpClass can already use it.
    server = std::make_unique<QMTestServer>();
    setUpClass();
}

// Canned answers are cleared before setUpCase so the ones it adds survive. Recorded requests are
// cleared after it, so a case sees only its own requests.
void QMServerTest::init()
{
    qmResetClientState();
    (*server)->clearCannedAnswers();
    setUpCase();
    (*server)->clearRequests();
}

void QMServerTest::cleanup()
{
    // An answer a failed case still held back.
    (*server)->releaseHeldAnswers();
    tearDownCase();
    (*server)->clearCannedAnswers();
}

void qmSettle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

namespace {
template<typename Start>
void waitForCallback(Start start)
{
    // If start calls back at once, done is already set and no loop runs; otherwise the quit would
    // come before exec and the wait would last the full kQMTestWaitMs. A timeout returns without
    // any sign.
    QEventLoop loop;
    bool done = false;
    start([&] {
        done = true;
        loop.quit();
    });
    if (!done) {
        QTimer::singleShot(kQMTestWaitMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
}
} // namespace

QString qmStoredPassword(bool *found)
{
    QString out;
    bool ok = false;
    waitForCallback([&](auto finished) {
        QMCredentialStore::readPassword(QMStoredLogin::passwordKey(), [&, finished](bool readOk, const QString &password) {
            ok = readOk;
            out = password;
            finished();
        });
    });
    // found is false when the read failed or never called back in time.
    if (found)
        *found = ok;
    return out;
}

bool qmKeychainAvailable()
{
    // Checked once per process. The probe writes a password, removes it, and caches whether the
    // write worked.
    static int available = -1;
    if (available < 0) {
        bool ok = false;
        waitForCallback([&](auto finished) {
            QMCredentialStore::writePassword(QStringLiteral("probe"), [&, finished](bool written) {
                ok = written;
                finished();
            });
        });
        waitForCallback([&](auto finished) { QMCredentialStore::removePassword(finished); });
        available = ok ? 1 : 0;
    }
    return available == 1;
}

void qmResetClientState()
{
    // Toasts and the HUD go, and pending events run, before the login model and stored settings
    // are reset.
    QMProgressHUD::hideHUD();
    QMProgressHUD::dropToastsForTesting();
    qmSettle(0);
    QMLoignModel::shareQMLogin()->resetForTesting();
    QMUserDefaults::reset();
    QFile::remove(QMUserDefaults::filePath());
    // Both entries a stored login may use.
    QMStoredLogin::forget();
    // Defaults are cleared again, so whatever forget left in them is gone too.
    QMUserDefaults::reset();
    QFile::remove(QMUserDefaults::filePath());
    waitForCallback([&](auto finished) { QMCredentialStore::removePassword(finished); });
    // Puts back 30000 ms for tests that shortened the timeout.
    QMHTTPSessionManager::setTimeoutInterval(30000);
    QMBehaviorForm::setOutcomeWatchForTesting(0, 0);
    QMBehaviorForm::resetOutcomeWatchForTesting();
}

QByteArray qmFileContents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QProcessEnvironment qmClientEnvironment(const QString &home)
{
    // Every XDG folder and HOME point under home, and the offscreen platform needs no display, so
    // a launched client writes nothing outside home.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

// The spy records only messages shown after construction.
QMToastRecorder::QMToastRecorder()
    : m_spy(std::make_unique<QSignalSpy>(QMProgressHUD::shareQMProgressHUD(), &QMProgressHUD::messageShown))
{
}

QStringList QMToastRecorder::messages() const
{
    QStringList out;
    for (const auto &args : *m_spy)
        out << args.at(0).toString();
    return out;
}

bool QMToastRecorder::waitFor(const QString &message, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    // Polls every 10 ms through qWait, so events and toasts keep running while it waits.
    while (!messages().contains(message) && t.elapsed() < timeoutMs)
        QTest::qWait(10);
    return messages().contains(message);
}

QWidget *qmTestWindow()
{
    // One window shared by every test; QPointer makes a new one if it was deleted. The HUD is
    // pointed at it on every call.
    static QPointer<QWidget> window;
    if (!window) {
        window = new QWidget;
        window->resize(kQMDefaultWindowWidth, kQMDefaultWindowHeight);
        window->show();
    }
    QMProgressHUD::setHostWindow(window);
    return window;
}

#include "Config/FoundationClass/Network/QMHTTPSessionManager.h"

#include <QColor>
#include <array>
#include <QTemporaryFile>
#include <csignal>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

QMFileSizeLimit::QMFileSizeLimit(long long bytes)
{
    // With SIGXFSZ ignored, a write past the limit fails instead of killing the process. Only the
    // soft limit is lowered; the hard limit stays.
    m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    m_oldSoft = old.rlim_cur;
    m_oldHard = old.rlim_max;
    const rlimit limited{rlim_t(bytes), old.rlim_max};
    setrlimit(RLIMIT_FSIZE, &limited);
}

QMFileSizeLimit::~QMFileSizeLimit()
{
    // Restores the limits and then the handler, in the reverse order of the constructor.
    const rlimit old{rlim_t(m_oldSoft), rlim_t(m_oldHard)};
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, m_oldHandler);
}

QString qmCaptureStderr(const std::function<void()> &work)
{
    QTemporaryFile file;
    if (!file.open())
        return QString();
    // Flushes before and after the swap, so C-buffered output lands on the right side of the
    // redirect. If no temp file opens, work is not run and the result is empty.
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    dup2(file.handle(), STDERR_FILENO);
    work();
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    file.seek(0);
    return QString::fromUtf8(file.readAll());
}

namespace {
// Bits of a deflate stream, first bit lowest.
struct BitWriter
{
    // Bits are packed lowest first, and each call leaves fewer than 8 of them waiting in buffer.
    QByteArray out;
    quint32 buffer = 0;
    int count = 0;
    void bits(quint32 value, int n)
    {
        buffer |= value << count;
        count += n;
        while (count >= 8) {
            out.append(char(buffer & 0xff));
            buffer >>= 8;
            count -= 8;
        }
    }
    // Huffman codes go highest bit first.
    void code(quint32 value, int n)
    {
        quint32 reversed = 0;
        for (int i = 0; i < n; ++i)
            reversed |= ((value >> i) & 1) << (n - 1 - i);
        bits(reversed, n);
    }
    void literal(uchar byte) { byte < 144 ? code(0x30 + byte, 8) : code(0x190 + byte - 144, 9); }
    void flush()
    {
        // The last partial byte is padded with zero bits.
        if (count > 0)
            out.append(char(buffer & 0xff));
        buffer = 0;
        count = 0;
    }
};

quint32 crc32(const QByteArray &bytes)
{
    // Table built on the first call only.
    static const auto table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    quint32 c = 0xffffffffu;
    for (const char b : bytes)
        c = table[(c ^ uchar(b)) & 0xff] ^ (c >> 8);
    return c ^ 0xffffffffu;
}

void appendBigEndian(QByteArray &out, quint32 v)
{
    out.append(char(v >> 24)).append(char(v >> 16)).append(char(v >> 8)).append(char(v));
}

void appendChunk(QByteArray &png, const char *type, const QByteArray &data)
{
    // Length of the data, then the type and the data, then a CRC over the type and the data but
    // not over the length.
    appendBigEndian(png, quint32(data.size()));
    const QByteArray typed = QByteArray(type) + data;
    png.append(typed);
    appendBigEndian(png, crc32(typed));
}
} // namespace

QByteArray qmHugePNG(int side, const QColor &color)
{
    // Every row is the same, so after the first one the stream is copies of the row above, 258
    // bytes at a time: a file of a few per cent of the picture, made without holding the picture.
    QByteArray row(1, '\0');
    // Each row is a zero filter byte followed by side RGBA pixels, so it holds 1 + 4·side bytes.
    // The assertion therefore allows side from 4096 to 6143.
    for (int x = 0; x < side; ++x)
        row.append(char(color.red())).append(char(color.green())).append(char(color.blue())).append(char(color.alpha()));
    const qint64 rowLength = row.size();
    Q_ASSERT(rowLength <= 24576 && rowLength > 16384); // one distance code below
    const qint64 total = rowLength * side;
    BitWriter deflate;
    deflate.bits(1, 1); // the last block
    deflate.bits(1, 2); // fixed codes
    for (const char b : row)
        deflate.literal(uchar(b));
    qint64 written = rowLength;
    // For side 5000 the row is 20001 bytes and the total is 100,005,000: 387,538 copies of 258
    // bytes follow the first row, and 195 bytes are left.
    while (total - written >= 258) {
        deflate.code(0xc0 + 285 - 280, 8); // length 258
        deflate.code(28, 5);                // distance 16385 and up
        // 20001 − 16385 = 3616 extra bits, so the distance equals rowLength. Each copy repeats the
        // bytes exactly one row back, and those match because every row is the same.
        deflate.bits(quint32(rowLength - 16385), 13);
        written += 258;
    }
    // The tail is written as literals, taken from row by position modulo rowLength.
    for (; written < total; ++written)
        deflate.literal(uchar(row.at(written % rowLength)));
    deflate.code(0, 7); // end of block
    deflate.flush();
    // Checksum over the uncompressed data, that is the row repeated side times. Taking the modulo
    // at each step keeps a and b in 32 bits.
    quint32 a = 1;
    quint32 b = 0;
    for (int y = 0; y < side; ++y) {
        for (const char c : row) {
            a = (a + uchar(c)) % 65521;
            b = (b + a) % 65521;
        }
    }
    QByteArray zlib("\x78\x01", 2);
    zlib.append(deflate.out);
    appendBigEndian(zlib, (b << 16) | a);

    QByteArray header;
    appendBigEndian(header, quint32(side));
    appendBigEndian(header, quint32(side));
    header.append(char(8)).append(char(6)).append(char(0)).append(char(0)).append(char(0)); // 8-bit RGBA
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    appendChunk(png, "IHDR", header);
    appendChunk(png, "IDAT", zlib);
    appendChunk(png, "IEND", QByteArray());
    return png;
}

QMRequestOutcome qmSend(QMHTTPMethod method, QVariantMap &parameters, int timeoutMs)
{
    // Shared so that a callback arriving after the timeout still writes to a live object. On
    // timeout the copy returned has finished false.
    auto outcome = std::make_shared<QMRequestOutcome>();
    auto ok = [outcome](const QJsonValue &answer) {
        outcome->finished = true;
        outcome->succeeded = true;
        outcome->answer = answer;
    };
    auto fail = [outcome](const QMError &error) {
        outcome->finished = true;
        outcome->errorCode = error.code;
        outcome->httpStatus = error.httpStatus;
    };
    if (method == QMHTTPMethod::POST)
        QMHTTPSessionManager::POSTWithParameters(parameters, ok, fail);
    else if (method == QMHTTPMethod::GET)
        QMHTTPSessionManager::GETWithParameters(parameters, ok, fail);
    else
        QMHTTPSessionManager::send(method, QMCaller(), parameters, ok, fail);
    QElapsedTimer t;
    t.start();
    while (!outcome->finished && t.elapsed() < timeoutMs)
        QTest::qWait(5);
    return *outcome;
}

QList<QMRequestOutcome> qmSendAll(QMHTTPMethod method, QList<QVariantMap> forms, int timeoutMs)
{
    // Slot i belongs to form i, so the results keep the order of the forms whatever order the
    // answers come in.
    auto outcomes = std::make_shared<QList<QMRequestOutcome>>(forms.size());
    auto left = std::make_shared<qsizetype>(forms.size());
    for (qsizetype i = 0; i < forms.size(); ++i) {
        auto ok = [outcomes, left, i](const QJsonValue &answer) {
            (*outcomes)[i] = {true, true, answer, 0, 0};
            --*left;
        };
        auto fail = [outcomes, left, i](const QMError &error) {
            (*outcomes)[i] = {true, false, QJsonValue(), error.code, error.httpStatus};
            --*left;
        };
        if (method == QMHTTPMethod::POST)
            QMHTTPSessionManager::POSTWithParameters(forms[i], ok, fail);
        else
            QMHTTPSessionManager::GETWithParameters(forms[i], ok, fail);
    }
    qmWaitUntil([left] { return *left == 0; }, timeoutMs);
    return *outcomes;
}

bool qmReleaseHeld(QMSampleServer &server, qsizetype count)
{
    // Releases every held answer even when the wait ran out. Returns whether at least count
    // answers were held.
    const bool held = qmWaitUntil([&] { return server.heldAnswers() >= count; });
    server.releaseHeldAnswers();
    return held;
}

bool qmTimeOutOnceHeld(QMSampleServer &server, qsizetype count)
{
    if (!qmWaitUntil([&] { return server.heldAnswers() >= count; }))
        return false;
    int timedOut = 0;
    // Every running reply's limit clock is restarted at 0, so it fires on the next pass of the
    // event loop instead of after its full time. The result is true only if a clock was found.
    for (QNetworkReply *reply : QMHTTPSessionManager::sharedClient()->findChildren<QNetworkReply *>()) {
        if (!reply->isRunning())
            continue;
        if (auto *clock = reply->findChild<QTimer *>(QMReplyLimit::kClockName)) {
            clock->start(0);
            ++timedOut;
        }
    }
    return timedOut > 0;
}

namespace {
// Looks at `condition`, running `step` between looks, until it holds or the limit is up.
bool lookUntil(const std::function<bool()> &condition, const std::function<void(int look)> &step, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    for (int look = 0; !condition() && t.elapsed() < timeoutMs; ++look)
        step(look);
    // The condition is checked once more after the loop, so one that comes true at the last moment
    // still counts.
    return condition();
}
} // namespace

bool qmWaitUntil(const std::function<bool()> &condition, int timeoutMs)
{
    return lookUntil(condition, [](int) { QTest::qWait(5); }, timeoutMs);
}

bool qmWaitUntilWithoutEvents(const std::function<bool()> &condition, const std::function<void()> &between,
                              int timeoutMs)
{
    return lookUntil(
        condition,
        [&](int look) {
            // Sleeps 1, 2, 4, 8, 16 and then 20 ms per look without running events; between lets
            // the caller process only what it chooses.
            QThread::msleep(qMin(1 << qMin(look, 5), 20));
            if (between)
                between();
        },
        timeoutMs);
}

qint64 qmThreadCpuNs(const std::function<void()> &work, int runs)
{
    const auto now = [] {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
    };
    // The smallest thread CPU time over runs, in nanoseconds; the minimum leaves out runs slowed
    // by other work. With runs of 0 or less it returns -1.
    qint64 least = -1;
    for (int i = 0; i < runs; ++i) {
        const qint64 start = now();
        work();
        const qint64 spent = now() - start;
        if (least < 0 || spent < least)
            least = spent;
    }
    return least;
}

void qmSaveScreenshot(QWidget *widget, const QString &name)
{
    const QString dir = qEnvironmentVariable("QM_SCREENSHOT_DIR");
    // Does nothing unless QM_SCREENSHOT_DIR is set.
    if (dir.isEmpty() || !widget)
        return;
    widget->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

#include "Platform/QMURLOpener.h"

#include <QProcess>
#include <algorithm>

QMURLRecorder::QMURLRecorder(bool canOpenOtherSchemes)
    : m_opened(std::make_shared<QList<QUrl>>()), m_canOpen(std::make_shared<bool>(canOpenOtherSchemes))
{
    // The handlers capture the shared pointers, not this. Web URLs always count as openable, and
    // other schemes depend on the flag. Each URL opened is recorded and reported as opened.
    auto opened = m_opened;
    auto canOpen = m_canOpen;
    QMURLOpener::setHandler(
        [opened](const QUrl &url) {
            opened->append(url);
            return true;
        },
        [canOpen](const QUrl &url) { return QMURLOpener::isWebURL(url) || *canOpen; });
}

QMURLRecorder::~QMURLRecorder()
{
    QMURLOpener::setHandler(nullptr);
}

QMFakeOpener::QMFakeOpener(int exitCode, bool waits)
    : m_dir(std::make_unique<QTemporaryDir>()), m_path(qgetenv("PATH"))
{
    // Removes any handler so the real path runs, and that path finds the script through PATH.
    QMURLOpener::setHandler(nullptr);
    const QString hold = m_dir->filePath(QStringLiteral("hold"));
    if (waits)
        QFile(hold).open(QIODevice::WriteOnly);
    QFile script(m_dir->filePath(QStringLiteral("xdg-open")));
    script.open(QIODevice::WriteOnly);
    // The script appends its first argument to the links file, waits while hold exists, and exits
    // with exitCode. Without waits, hold is never made, so it exits at once.
    script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '%1'\nwhile [ -e '%2' ]; do sleep 0.05; done\nexit %3\n")
                     .arg(m_dir->filePath(QStringLiteral("links")), hold)
                     .arg(exitCode)
                     .toUtf8());
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Put first in PATH so the script comes before any other xdg-open.
    qputenv("PATH", m_dir->path().toUtf8() + ':' + m_path);
}

QMFakeOpener::~QMFakeOpener()
{
    // Lets a waiting script end, waits for the processes, then restores PATH.
    letGo();
    qmWaitUntil([] { return !running(); });
    qputenv("PATH", m_path);
}

QStringList QMFakeOpener::links() const
{
    QFile f(m_dir->filePath(QStringLiteral("links")));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void QMFakeOpener::letGo()
{
    QFile::remove(m_dir->filePath(QStringLiteral("hold")));
}

bool QMFakeOpener::running()
{
    // True while any QProcess that is a direct child of the application object has not stopped.
    const auto openers = QCoreApplication::instance()->findChildren<QProcess *>(Qt::FindDirectChildrenOnly);
    return std::any_of(openers.begin(), openers.end(), [](QProcess *p) { return p->state() != QProcess::NotRunning; });
}

void qmStoreCredentials(const QString &name, const QString &password)
{
    QMUserDefaults::standard()->setValue(kUserName, name);
    // The name and login status go to the defaults and the password key is removed from them; the
    // password goes to the credential store, and the call waits for the write.
    QMUserDefaults::standard()->remove(kUserPswKey);
    QMUserDefaults::standard()->setValue(kUserLoginStatus, true);
    QMUserDefaults::standard()->sync();
    waitForCallback([&](auto finished) { QMCredentialStore::writePassword(password, [finished](bool) { finished(); }); });
}
