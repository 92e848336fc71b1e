#include "QMScreenTestSupport.h"

#include "Platform/QMAlertController.h"
#include "Config/FoundationClass/Network/QMCaller.h"
#include "Config/QMConst.h"
#include "Class/My/APIManager/QMMyAPIManager.h"
#include "Config/FoundationClass/ProgressHUD/QMProgressHUD.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkReply>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QThread>
#include <QVBoxLayout>

class HUDTest : public QObject
{
    Q_OBJECT
    QWidget *window = nullptr;
    QPushButton *button = nullptr;
    QLineEdit *field = nullptr;
    int clicks = 0;

    // Keys typed into the window, as a keyboard sends them: to whatever holds the focus there.
    void typeIntoWindow(const QString &text)
    {
        for (const QChar c : text)
            QTest::keyClick(window->windowHandle(), c.toLatin1());
        QCoreApplication::sendPostedEvents();
    }

private slots:
    void initTestCase()
    {
        window = qmTestWindow();
        auto *layout = new QVBoxLayout(window);
        button = new QPushButton("tap", window);
        field = new QLineEdit(window);
        layout->addWidget(button);
        layout->addWidget(field);
        connect(button, &QPushButton::clicked, this, [this] { ++clicks; });
        window->activateWindow();
    }
    void init()
    {
        QTRY_COMPARE(QMProgressHUD::toastWidgets().size(), 0);
        QMProgressHUD::hideHUD();
        QVERIFY(qmWaitUntilQuiet());
        clicks = 0;
        field->clear();
    }

    void blockingSpinnerStopsTapsAndKeys()
    {
        QMProgressHUD::showProgressCircleHUD();
        QVERIFY(!QMProgressHUD::isSpinnerVisible()); // drawn later, on the event loop
        QTRY_VERIFY(QMProgressHUD::isSpinnerVisible());
        QVERIFY(QMProgressHUD::isSpinnerBlocking());
        QCOMPARE(QMProgressHUD::spinnerWidget()->geometry(), window->rect());

        // A click on the button, through the window as a user makes it, lands on the mask.
        const QPoint p = button->mapTo(window, button->rect().center());
        QCOMPARE(window->childAt(p), QMProgressHUD::spinnerWidget());
        qmTapAt(window, p);
        QCOMPARE(clicks, 0);

        field->setFocus();
        typeIntoWindow("abc");
        QCOMPARE(field->text(), QString());

        // The same click and keys reach the button and the field once the spinner is gone.
        QMProgressHUD::hideHUD();
        QTRY_VERIFY(!QMProgressHUD::isSpinnerVisible());
        typeIntoWindow("abc");
        QCOMPARE(field->text(), QString("abc"));
        qmTapAt(window, p);
        QCOMPARE(clicks, 1);
    }

    void passThroughSpinner()
    {
        QMProgressHUD::showAnimationHUD();
        QTRY_VERIFY(QMProgressHUD::isSpinnerVisible());
        QVERIFY(!QMProgressHUD::isSpinnerBlocking());
        const QPoint p = button->mapTo(window, button->rect().center());
        QCOMPARE(window->childAt(p), button);
        qmTapAt(window, p);
        QCOMPARE(clicks, 1);
        field->setFocus();
        typeIntoWindow("x");
        QCOMPARE(field->text(), QString("x"));
    }

    void oneHideEndsManyShows()
    {
        QSignalSpy shown(QMProgressHUD::shareQMProgressHUD(), &QMProgressHUD::spinnerShown);
        QSignalSpy hidden(QMProgressHUD::shareQMProgressHUD(), &QMProgressHUD::spinnerHidden);
        QMProgressHUD::showProgressCircleHUD();
        QMProgressHUD::showAnimationHUD(); // replaces the mask only
        QMProgressHUD::showProgressCircleHUD();
        QMProgressHUD::hideHUD(); // queued after the shows
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(shown.count(), 3);
        QCOMPARE(hidden.count(), 1);
        QVERIFY(!QMProgressHUD::isSpinnerVisible());
        QMProgressHUD::hideHUD(); // nothing to hide
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(hidden.count(), 1);
    }

