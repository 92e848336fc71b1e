#include "QMChannelTestSupport.h"

#include "Class/My/C/Channel/QMChannelOrderDetailClickViewController.h"
#include "Class/My/C/Channel/QMChannelOrderViewController.h"
#include "Platform/QMRefreshHeader.h"
#include "Platform/QMRootTableViewCell.h"
#include "Platform/QMTableView.h"

#include <QLabel>
#include <QPushButton>

using Row = QMChannelOrderDetailClickViewController::Row;

// The detail of an order, a user or a role: opened from its list's row with that row's own id,
// asked with its own key, shown with the captions of its kind.
class ChannelDetailTest : public QMServerTest
{
    Q_OBJECT
    std::unique_ptr<QMScreenHost> host;

    // Opens the list of `type`, taps row `row` and waits for the detail's answer.
    QMChannelOrderDetailClickViewController *openDetail(int type, int row, const QString &op)
    {
        host = std::make_unique<QMScreenHost>();
        auto *list = host->push(new QMChannelOrderViewController(type));
        qmWaitUntil([&] { return list->dataArray().size() == 10 && !list->refreshHeader()->isRefreshing(); });
        list->tableView()->scrollToRowAtIndexPath(row);
        qmWaitUntil([&] { return list->tableView()->cellForRowAtIndexPath(row) != nullptr; });
        qmTap(list->tableView()->cellForRowAtIndexPath(row));
        auto *detail = host->waitForTop<QMChannelOrderDetailClickViewController>();
        if (detail)
            qmWaitUntil([&] { return (*server)->requestsFor("channel", op).size() == 1; });
        return detail;
    }

    void setUpCase() override { QVERIFY(qmLogInChannelMember()); }
    void tearDownCase() override { host.reset(); }

private slots:
    void eachKind_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("title");
        // Rows: value label, caption ("" keeps the screen's own), value.
        QTest::addColumn<QList<QStringList>>("rows");
        QTest::addColumn<QList<int>>("hidden");
        QTest::newRow("order") << 0 << 0 << "chargedetail" << "orderid" << "CO2026001" << "订单详情"
                               << QList<QStringList>{{"0", "下单时间", "2026-11-01 10:10"},
                                                     {"1", "订单号", "CO2026001"},
                                                     {"2", "渠道ID", "301"},
                                                     {"7", "订单金额", "6.00"},
                                                     {"8", "实付金额", "5.00"},
                                                     {"9", "代金券", "1.00"},
                                                     {"11", "佣金", "1.50"}}
                               << QList<int>{};
        QTest::newRow("user") << 1 << 1 << "userdetail" << "channeluid" << "5002" << "用户详情"
                              << QList<QStringList>{{"0", "注册时间", "2026-11-02 11:11"},
                                                    {"1", "注册IP", "10.1.21.101"},
                                                    {"2", "登录IP", "10.4.24.104"},
                                                    {"7", "推广渠道", "推广渠道2号"},
                                                    {"8", "渠道ID", "302"},
                                                    {"9", "IMEI", "860000000001001"},
                                                    {"10", "", ""}}
                              << QList<int>{10, 11};
        QTest::newRow("user with IMSI") << 1 << 0 << "userdetail" << "channeluid" << "5001" << "用户详情"
                                        << QList<QStringList>{{"10", "IMSI", "460000000001000"}} << QList<int>{11};
        QTest::newRow("role") << 2 << 2 << "chardetail" << "roleid" << "7003" << "角色详情"
                              << QList<QStringList>{{"0", "创建时间", "2026-11-03 12:12"},
                                                    {"2", "渠道ID", "303"},
                                                    {"6", "服务区", "3区"},
                                                    {"7", "角色名", "角色3"},
                                                    {"8", "等级", "16"},
                                                    {"9", "", "代金券"}}
                              << QList<int>{9, 10, 11};
    }
    // A row hands its own id (an order's `orderid`, a user's `uid`, a role's `id`); the detail is
    // asked with its op and key, signed, and shows its kind's captions and values, each value on
    // its caption's line. A hidden caption leaves its value where it was, with the text it had (a
    // role's voucher word).
    void eachKind()
    {
        QFETCH(int, type);
        QFETCH(int, row);
        QFETCH(QString, op);
        QFETCH(QString, key);
        QFETCH(QString, id);
        QFETCH(QString, title);
        QFETCH(QList<QStringList>, rows);
        QFETCH(QList<int>, hidden);
        auto *detail = openDetail(type, row, op);
        QVERIFY(detail);
        QCOMPARE(host->nav->navigationBar()->titleLabel()->text(), title);
        const QMRecordedRequest r = (*server)->requestsFor("channel", op).first();
        QCOMPARE(r.value(key), id);
        QCOMPARE(r.value("sign"), qmChannelSign(op));
        for (const char *other : {"orderid", "channeluid", "roleid"})
            QCOMPARE(r.has(other), other == key);
        QTRY_COMPARE(detail->valueLabel(Row::UID)->text().isEmpty(), false);
        for (const QStringList &expected : rows) {
            const Row row = Row(expected.at(0).toInt());
            if (!expected.at(1).isEmpty())
                QCOMPARE(detail->captionLabel(row)->text(), expected.at(1));
            if (!hidden.contains(int(row)))
                QVERIFY(detail->captionLabel(row)->isVisible());
            QCOMPARE(detail->valueLabel(row)->text(), expected.at(2));
        }
        for (int row = 0; row < Row::RowCount; ++row) {
            QLabel *caption = detail->captionLabel(Row(row));
            QLabel *value = detail->valueLabel(Row(row));
            QCOMPARE(caption->isVisible(), !hidden.contains(row));
            QVERIFY(value->isVisible());
            if (caption->isVisible())
                QVERIFY(qAbs(caption->geometry().center().y() - value->geometry().center().y()) <= 2);
        }
    }

    // A failed request covers the screen with the no-network view; its button asks again with
    // the same kind and id.
    void failureOffersARetry()
    {
        qmCan(**server, "channel", "chardetail", "http 500", 1);
        auto *detail = openDetail(2, 0, "chardetail");
        QVERIFY(detail);
        QVERIFY(qmWaitUntil([&] { return detail->againBtn() && detail->againBtn()->isVisible(); }));
        qmTap(detail->againBtn());
        QTRY_COMPARE((*server)->requestsFor("channel", "chardetail").size(), 2);
        QCOMPARE((*server)->requestsFor("channel", "chardetail").last().value("roleid"), QString("7001"));
        QTRY_COMPARE(detail->valueLabel(Row::UserName)->text(), QString("1区"));
    }

    // An accepted answer without a record empties the values the kind sets; the IMSI caption
    // stays.
    void acceptedWithoutARecord()
    {
        qmCan(**server, "channel", "userdetail", R"({"status":1,"totalpage":0,"content":{"uid":"9"}})", 1);
        auto *detail = openDetail(1, 0, "userdetail");
        QVERIFY(detail);
        QTRY_COMPARE(detail->captionLabel(Row::Time)->text(), QString("注册时间"));
        QCOMPARE(detail->valueLabel(Row::UID)->text(), QString());
        QVERIFY(detail->captionLabel(Row::Accountbalance)->isVisible());
        QVERIFY(!detail->captionLabel(Row::Brokerage)->isVisible());
    }
};

QM_TEST(ChannelDetailTest)
#include "tst_channeldetail.moc"
