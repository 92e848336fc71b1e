#include "QMTestSupport.h"

#include "QMConst.h"
#include "QMAlertController.h"
#include "QMProgressHUD.h"

#include <QPointer>
#include <QLabel>
#include <QLineEdit>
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
        QTest::qWait(20);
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

        // A click lands on the mask, not on the button under it.
        const QPoint p = button->mapTo(window, button->rect().center());
        QWidget *hit = window->childAt(p);
        QCOMPARE(hit, QMProgressHUD::spinnerWidget());
        QTest::mouseClick(hit, Qt::LeftButton, {}, QMProgressHUD::spinnerWidget()->mapFrom(window, p));
        QCOMPARE(clicks, 0);

        field->setFocus();
        QTest::keyClicks(field, "abc");
        QCOMPARE(field->text(), QString());

        QMProgressHUD::hideHUD();
        QTRY_VERIFY(!QMProgressHUD::isSpinnerVisible());
        QTest::keyClicks(field, "abc");
        QCOMPARE(field->text(), QString("abc"));
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(clicks, 1);
    }

    void passThroughSpinner()
    {
        QMProgressHUD::showAnimationHUD();
        QTRY_VERIFY(QMProgressHUD::isSpinnerVisible());
        QVERIFY(!QMProgressHUD::isSpinnerBlocking());
        const QPoint p = button->mapTo(window, button->rect().center());
        QCOMPARE(window->childAt(p), button);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(clicks, 1);
        QTest::keyClicks(field, "x");
        QCOMPARE(field->text(), QString("x"));
    }

    void oneHideEndsManyShows()
    {
        QMProgressHUD::showProgressCircleHUD();
        QMProgressHUD::showAnimationHUD(); // replaces the mask only
        QMProgressHUD::showProgressCircleHUD();
        QMProgressHUD::hideHUD(); // queued after the shows
        QTest::qWait(30);
        QVERIFY(!QMProgressHUD::isSpinnerVisible());
        QSignalSpy hidden(QMProgressHUD::shareQMProgressHUD(), &QMProgressHUD::spinnerHidden);
        QMProgressHUD::hideHUD(); // nothing to hide
        QTest::qWait(30);
        QCOMPARE(hidden.count(), 0);
    }

    void toasts()
    {
        QMToastRecorder rec;
        QMProgressHUD::showMsgWithoutView("第一条");
        QMProgressHUD::showNoNetworkMsg();
        QTRY_COMPARE(QMProgressHUD::toastWidgets().size(), 2);
        QCOMPARE(rec.messages(), QStringList({"第一条", kQMNoNetworkMsg}));
        for (QWidget *t : QMProgressHUD::toastWidgets()) {
            QVERIFY((t->geometry().center() - window->rect().center()).manhattanLength() <= 2);
            QVERIFY(t->width() <= 250 + 40);
        }
        // They leave by themselves after about 1.2 s plus the fades.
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

    // A text of megabytes (a server's refusal froze the window for seconds and took hundreds of
    // MB) is cut, with an ellipsis, before it is laid out: a toast to a readable length, an
    // alert's message, which scrolls, to 20,000 characters. Both stay inside the window.
    void longTextIsCut_data()
    {
        QTest::addColumn<bool>("alert");
        QTest::addColumn<int>("limit");
        QTest::newRow("toast") << false << 200;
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
#include "tst_hud.moc"
