/*
 * Tests the shared login object: init calls qmResetClientState before each test, then the tests
 * check that the object's own properties notify on every write and that a fresh shared instance
 * starts empty.
 */
#include "QMTestSupport.h"

#include "Class/My/M/QMLoignModel.h"

#include <QMetaProperty>

class SessionTest : public QObject
{
    Q_OBJECT
private slots:
    void init() { qmResetClientState(); }

    // Every field notifies on every assignment, also one that leaves the value as it was.
    void everyAssignmentNotifies()
    {
        QMLoignModel *s = QMLoignModel::shareQMLogin();
        const QMetaObject *mo = s->metaObject();
        int checked = 0;
        // propertyOffset skips properties inherited from QObject, such as objectName.
        for (int i = mo->propertyOffset(); i < mo->propertyCount(); ++i) {
            const QMetaProperty p = mo->property(i);
            QVERIFY2(p.hasNotifySignal(), p.name());
            QSignalSpy spy(s, p.notifySignal());
            // Bool properties get true and all others get a string, which then reads back
            // unchanged.
            const QVariant value = p.metaType().id() == QMetaType::Bool ? QVariant(true) : QVariant(QString("v"));
            QVERIFY(p.write(s, value));
            QVERIFY(p.write(s, value));
            QCOMPARE(spy.count(), 2);
            QCOMPARE(p.read(s), value);
            ++checked;
        }
        // Adding or removing a property fails here until this count is updated.
        QCOMPARE(checked, 17);
    }

    void startsEmpty()
    {
        QMLoignModel *s = QMLoignModel::shareQMLogin();
        QVERIFY(s->uid().isNull());
        QVERIFY(s->token().isNull());
        QVERIFY(!s->isLogin());
        QVERIFY(!s->isShiMingRenZheng());
        // A second call must return the same pointer.
        QCOMPARE(QMLoignModel::shareQMLogin(), s);
    }
};

QM_TEST(SessionTest)
#include "tst_session.moc"
