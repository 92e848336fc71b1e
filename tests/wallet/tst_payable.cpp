#include "QMTestSupport.h"

#include "Class/My/Support/QMBehaviorFormSupport.h"

#include <QElapsedTimer>
#include <optional>

// What the sample server charges for vouchers of a game, and how it prints an amount.
std::optional<long long> QMSampleWalletVoucherCost(const QString &appid, long long cents);
QString QMSampleWalletMoney(long long cents);

// The amount to pay that the voucher forms show: the order the server makes for it asks the same,
// so that the pay screen's check lets it through to the cashier.
class PayableAmountTest : public QObject
{
    Q_OBJECT

private slots:
    void payable_data()
    {
        QTest::addColumn<QString>("percent");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("held");
        QTest::addColumn<bool>("deduct");
        QTest::addColumn<QString>("shown");
        QTest::newRow("0.3 x 7: 2.1 + 0.004") << "0.3" << "7" << "" << false << "2.10";
        QTest::newRow("1 x 2.005") << "1" << "2.005" << "" << false << "2.01";
        QTest::newRow("1 x 0.125: 0.13, not 0.12") << "1" << "0.125" << "" << false << "0.13";
        QTest::newRow("1.5 x 10") << "1.5" << "10" << "" << false << "15.00";
        QTest::newRow("0.5 x 3") << "0.5" << "3" << "" << false << "1.50";
        QTest::newRow("empty amount") << "0.8" << "" << "" << false << "0.00";
        QTest::newRow("lone point") << "1" << "." << "" << false << "0.00";
        QTest::newRow("no game") << "" << "100" << "" << false << "0.00";
        QTest::newRow("leading number of a text") << "0.8元" << "12.5元" << "" << false << "10.00";
        // Single precision went a cent astray from here on.
        QTest::newRow("0.8 x 16384.04") << "0.8" << "16384.04" << "" << false << "13107.24";
        QTest::newRow("0.8 x 16384.05, the first a cent off") << "0.8" << "16384.05" << "" << false << "13107.24";
        QTest::newRow("0.8 x 16386.55") << "0.8" << "16386.55" << "" << false << "13109.24";
        QTest::newRow("1 x 32768.01, the first a cent off") << "1" << "32768.01" << "" << false << "32768.01";
        QTest::newRow("0.8 x 50000, the server's limit") << "0.8" << "50000" << "" << false << "40000.00";
        QTest::newRow("0.5 x 49999.99") << "0.5" << "49999.99" << "" << false << "25000.00";
        QTest::newRow("held take part") << "0.8" << "16400.05" << "15.00" << true << "13108.04";
        QTest::newRow("held cover it") << "0.5" << "20" << "30" << true << "0.00";
        QTest::newRow("held, switch off") << "0.8" << "50" << "30" << false << "40.00";
        // Exactly half a cent: as "%.2f" rounds an exact half, to the even cent.
        QTest::newRow("half a cent, to even below") << "1" << "0.121" << "" << false << "0.12";
        QTest::newRow("half a cent, to even above") << "1" << "0.131" << "" << false << "0.14";
        QTest::newRow("negative amount") << "0.8" << "-5" << "" << false << "-4.00";
        QTest::newRow("far past any amount") << "1" << "123456789012345678901234567890.01" << "" << false
                                             << "123456789012345678901234567890.01";
    }
    void payable()
    {
        QFETCH(QString, percent);
        QFETCH(QString, amount);
        QFETCH(QString, held);
        QFETCH(bool, deduct);
        QFETCH(QString, shown);
        QCOMPARE(QMBehaviorForm::payableText(amount, percent, held, deduct), shown);
    }

    // Amounts an order may ask for, up to the server's limit, at each rate the server offers: the
    // amount shown is the one the server's order asks. Every cent where single precision changed
    // its step (16384, 32768) and up to the limit; elsewhere every 19th cent, which meets every
    // ending of the cents (all five million took some 25 seconds).
    void agreesWithTheServer_data()
    {
        QTest::addColumn<QString>("appid");
        QTest::addColumn<QString>("percent");
        QTest::newRow("星海纪元, 0.8") << "101" << "0.8";
        QTest::newRow("剑影江湖, 0.5") << "102" << "0.5";
        QTest::newRow("萌宠物语, 1") << "103" << "1";
    }
    void agreesWithTheServer()
    {
        QFETCH(QString, appid);
        QFETCH(QString, percent);
        constexpr long long kLimitCents = 5000000;
        const auto near = [](long long cents) {
            for (const long long edge : {1638400LL, 3276800LL, kLimitCents})
                if (cents > edge - 10000 && cents < edge + 10000)
                    return true;
            return false;
        };
        QElapsedTimer took;
        took.start();
        long long asked = 0, differ = 0;
        QString first;
        for (long long cents = 1; cents <= kLimitCents; ++cents) {
            if (cents % 19 != 0 && !near(cents))
                continue;
            ++asked;
            const QString amount = QString::number(cents / 100) + QLatin1Char('.') +
                                   QString::number(cents % 100).rightJustified(2, QLatin1Char('0'));
            const QString ordered = QMSampleWalletMoney(*QMSampleWalletVoucherCost(appid, cents));
            if (QMBehaviorForm::payableText(amount, percent, QString(), false) != ordered && differ++ == 0)
                first = amount;
        }
        qInfo("%lld amounts in %lld ms", asked, took.elapsed());
        QVERIFY2(differ == 0, qPrintable(QStringLiteral("%1 differ, the first %2").arg(differ).arg(first)));
    }
};

QM_TEST(PayableAmountTest)
#include "tst_payable.moc"