    // The spinners of calls under way: one call that ends takes down no other's, and a blocking
    // one stays blocking while a plain one comes and goes (a money tap's mask holds while another
    // screen's list finishes).
    void callsKeepEachOthersSpinners()
    {
        const QMCaller blocking(QMFeedback::BlockingSpinner);
        const QMCaller plain(QMFeedback::Spinner);
        blocking.began();
        plain.began();
        plain.ended();
        QCoreApplication::sendPostedEvents(); // the HUD applies each step in turn, queued
        QVERIFY(QMProgressHUD::isSpinnerVisible());
        QVERIFY(QMProgressHUD::isSpinnerBlocking());
        plain.began();
        blocking.ended();
        QCoreApplication::sendPostedEvents();
        QVERIFY(QMProgressHUD::isSpinnerVisible());
        QVERIFY(!QMProgressHUD::isSpinnerBlocking());
        plain.ended();
        QCoreApplication::sendPostedEvents();
        QVERIFY(!QMProgressHUD::isSpinnerVisible());
        // A screen that goes takes them all down.
        blocking.began();
        QMProgressHUD::hideHUD();
        QCoreApplication::sendPostedEvents();
        QVERIFY(!QMProgressHUD::isSpinnerVisible());
        blocking.ended(); // counts nothing below none
        plain.began();
        QCoreApplication::sendPostedEvents();
        QVERIFY(!QMProgressHUD::isSpinnerBlocking());
        plain.ended();
        QCoreApplication::sendPostedEvents();
        QVERIFY(!QMProgressHUD::isSpinnerVisible());
    }

