// A paged list for exercising list paging: `ac` "pagedlist" with `pages` (the total, 5 unless
// given) and `page` (absent for the first). Ten game records a page unless `pagesize` says
// otherwise (1 to 100), in the order the server would give; `pages` 0 answers the empty list with
// `totalpage` 0.
#include "QMSampleServer.h"

#include <QJsonArray>

namespace {
constexpr int kPageSize = 10;
constexpr int kDefaultPages = 5;
constexpr int kMaxPageSize = 100;
} // namespace

void QMRegisterListRoutes(QMSampleServer &server)
{
    server.addHandler(QStringLiteral("pagedlist"), [&server](const QMRecordedRequest &r) {
        const int pages = r.has(QStringLiteral("pages")) ? r.value(QStringLiteral("pages")).toInt() : kDefaultPages;
        const int page = r.has(QStringLiteral("page")) ? r.value(QStringLiteral("page")).toInt() : 1;
        const int pageSize = r.has(QStringLiteral("pagesize"))
                                 ? qBound(1, r.value(QStringLiteral("pagesize")).toInt(), kMaxPageSize)
                                 : kPageSize;
        QJsonArray list;
        if (pages > 0 && page >= 1 && page <= pages) {
            for (int i = 0; i < pageSize; ++i) {
                const QString id = QStringLiteral("%1-%2").arg(page).arg(i + 1);
                list.append(QJsonObject{
                    {QStringLiteral("id"), id},
                    {QStringLiteral("name"), QStringLiteral("游戏 %1").arg(id)},
                    {QStringLiteral("logo"), server.imageURL(QStringLiteral("game-") + id)},
                    {QStringLiteral("star"), QString::number((page * 7 + i * 9) % 60)},
                    {QStringLiteral("downloadcount"), QString::number(page * 12345 + i)},
                    {QStringLiteral("size"), QStringLiteral("%1M").arg(20 + i)},
                    {QStringLiteral("downurl"), QStringLiteral("https://example.com/download/") + id},
                });
            }
        }
        return QJsonObject{{QStringLiteral("status"), 1}, {QStringLiteral("totalpage"), qMax(0, pages)},
                           {QStringLiteral("list"), list}};
    });
}
