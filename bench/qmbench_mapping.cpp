// Mapping: a list answer of 10,000 game records (100 in a short run) turned into QMGameModel
// records (QMModelsFromJSON), against parsing the same body with QJsonDocument alone.
#include "QMBenchSupport.h"

#include "Class/Common/M/QMGameModel.h"
#include "Config/FoundationClass/QMRootModel.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Fixed at start-up from QM_BENCH_SHORT; listBody, timeParse and timeMapping all check against it.
const int kRecords = qmbSize(10000, 100);

// A list answer shaped like the server's game lists.
QByteArray listBody()
{
    QJsonArray list;
    for (int i = 0; i < kRecords; ++i) {
        // Ids count up from 100000, so the last record's id is 100000 + kRecords − 1, e.g. 109999
        // in a full run; timeMapping checks that value to see the order survived.
        const QString id = QString::number(100000 + i);
        list.append(QJsonObject{
            {QStringLiteral("id"), id},
            {QStringLiteral("name"), QStringLiteral("游戏 %1").arg(i)},
            {QStringLiteral("logo"), QStringLiteral("http://127.0.0.1:8650/images/game-%1.png").arg(id)},
            {QStringLiteral("star"), QString::number(i % 60)},
            {QStringLiteral("downloadcount"), QString::number(i * 37)},
            {QStringLiteral("size"), QStringLiteral("%1M").arg(20 + i % 300)},
            {QStringLiteral("downurl"), QStringLiteral("https://example.com/download/") + id},
            {QStringLiteral("iosdownurl"), QStringLiteral("https://example.com/ios/") + id},
            {QStringLiteral("appid"), id},
            {QStringLiteral("daibi"), i % 3 == 0 ? QJsonValue(1) : QJsonValue(0)},
        });
    }
    // Compact output keeps whitespace out of the body both sides parse.
    return QJsonDocument(QJsonObject{{QStringLiteral("status"), 1}, {QStringLiteral("totalpage"), 1},
                                     {QStringLiteral("list"), list}})
        .toJson(QJsonDocument::Compact);
}

double timeParse(const QByteArray &body)
{
    const double start = qmbNowMs();
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    const double ms = qmbNowMs() - start;
    // The count check runs after the clock stops, so it is not part of the figure.
    if (doc.object().value(QStringLiteral("list")).toArray().size() != kRecords)
        qmbFail(QStringLiteral("parse lost records"));
    return ms;
}

double timeMapping(const QByteArray &body)
{
    const double start = qmbNowMs();
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    // Timed from raw body to records, parse included, so the gap to timeParse is the mapping's own
    // cost.
    const QList<QMGameModel> records = QMModelsFromJSON<QMGameModel>(QMJson::array(doc.object(), QStringLiteral("list")));
    const double ms = qmbNowMs() - start;
    if (records.size() != kRecords || records.last().ID != QString::number(100000 + kRecords - 1))
        qmbFail(QStringLiteral("mapping lost records"));
    return ms;
}

} // namespace

int main(int argc, char *argv[])
{
    // A QCoreApplication suffices: nothing here shows a window or waits on events.
    QCoreApplication app(argc, argv);
    // The body is built once, and both sides read the same bytes.
    const QByteArray body = listBody();
    // One round each first, so neither side pays for first use.
    timeParse(body);
    timeMapping(body);
    // Each figure is one timed run, not a median; the client side goes first.
    qmbReport("mapping.client", timeMapping(body));
    qmbReport("mapping.floor", timeParse(body));
    return 0;
}
