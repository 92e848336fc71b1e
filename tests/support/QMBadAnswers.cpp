/*
 * Arms the sample server's bad answers for a test and waits for the client to handle them.
 * qmArmBadAnswer gives a held answer's call a long time-out. Once the server has the request,
 * qmHeldAnswerTimesOut cuts the matching replies' clocks to the short limit, so the time-out runs
 * only from then. qmBadAnswerHandled adds waits for the spy and for quiet, and qmDisarmBadAnswers
 * undoes everything.
 */
#include "QMBadAnswers.h"

#include "Config/FoundationClass/Network/QMHTTPSessionManager.h"
#include "Platform/QMReplyLimit.h"
#include "QMScreenTestSupport.h"

#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QThread>
#include <QTimer>

void qmArmBadAnswer(QMSampleServer &server, const QString &ac, const QString &op, const BadAnswer &bad)
{
    server.setCannedAnswer(ac, op, bad.answer);
    if (qmAnswerIsHeld(bad.answer))
        QMHTTPSessionManager::setTimeoutInterval(kQMHeldAnswerWaitMs, ac, op);
    // Cleared after arming, so requestsFor later sees only the requests made against this answer.
    server.clearRequests();
}

void qmDisarmBadAnswers(QMSampleServer &server)
{
    server.clearCannedAnswers();
    server.releaseHeldAnswers();
    server.clearRequests();
    // Set without ac/op, so it applies to every call, including those that were given the long
    // wait.
    QMHTTPSessionManager::setTimeoutInterval(30000);
}

bool qmHeldAnswerTimesOut(QMSampleServer &server, const QString &ac, const QString &op)
{
    if (!qmWaitUntil([&] { return !server.requestsFor(ac, op).isEmpty(); }))
        return false;
    // Only the requests sent with the long wait: the screen's others keep their own time. The
    // network managers are the application's children (the hot words have one of their own).
    for (QNetworkReply *reply : QCoreApplication::instance()->findChildren<QNetworkReply *>()) {
        auto *clock = reply->findChild<QTimer *>(QMReplyLimit::kClockName);
        // Restarting a timer is done only from its own thread. The half-wait bound keeps only the
        // long-wait clocks: 600000 ms is over 300000 and drops to 300 ms, while a 30000 ms clock
        // is left alone.
        if (reply->isRunning() && clock && clock->thread() == QThread::currentThread() && clock->isActive()
            && clock->interval() > kQMHeldAnswerWaitMs / 2)
            clock->start(kQMBadAnswerTimeoutMs);
    }
    return true;
}

bool qmBadAnswerHandled(QMSampleServer &server, const QString &ac, const QString &op, QSignalSpy &finished)
{
    if (!qmHeldAnswerTimesOut(server, ac, op))
        return false;
    // Any finished reply on the shared client counts, not only the armed call's.
    if (!qmWaitUntil([&] { return finished.count() > 0; }))
        return false;
    return qmWaitUntilQuiet();
}

std::unique_ptr<QSignalSpy> qmFinishedSpy()
{
    return std::make_unique<QSignalSpy>(QMHTTPSessionManager::sharedClient(), &QNetworkAccessManager::finished);
}

QStringList qmStrayTexts(QWidget *root, const QString &title)
{
    static const QStringList stray = {QStringLiteral("(null)"),     QStringLiteral("<null>"), QStringLiteral("undefined"),
                                      QStringLiteral("NaN"),        QStringLiteral("1970-01-01"), QStringLiteral("<html"),
                                      QStringLiteral("xxxxxxxx")};
    QStringList texts{title};
    for (QLabel *l : root->findChildren<QLabel *>())
        if (l->isVisibleTo(root))
            texts << l->text();
    for (QPushButton *b : root->findChildren<QPushButton *>())
        if (b->isVisibleTo(root))
            texts << b->text();
    QStringList out;
    // A text holding two stray strings is listed twice, each time cut to 60 characters.
    for (const QString &t : texts)
        for (const QString &s : stray)
            if (t.contains(s))
                out << t.left(60);
    return out;
}
