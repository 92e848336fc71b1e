#include "QMScreenTestSupport.h"

#include "Platform/QMAlertController.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

// An alert that comes while the user types into a form (an answer that arrived meanwhile): the
// keys of that typing answer nothing, however they fall, and once it closes the focus is back in
// the field the typing was in, with its text as it was.
class AlertKeysTest : public QObject
{
    Q_OBJECT
    QWidget *window = nullptr;
    QLineEdit *account = nullptr;
    QLineEdit *again = nullptr;
    // The keyboard's clock: when the typist's last key was made.
    ulong stamp = 100000;
    int read = 0;

    // A key as the keyboard hands it to the window, made `afterMs` after the last one.
    void key(Qt::Key key, const QString &text = QString(), int afterMs = 120)
    {
        stamp += ulong(afterMs);
        qmKeyClickMadeAt(window, key, stamp, text);
    }
    void type(const QString &text) { qmTypeAt(window, text, stamp); }
    QMAlertController *present()
    {
        auto *alert = new QMAlertController(QStringLiteral("交易结果"), QStringLiteral("上一笔平台币兑换代金券(8.00)已完成"));
        alert->addAction(QStringLiteral("知道了"), QMAlertController::Cancel, [this] { ++read; });
        alert->present(window);
        return alert;
    }
    static bool shows(const QPointer<QMAlertController> &alert) { return alert && alert->isVisible(); }

private slots:
    void initTestCase()
    {
        window = new QWidget;
        window->resize(kQMDefaultWindowWidth, kQMDefaultWindowHeight);
        auto *layout = new QVBoxLayout(window);
        account = new QLineEdit(window);
        again = new QLineEdit(window);
        layout->addWidget(account);
        layout->addWidget(again);
        layout->addStretch(1);
        window->show();
        window->activateWindow();
        QVERIFY(qmWaitUntil([&] { return window->isActiveWindow(); }));
    }
    void cleanupTestCase() { delete window; }
    void init()
    {
        for (QMAlertController *a : QMAlertController::visibleAlerts(window))
            a->dismiss();
        QVERIFY(qmWaitUntilQuiet());
        account->setText("player1");
        again->clear();
        again->show();
        again->setFocus();
        QTRY_VERIFY(again->hasFocus());
        read = 0;
    }

    // The typist is at 确认账号 when the alert comes, and goes on: letters, Tab, Return, Escape,
    // Space; or a key comes the moment it showed. None closes it. Once the keyboard has been
    // quiet a moment, Return reads it; the typing goes on in 确认账号, after what it held.
    void keysOfTheTypingAnswerNothing_data()
    {
        QTest::addColumn<bool>("typingBefore");
        QTest::addColumn<QString>("keys"); // the keys after it came: a letter, or R, E, T, S
        QTest::newRow("Return typed on") << true << "pl1R";
        QTest::newRow("Tab to the next field, Return") << true << "TplayR";
        QTest::newRow("Escape") << true << "E";
        QTest::newRow("Tab to its action, Space") << true << "TS";
        QTest::newRow("Return at once, no typing before") << false << "R";
    }
    void keysOfTheTypingAnswerNothing()
    {
        QFETCH(bool, typingBefore);
        QFETCH(QString, keys);
        if (typingBefore)
            type("play");
        QCOMPARE(again->text(), typingBefore ? QString("play") : QString());
        QPointer<QMAlertController> alert = present();
        QVERIFY(alert->hasFocus());
        for (const QChar c : keys) {
            if (c == 'R')
                key(Qt::Key_Return);
            else if (c == 'E')
                key(Qt::Key_Escape);
            else if (c == 'T')
                key(Qt::Key_Tab);
            else if (c == 'S')
                key(Qt::Key_Space, " ");
            else
                type(QString(c));
            QCoreApplication::sendPostedEvents();
        }
        QVERIFY(shows(alert));
        QCOMPARE(read, 0);
        QVERIFY(alert->hasFocus());
        QVERIFY(!alert->keysArmed());

        // Read it after a pause, with Return.
        QVERIFY(qmWaitUntil([&] { return alert->keysArmed(); }));
        key(Qt::Key_Return, QString(), 1500);
        QTRY_VERIFY(!shows(alert));
        QCOMPARE(read, 1);
        QVERIFY(again->hasFocus());
        QVERIFY(!again->hasSelectedText());
        const QString before = again->text();
        type("er1");
        QCOMPARE(again->text(), before + "er1");
        QCOMPARE(account->text(), QString("player1"));
    }

    // Keys the keyboard made close together are one burst, even when the window was busy between
    // them and got round to the second long after the first.
    void burstHandedOverLate()
    {
        type("pl");
        QPointer<QMAlertController> alert = present();
        type("a");
        QVERIFY(qmWaitUntil([&] { return alert->keysArmed(); }));
        key(Qt::Key_Return, QString(), 120);
        QCoreApplication::sendPostedEvents();
        QVERIFY(shows(alert));
        QVERIFY(qmWaitUntil([&] { return alert->keysArmed(); }));
        key(Qt::Key_Return, QString(), 1500);
        QTRY_VERIFY(!shows(alert));
        QCOMPARE(read, 1);
        QVERIFY(again->hasFocus());
        QCOMPARE(again->text(), QString("pl"));
    }

    // A tap reads it at once, as before. The focus goes back to the field it left, or, where that
    // field has gone, to no widget: never to another field, whose text the next keys would replace.
    void tapReadsItAtOnce_data()
    {
        QTest::addColumn<bool>("fieldGone");
        QTest::newRow("the field still there") << false;
        QTest::newRow("the field gone meanwhile") << true;
    }
    void tapReadsItAtOnce()
    {
        QFETCH(bool, fieldGone);
        type("play");
        QPointer<QMAlertController> alert = present();
        if (fieldGone)
            again->hide();
        qmTap(alert->actionButton(QStringLiteral("知道了")));
        QTRY_VERIFY(!shows(alert));
        QCOMPARE(read, 1);
        if (fieldGone) {
            QCOMPARE(window->focusWidget(), nullptr);
            QVERIFY(!account->hasSelectedText());
        } else {
            QVERIFY(again->hasFocus());
            QVERIFY(!again->hasSelectedText());
        }
        type("er1");
        QCOMPARE(account->text(), QString("player1"));
        QCOMPARE(again->text(), fieldGone ? QString("play") : QString("player1"));
    }
};

QM_TEST(AlertKeysTest)
#include "tst_alertkeys.moc"
