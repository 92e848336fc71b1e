// Lists: 50 pages of 20 rows (3 in a short run) loaded by load-more in a paged list screen (the time
// from the pull to the new rows in the list, per page), against a bare request and parse of the
// same page; then the time to paint while scrolling through all the rows, against a QListWidget
// of as many rows scrolled the same way.
#include "QMBenchSupport.h"

#include "Config/QMConst.h"
#include "Class/Common/M/QMGameModel.h"
#include "Class/Common/V/QMGameTableViewCell.h"
#include "Config/FoundationClass/Network/QMHTTPSessionManager.h"
#include "Platform/QMImageLoader.h"
#include "Platform/QMRefreshFooter.h"
#include "Platform/QMRefreshHeader.h"
#include "Config/FoundationClass/Refresh/QMRefreshTableViewController.h"
#include "Config/FoundationClass/QMRootModel.h"
#include "Platform/QMTableView.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListWidget>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QScrollBar>
#include <QUrl>
#include <QWheelEvent>
#include <algorithm>

namespace {

const int kPages = qmbSize(50, 3);
constexpr int kPageSize = 20;
const int kRows = kPages * kPageSize;
constexpr int kScrollStep = 40;   // pixels a frame
constexpr int kListHeight = 554;  // the client's window between its bars

const QString kPagesText = QString::number(kPages);
const QString kPageSizeText = QString::number(kPageSize);

// A list screen as every paged list is written: its request, its row, nothing more.
class GameList : public QMPagedTableViewController<QMGameModel>
{
protected:
    void setupTableView() override
    {
        tableView()->setRowHeight(kQMGameCellHeight);
        tableView()->registerClass<QMGameTableViewCell>(kQMGameCellIdentifier);
    }
    QMRootTableViewCell *cellForRowAtIndexPath(int row) override
    {
        auto *cell = static_cast<QMGameTableViewCell *>(tableView()->dequeueReusableCellWithIdentifier(kQMGameCellIdentifier));
        cell->setCellModel(dataArray().at(row));
        return cell;
    }
    void fetchPage(int page, QMListSuccessBlock<QMGameModel> success, QMFailureBlock failure) override
    {
        QVariantMap form{{QStringLiteral("ac"), QStringLiteral("pagedlist")},
                         {QStringLiteral("pages"), kPagesText},
                         {QStringLiteral("pagesize"), kPageSizeText}};
        if (page != 0)
            form.insert(QStringLiteral("page"), QString::number(page));
        QMHTTPSessionManager::GETWithParameters(
            form,
            [page, success](const QJsonValue &answer) {
                const int total = int(QMJson::integer(answer, QStringLiteral("totalpage")));
                success(kQMListStateData, QMModelsFromJSON<QMGameModel>(QMJson::array(answer, QStringLiteral("list"))),
                        total, page + 1);
            },
            failure);
    }
};

// The user, at the end of the list, wheels on past it.
void pullUp(QMTableView *table)
{
    const QPointF pos(table->viewport()->width() / 2.0, table->viewport()->height() / 2.0);
    QWheelEvent ev(pos, table->viewport()->mapToGlobal(pos), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
    QApplication::sendEvent(table->viewport(), &ev);
}

// Waits until no picture has arrived for a while.
void waitForPictures()
{
    constexpr int kQuietMs = 60;
    double last = qmbNowMs();
    QObject listening; // ends the connection with this function
    QObject::connect(QMImageLoader::shared(), &QMImageLoader::imageLoaded, &listening, [&last] { last = qmbNowMs(); });
    qmbWaitUntil([&] { return qmbNowMs() - last > kQuietMs; });
}

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v.at(v.size() / 2);
}

// Scrolls from top to bottom a step at a time, painting each frame; the mean time of a frame.
double scrollThrough(QAbstractScrollArea *area)
{
    QScrollBar *bar = area->verticalScrollBar();
    bar->setValue(0);
    QCoreApplication::processEvents();
    double painting = 0;
    int frames = 0;
    for (int v = 0; v <= bar->maximum(); v += kScrollStep) {
        const double start = qmbNowMs();
        bar->setValue(v);
        area->viewport()->repaint();
        painting += qmbNowMs() - start;
        ++frames;
        // Queued work (picture requests) runs between frames, outside the measure.
        QCoreApplication::processEvents();
    }
    return frames ? painting / frames : 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QMSetDomainName(qmbEndpoint());

    GameList list;
    list.resize(kQMDefaultWindowWidth, kListHeight);
    list.show();
    if (!qmbWaitUntil([&] { return list.dataArray().size() == kPageSize && !list.refreshHeader()->isRefreshing(); }))
        qmbFail(QStringLiteral("the first page never came"));
    QMTableView *table = list.tableView();

    // Load-more, page by page: from the pull to the new rows in the list.
    QList<double> perPage;
    for (int page = 2; page <= kPages; ++page) {
        // The user scrolls to the end; the rows in sight ask the same server for their pictures,
        // which are not part of load-more.
        table->verticalScrollBar()->setValue(table->verticalScrollBar()->maximum());
        waitForPictures();
        const double start = qmbNowMs();
        pullUp(table);
        if (!qmbWaitUntil([&] {
                return table->numberOfRows() == page * kPageSize && !list.refreshFooter()->isRefreshing();
            }))
            qmbFail(QStringLiteral("page %1 never came").arg(page));
        perPage << qmbNowMs() - start;
    }
    qmbReport("listpage.client", median(perPage));

    // The same pages asked bare and parsed.
    QNetworkAccessManager bare;
    QList<double> barePage;
    for (int page = 2; page <= kPages; ++page) {
        QVariantMap form{{QStringLiteral("ac"), QStringLiteral("pagedlist")},
                         {QStringLiteral("pages"), kPagesText},
                         {QStringLiteral("pagesize"), kPageSizeText},
                         {QStringLiteral("page"), QString::number(page)},
                         {QStringLiteral("from"), QStringLiteral("ios")},
                         {QStringLiteral("version"), kQMVersion_API}};
        QUrl url(qmbEndpoint());
        url.setQuery(QString::fromLatin1(QMHTTPSessionManager::formEncode(form)), QUrl::StrictMode);
        const double start = qmbNowMs();
        QNetworkReply *reply = bare.get(QNetworkRequest(url));
        double end = -1;
        QObject::connect(reply, &QNetworkReply::finished, reply, [reply, &end] {
            reply->deleteLater();
            if (QJsonDocument::fromJson(reply->readAll()).object().value(QStringLiteral("list")).toArray().size() != kPageSize)
                qmbFail(QStringLiteral("bare page failed"));
            end = qmbNowMs();
        });
        if (!qmbWaitUntil([&] { return end >= 0; }))
            qmbFail(QStringLiteral("bare page never came"));
        barePage << end - start;
    }
    qmbReport("listpage.floor", median(barePage));

    if (table->numberOfRows() != kRows)
        qmbFail(QStringLiteral("the list holds %1 rows").arg(table->numberOfRows()));
    scrollThrough(table); // a first pass makes the cells the pool keeps
    qmbReport("scroll.client", scrollThrough(table));

    // Qt's own list of as many rows of the same height, with a picture and two lines each.
    QListWidget plain;
    plain.resize(kQMDefaultWindowWidth, kListHeight);
    plain.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    plain.setUniformItemSizes(true);
    plain.setIconSize(QSize(60, 60));
    QPixmap icon(60, 60);
    icon.fill(Qt::lightGray);
    for (int i = 0; i < kRows; ++i) {
        const QMGameModel &g = list.dataArray().at(i);
        auto *item = new QListWidgetItem(QIcon(icon), g.name + QLatin1Char('\n') + g.size + QStringLiteral(" | ") + g.downloadcount);
        item->setSizeHint(QSize(kQMDefaultWindowWidth, kQMGameCellHeight));
        plain.addItem(item);
    }
    plain.show();
    qmbWaitUntil([&] { return plain.isVisible(); });
    scrollThrough(&plain);
    qmbReport("scroll.floor", scrollThrough(&plain));
    return 0;
}