    // A hide called after a show runs after it, whichever spinner, whichever thread showed it, and
    // through a call's caller however soon its answer comes: nothing is left turning.
    void hideAfterShowRunsAfterIt_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("blocking") << "blocking";
        QTest::newRow("pass-through") << "pass-through";
        QTest::newRow("shown from a worker") << "worker";
        QTest::newRow("a call's blocking spinner, ended at once") << "call blocking";
        QTest::newRow("a call's pass-through spinner, ended at once") << "call pass-through";
    }
    void hideAfterShowRunsAfterIt()
    {
        QFETCH(QString, how);
        QSignalSpy shown(QMProgressHUD::shareQMProgressHUD(), &QMProgressHUD::spinnerShown);
        QSignalSpy hidden(QMProgressHUD::shareQMProgressHUD(), &QMProgressHUD::spinnerHidden);
        if (how == "blocking") {
            QMProgressHUD::showProgressCircleHUD();
            QMProgressHUD::hideHUD();
        } else if (how == "pass-through") {
            QMProgressHUD::showAnimationHUD();
            QMProgressHUD::hideHUD();
        } else if (how == "worker") {
            std::unique_ptr<QThread> t(QThread::create([] { QMProgressHUD::showAnimationHUD(); }));
            t->start();
            t->wait();
            QMProgressHUD::hideHUD();
        } else {
            const QMCaller caller(how == "call blocking" ? QMFeedback::BlockingSpinner : QMFeedback::Spinner);
            caller.began();
            caller.ended();
        }
        QTRY_COMPARE(hidden.count(), 1);
        QCOMPARE(shown.count(), 1);
        QVERIFY(!QMProgressHUD::isSpinnerVisible());
        QVERIFY(!QMProgressHUD::isSpinnerBlocking());
    }

    // A toast alone stays long enough to read its words: a sentence longer than a word (25
    // characters are set to stay more than 3 seconds), and then it goes.
    void toastAloneStaysToBeRead()
    {
        const QString sentence = "网络异常,无法确认本次操作是否已完成,正在核对余额";
        QMProgressHUD::showMsgWithoutView(sentence);
        QTRY_COMPARE(QMProgressHUD::toastWidgets().size(), 1);
        QPointer<QLabel> toast = static_cast<QLabel *>(QMProgressHUD::toastWidgets().first());
        QCOMPARE(toast->text(), sentence);
        QVERIFY((toast->geometry().center() - window->rect().center()).manhattanLength() <= 2);
        QVERIFY(toast->width() <= 250 + 40);
        QVERIFY2(QMProgressHUD::toastStayMs() >= 3000, qPrintable(QString::number(QMProgressHUD::toastStayMs())));
        QTRY_VERIFY(!toast);
    }

    // Toasts called in quick succession all show, one after the other (two at once would cover
    // each other's words), centred: the first, set to stay its reading time (a sentence of 50
    // characters, 8 s alone), makes way once newer words wait, after the shortest stay, so newer
    // words never wait long behind old ones. The same words twice in a row show once.
    void toastsInQuickSuccessionTakeTurns()
    {
        QMToastRecorder rec;
        const QString sentence = QString("网络异常,无法确认本次操作是否已完成,正在核对余额").repeated(2);
        QMProgressHUD::showMsgWithoutView(sentence);
        QTRY_COMPARE(QMProgressHUD::toastWidgets().size(), 1);
        QPointer<QLabel> first = static_cast<QLabel *>(QMProgressHUD::toastWidgets().first());
        QCOMPARE(first->text(), sentence);
        const int alone = QMProgressHUD::toastStayMs();
        QVERIFY2(alone >= 8000, qPrintable(QString::number(alone)));
        QMProgressHUD::showNoNetworkMsg();
        QMProgressHUD::showNoNetworkMsg();
        QVERIFY(rec.waitFor(kQMNoNetworkMsg));
        QCOMPARE(rec.messages(), QStringList({sentence, kQMNoNetworkMsg, kQMNoNetworkMsg}));
        // Cut to the shortest stay (1.2 s, and the fading in), however long it has been up.
        const int hurried = QMProgressHUD::toastStayMs();
        QVERIFY2(first && hurried >= 0 && hurried <= 1200 + 300, qPrintable(QString::number(hurried)));
        QLabel *next = nullptr;
        QVERIFY(qmWaitUntil([&] {
            const auto toasts = QMProgressHUD::toastWidgets();
            next = toasts.size() == 1 && toasts.first() != first ? static_cast<QLabel *>(toasts.first()) : nullptr;
            return next != nullptr;
        }));
        QVERIFY(!first);
        QCOMPARE(next->text(), kQMNoNetworkMsg);
        QVERIFY((next->geometry().center() - window->rect().center()).manhattanLength() <= 2);
        // And then none: the repeated words did not show again.
        QTRY_COMPARE(QMProgressHUD::toastWidgets().size(), 0);
        QVERIFY(qmWaitUntilQuiet());
        QCOMPARE(QMProgressHUD::toastWidgets().size(), 0);
    }

    // Words that waited over 3 s for their turn behind newer words (here a window held busy for
    // longer than that) are no news any more and are not shown; the newest words still are.
    void staleToastsAreDropped()
    {
        QMToastRecorder rec;
        QMProgressHUD::showMsgWithoutView("first");
        QTRY_COMPARE(QMProgressHUD::toastWidgets().size(), 1);
        QPointer<QWidget> first = QMProgressHUD::toastWidgets().first();
        QMProgressHUD::showMsgWithoutView("stale");
        QMProgressHUD::showMsgWithoutView("newest");
        QVERIFY(rec.waitFor("newest"));
        QThread::msleep(3500);
        QStringList seen;
        QVERIFY(qmWaitUntil([&] {
            for (QWidget *t : QMProgressHUD::toastWidgets())
                if (t != first && !seen.contains(static_cast<QLabel *>(t)->text()))
                    seen << static_cast<QLabel *>(t)->text();
            return !seen.isEmpty();
        }));
        QCOMPARE(seen, QStringList{"newest"});
        QTRY_COMPARE(QMProgressHUD::toastWidgets().size(), 0);
    }

    void tapDismissesToast()
    {
        QMProgressHUD::showMsgWithoutView("tap me");
        QTRY_COMPARE(QMProgressHUD::toastWidgets().size(), 1);
        QPointer<QWidget> toast = QMProgressHUD::toastWidgets().first();
        QTest::mouseClick(toast, Qt::LeftButton);
        // At once: gone with the deletions due now, not after its time and fade.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(toast.isNull());
        QCOMPARE(QMProgressHUD::toastWidgets().size(), 0);
    }

    void fromAnotherThread()
    {
        QMToastRecorder rec;
        QThread *t = QThread::create([] {
            QMProgressHUD::showMsgWithoutView("from a worker");
            QMProgressHUD::showAnimationHUD();
        });
        t->start();
        t->wait();
        delete t;
        QVERIFY(rec.waitFor("from a worker"));
        QTRY_VERIFY(QMProgressHUD::isSpinnerVisible());
        QMProgressHUD::hideHUD();
    }

    void longTextWraps()
    {
        QMProgressHUD::showMsgWithoutView(QString(200, QChar(0x4E2D)));
        QTRY_COMPARE(QMProgressHUD::toastWidgets().size(), 1);
        QWidget *t = QMProgressHUD::toastWidgets().first();
        QVERIFY(t->width() <= 290);
        QVERIFY(t->height() > 60);
    }

    // A toast takes as many lines as its text needs within its width: three times the text, about
    // three times the lines, and all of the text is the toast's. A word wider than the toast is
    // broken rather than run past its edge; a line break in the text starts a new line.
    void toastTakesTheLinesItNeeds()
    {
        const auto toast = [](const QString &text) -> QLabel * {
            QMProgressHUD::showMsgWithoutView(text);
            if (!qmWaitUntil([] { return QMProgressHUD::toastWidgets().size() == 1; }))
                return nullptr;
            return static_cast<QLabel *>(QMProgressHUD::toastWidgets().first());
        };
        const auto tapAway = [](QWidget *t) {
            QTest::mouseClick(t, Qt::LeftButton);
            return qmWaitUntil([] { return QMProgressHUD::toastWidgets().isEmpty(); });
        };
        const QString words = QString("网络连接失败 connection lost, ").repeated(6);
        QLabel *t = toast(words);
        QVERIFY(t);
        QCOMPARE(t->text(), words);
        const int once = t->height() - 20;
        QVERIFY(t->width() <= 290);
        QVERIFY(tapAway(t));

        QMToastRecorder rec;
        t = toast(words.repeated(3));
        QVERIFY(t);
        QCOMPARE(t->text(), words.repeated(3));
        QCOMPARE(rec.messages(), QStringList{words.repeated(3)});
        const int thrice = t->height() - 20;
        QVERIFY2(thrice > 2.5 * once && thrice < 3.5 * once, qPrintable(QString("%1 then %2").arg(once).arg(thrice)));
        QVERIFY(window->rect().contains(t->geometry()));
        QVERIFY(tapAway(t));

        t = toast("http://example.com/" + QString(120, 'w'));
        QVERIFY(t);
        QVERIFY(t->width() <= 290);
        QVERIFY(t->height() > 60);
        QVERIFY(tapAway(t));

        t = toast("密码错误");
        QVERIFY(t);
        const int oneLine = t->height() - 20;
        QVERIFY(tapAway(t));
        t = toast("密码错误\n请重试");
        QVERIFY(t);
        QVERIFY2(qAbs(t->height() - 20 - 2 * oneLine) <= 1, qPrintable(QString::number(t->height())));
        QVERIFY(tapAway(t));
    }

    // A text of megabytes (a server's refusal froze the window for seconds and took hundreds of
    // MB) is cut, with an ellipsis, to 20,000 characters before it is laid out: an alert's
    // message, which scrolls, and a toast, which shows what fits in the window. Both stay inside
    // the window.
    void longTextIsCut_data()
    {
        QTest::addColumn<bool>("alert");
        QTest::addColumn<int>("limit");
        QTest::newRow("toast") << false << 20000;
        QTest::newRow("alert") << true << 20000;
    }
    void longTextIsCut()
    {
        QFETCH(bool, alert);
        QFETCH(int, limit);
        const QString text = QString("拒绝 refused ").repeated(150000);
        QVERIFY(text.toUtf8().size() > 1800000);
        QMToastRecorder rec;
        QWidget *box = nullptr;
        QString shown;
        if (alert) {
            auto *a = new QMAlertController("t", text);
            a->addAction("好", QMAlertController::Default);
            a->present(window);
            box = a->findChild<QWidget *>("alertBox");
            shown = a->message();
            QTRY_VERIFY(box->isVisible());
        } else {
            QMProgressHUD::showMsgWithoutView(text);
            QTRY_COMPARE(QMProgressHUD::toastWidgets().size(), 1);
            box = QMProgressHUD::toastWidgets().first();
            shown = static_cast<QLabel *>(box)->text();
            QCOMPARE(rec.messages(), QStringList{shown});
            // As tall as the window lets it be.
            QVERIFY(box->height() > window->height() - 100);
        }
        box->repaint();
        QCOMPARE(shown.size(), limit);
        QCOMPARE(shown.chopped(1), text.left(limit - 1));
        QVERIFY(shown.endsWith(QChar(0x2026)));
        QVERIFY(window->rect().contains(QRect(box->mapTo(window, QPoint(0, 0)), box->size())));
        for (auto *a : QMAlertController::visibleAlerts(window))
            a->dismiss();
    }

    // A text that is short enough shows whole; an alert's message of some thousand characters
    // too, scrolling inside the window.
    void readableTextShowsWhole()
    {
        const QString text = QString(200, QChar(0x4E2D));
        auto *a = new QMAlertController(text, text + text);
        QCOMPARE(a->title(), text);
        QCOMPARE(a->message(), text + text);
        delete a;
        const QString notes = QString("第1条 修复了一些问题\n").repeated(400);
        QVERIFY(notes.size() > 4000);
        a = new QMAlertController("版本更新", QString());
        a->setMessage(notes);
        a->addAction("好", QMAlertController::Default);
        a->present(window);
        QCOMPARE(a->message(), notes);
        auto *scroll = a->findChild<QScrollArea *>("alertMessageScroll");
        QVERIFY(scroll);
        QTRY_VERIFY(scroll->verticalScrollBar()->maximum() > 0);
        QWidget *box = a->findChild<QWidget *>("alertBox");
        QVERIFY(window->rect().contains(QRect(box->mapTo(window, QPoint(0, 0)), box->size())));
        a->dismiss();
        QMToastRecorder rec;
        QMProgressHUD::showMsgWithoutView(text);
        QVERIFY(rec.waitFor(text));
    }
};

