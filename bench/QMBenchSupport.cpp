/*
 * Helpers shared by the benchmark programs: clocks, resident memory from /proc, run settings from
 * the environment, figure lines on standard output, an event-loop wait and a hard failure. Output
 * is flushed at once because qmbFail's _Exit ends the process without flushing stdio.
 */
#include "QMBenchSupport.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

double qmbSinceProcessStartMs()
{
    // QM_BENCH_T0 holds nanoseconds since the epoch; subtracting it from now and dividing by 1e6
    // gives milliseconds, e.g. a stamp 250,000,000 ns old gives 250.
    const QByteArray t0 = qgetenv("QM_BENCH_T0");
    if (!t0.isEmpty()) {
        const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
        return double(now - t0.toLongLong()) / 1e6;
    }
    QFile stat(QStringLiteral("/proc/self/stat"));
    QFile uptime(QStringLiteral("/proc/uptime"));
    if (!stat.open(QIODevice::ReadOnly) || !uptime.open(QIODevice::ReadOnly))
        return -1;
    // The command name may hold spaces; the fields after its closing parenthesis are plain.
    const QByteArray s = stat.readAll();
    // Skipping ") " makes index 0 the line's third field, so index 19 is the 22nd.
    const QList<QByteArray> fields = s.mid(s.lastIndexOf(')') + 2).split(' ');
    const double startTicks = fields.value(19).toDouble(); // field 22 of the whole line
    const double up = uptime.readAll().split(' ').value(0).toDouble();
    // Start ticks over ticks per second give the start in seconds of uptime: uptime 5000 s and
    // 499,900 ticks at 100 per second give (5000 − 4999) × 1000 = 1000 ms.
    return (up - startTicks / double(sysconf(_SC_CLK_TCK))) * 1000.0;
}

long qmbResidentKiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // A line such as "VmRSS:  1234 kB" yields 1234; the result is -1 when the file cannot be read
    // or has no such line.
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

double qmbNowMs()
{
    // Started on the first call, so only differences between calls mean anything.
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return double(clock.nsecsElapsed()) / 1e6;
}

bool qmbShort()
{
    static const bool isShort = qEnvironmentVariableIntValue("QM_BENCH_SHORT") == 1;
    return isShort;
}

int qmbSize(int full, int short_)
{
    return qmbShort() ? short_ : full;
}

QString qmbEndpoint()
{
    const QString e = qEnvironmentVariable("QM_BENCH_ENDPOINT");
    if (e.isEmpty())
        qmbFail(QStringLiteral("QM_BENCH_ENDPOINT is not set (bench/run.sh sets it)"));
    return e;
}

void qmbReport(const char *figure, double value)
{
    std::printf("QMBENCH %s %.3f\n", figure, value);
    std::fflush(stdout);
}

void qmbSkip(const char *figure, const QString &why)
{
    std::printf("QMBENCH %s skipped\n", figure);
    std::fflush(stdout);
    std::fprintf(stderr, "qmbench: %s not measured: %s\n", figure, qPrintable(why));
    std::fflush(stderr);
}

bool qmbWaitUntil(const std::function<bool()> &condition, int timeoutMs)
{
    if (condition())
        return true;
    // The condition is checked each time the event loop has run out of work, so a figure that
    // ends here ends when its last event was handled; a 1 ms poll covers busy loops.
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(1);
    const auto check = [&] {
        if (condition())
            loop.quit();
    };
    QObject::connect(&poll, &QTimer::timeout, &loop, check);
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &loop, check);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    poll.start();
    loop.exec();
    // Checked once more after the loop, so a condition met as the time-out fires still counts.
    return condition();
}

void qmbFail(const QString &what)
{
    std::fprintf(stderr, "qmbench: %s\n", qPrintable(what));
    std::fflush(stderr);
    std::_Exit(2);
}