QM_TEST(HUDTest)

namespace {
// The sample server on a thread of its own: it answers while the window's thread is held.
class ThreadedSampleServer
{
public:
    ThreadedSampleServer()
    {
        m_thread.start();
        auto *anchor = new QObject;
        anchor->moveToThread(&m_thread);
        QObject::connect(&m_thread, &QThread::finished, anchor, &QObject::deleteLater);
        m_anchor = anchor;
        QMetaObject::invokeMethod(
            anchor,
            [this] {
                m_server = new QMSampleServer;
                m_server->listen(0);
            },
            Qt::BlockingQueuedConnection);
    }
    ~ThreadedSampleServer()
    {
        QMetaObject::invokeMethod(m_anchor, [this] { delete m_server; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    QString endpoint() const { return m_server->endpoint(); }

private:
    QThread m_thread;
    QObject *m_anchor = nullptr;
    QMSampleServer *m_server = nullptr;
};

// The one request of the client that is out; null when there is not exactly one.
QNetworkReply *requestOut()
{
    QNetworkReply *out = nullptr;
    for (QNetworkReply *r : QMHTTPSessionManager::sharedClient()->findChildren<QNetworkReply *>()) {
        if (r->isFinished())
            continue;
        if (out)
            return nullptr;
        out = r;
    }
    return out;
}
} // namespace

// The daily sign-in's answer comes and is handled before anything else the call queued has run,
// as on a loaded machine whose window's thread is held while a quick server answers: the spinner
// it asked for still ends.
class HUDAnswerFirstTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<ThreadedSampleServer> server;

private slots:
    void initTestCase()
    {
        qmTestWindow();
        server = std::make_unique<ThreadedSampleServer>();
        QMSetDomainName(server->endpoint());
    }
    void cleanupTestCase() { server.reset(); }

    void spinnerEndsWhenTheAnswerIsHandledFirst()
    {
        qmResetClientState();
        QVERIFY(qmLogIn());
        QVERIFY(qmWaitUntil([] { return !QMProgressHUD::isSpinnerVisible() && !requestOut(); }));
        QMToastRecorder toasts;
        // Accepted, then refused: once a day.
        for (int i = 0; i < 2; ++i) {
            QSignalSpy shown(QMProgressHUD::shareQMProgressHUD(), &QMProgressHUD::spinnerShown);
            QSignalSpy hidden(QMProgressHUD::shareQMProgressHUD(), &QMProgressHUD::spinnerHidden);
            bool signedIn = false;
            QMMyAPIManager::userSignCompletionHandlerSuccess(
                QMCaller(QMFeedback::Spinner | QMFeedback::RefusalToast | QMFeedback::FailureToast),
                [&signedIn] { signedIn = true; }, nullptr);
            // A call with the token goes once the check of its endpoint answers: only that answer
            // is let in (an event of the check's own object).
            QDeadlineTimer checked(kQMTestWaitMs);
            while (!requestOut() && !checked.hasExpired()) {
                QCoreApplication::sendPostedEvents(
                    QCoreApplication::instance()->findChild<QObject *>("QMListenerOwner", Qt::FindDirectChildrenOnly), 0);
                QThread::msleep(1);
            }
            QPointer<QNetworkReply> reply = requestOut();
            QVERIFY(reply);
            // Only the request's own events run until its answer has been handled.
            QDeadlineTimer limit(kQMTestWaitMs);
            while (reply && !reply->isFinished() && !limit.hasExpired()) {
                QCoreApplication::sendPostedEvents(reply, 0);
                QThread::msleep(1);
            }
            QVERIFY(!reply || reply->isFinished());
            QCOMPARE(signedIn, i == 0);
            QCOMPARE(shown.count(), 0);
            QVERIFY(qmWaitUntil([&] { return shown.count() == 1 && hidden.count() == 1; }));
            QVERIFY(!QMProgressHUD::isSpinnerVisible());
        }
        QVERIFY(toasts.waitFor("今天已经签到过了"));
    }
};

QM_TEST(HUDAnswerFirstTest)
#include "tst_hud.moc"
