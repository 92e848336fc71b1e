#include "QMBadAnswers.h"
#include "QMScreenTestSupport.h"

#include "Class/Game/C/QMClassifyGameViewController.h"
#include "Class/Game/C/QMClassifyViewController.h"
#include "Class/Game/C/QMGameCommentViewController.h"
#include "Class/Game/C/QMGameDetailViewController.h"
#include "Class/Game/C/QMGameTableViewController.h"
#include "Class/My/APIManager/Channel/QMChannelEarningsAPIManager.h"
#include "Class/Game/APIManager/QMGameDetailAPIManager.h"
#include "Class/Gift/APIManager/QMGiftAPIManager.h"
#include "Class/Gift/C/QMGiftDetailViewController.h"
#include "Class/Gift/C/QMGiftTableViewController.h"
#include "Config/FoundationClass/Network/QMHTTPSessionManager.h"
#include "Class/Home/C/QMHomeViewController.h"
#include "Class/Home/C/QMInfoClassifyViewController.h"
#include "Class/Home/C/QMInfoDetailViewController.h"
#include "Class/Home/C/QMInfoViewController.h"
#include "Class/Home/C/QMOpenTableViewController.h"
#include "Config/FoundationClass/ProgressHUD/QMProgressHUD.h"
#include "Platform/QMRefreshFooter.h"
#include "Platform/QMRefreshHeader.h"
#include "Config/FoundationClass/Navigation/QMRootNavigationController.h"
#include "Platform/QMRootTableViewCell.h"
#include "Class/Search/APIManager/QMSearchAPIManager.h"
#include "Class/Search/Support/QMSearchHelper.h"
#include "Class/Search/C/QMSearchPageViewController.h"
#include "Class/Search/C/QMSearchTableViewController.h"
#include "Class/Search/C/QMSearchViewController.h"
#include "Platform/QMTableView.h"

#include "Class/My/C/Mine/QMAboutCompanyViewController.h"
#include "Class/My/C/Wallet/QMBechaviorGameTicketRechargeViewController.h"
#include "Class/My/C/Wallet/QMBehaviorCoinExchangeTicketViewController.h"
#include "Class/My/C/Wallet/QMBehaviorCoinRechargeViewController.h"
#include "Class/My/C/Wallet/QMBehaviorCoinViewController.h"
#include "Class/My/C/Wallet/QMBehaviorDetailClickViewController.h"
#include "Class/My/C/Wallet/QMBehaviorDetailViewController.h"
#include "Class/My/C/Wallet/QMBehaviorGameTicketViewController.h"
#include "Class/My/C/Wallet/QMBehaviorValueViewController.h"
#include "Class/My/C/Channel/QMChannelApplyGameViewController.h"
#include "Class/My/C/Earnings/QMChannelEarningsDetailViewController.h"
#include "Class/My/C/Earnings/QMChannelEarningsExchangeViewController.h"
#include "Class/My/C/Earnings/QMChannelEarningsViewController.h"
#include "Class/My/C/Earnings/QMChannelEarningsWithdrawViewController.h"
#include "Class/My/C/Channel/QMChannelGeneralizeGameViewController.h"
#include "Class/My/C/Channel/QMChannelOrderDetailClickViewController.h"
#include "Class/My/C/Channel/QMChannelOrderViewController.h"
#include "Class/My/C/Channel/QMChannelViewController.h"
#include "Class/My/M/QMLoignModel.h"
#include "Class/My/C/Mine/QMMyAttentionViewController.h"
#include "Class/My/C/Mine/QMMyViewController.h"
#include "Class/My/C/UserCentre/QMUserCentreViewController.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QJsonArray>
#include <QLabel>
#include <QMessageBox>
#include <QTextDocument>
#include <QLineEdit>
#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QScrollBar>

namespace {

// A screen that shows answers: how it is made, the call whose answer it shows, and how to tell
// that it shows content.
struct ScreenCase
{
    const char *name;
    const char *ac;
    const char *op;
    std::function<QMViewController *()> make;
    // Content on screen; by default a list with rows.
    std::function<bool(QMViewController *)> shown = {};
    // Logged in with a claimed pack first (the card box).
    bool withClaimedPack = false;
};

QWidget *shownOverlay(QWidget *screen)
{
    for (QWidget *w : screen->findChildren<QWidget *>(QStringLiteral("noContentView")))
        if (w->isVisible())
            return w;
    return nullptr;
}

QPushButton *shownRetry(QWidget *screen)
{
    QWidget *overlay = shownOverlay(screen);
    auto *button = overlay ? overlay->findChild<QPushButton *>(QStringLiteral("againBtn")) : nullptr;
    return button && button->isVisible() ? button : nullptr;
}

template<typename T>
T *first(QWidget *screen)
{
    const auto all = screen->findChildren<T *>();
    return all.isEmpty() ? nullptr : all.first();
}

bool listHasRows(QMViewController *screen)
{
    for (QMTableView *t : screen->findChildren<QMTableView *>())
        if (t->isVisible() && t->numberOfRows() > 0)
            return !shownOverlay(screen);
    return false;
}

// What the lists show: each list's row count and the texts of its first rows (always in sight at
// the top, whatever a turning control takes of the height), and the category grid's items.
QStringList rowsShown(QMViewController *screen)
{
    QStringList out;
    if (auto *grid = qobject_cast<QMClassifyViewController *>(screen)) {
        for (const auto &c : grid->dataArray())
            out << c.tagname + QLatin1Char('/') + c.nums;
        return out;
    }
    for (QMTableView *t : screen->findChildren<QMTableView *>()) {
        if (!t->isVisibleTo(screen))
            continue;
        t->verticalScrollBar()->setValue(0);
        out << QStringLiteral("rows %1").arg(t->numberOfRows());
        for (int row = 0; row < qMin(3, t->numberOfRows()); ++row)
            if (QMRootTableViewCell *cell = t->cellForRowAtIndexPath(row))
                for (QLabel *l : cell->findChildren<QLabel *>())
                    if (!l->text().isEmpty())
                        out << l->text();
    }
    return out;
}

// The user's pull on whatever list or grid holds `header`.
void pullDown(QMRefreshHeader *header)
{
    for (QWidget *w = header->parentWidget(); w; w = w->parentWidget()) {
        if (auto *area = qobject_cast<QAbstractScrollArea *>(w)) {
            area->verticalScrollBar()->setValue(0);
            qmWheel(area->viewport(), 120);
            return;
        }
    }
}

QList<ScreenCase> screens()
{
    const auto detailShown = [](QMViewController *s) {
        return static_cast<QMGameDetailViewController *>(s)->infoViewController() != nullptr;
    };
    return {
        {"home", "index", "", [] { return new QMHomeViewController; }},
        {"news home", "news", "", [] { return new QMInfoViewController; },
         [](QMViewController *s) {
             QMTableView *t = static_cast<QMInfoViewController *>(s)->tableView();
             return t && t->isVisible() && !shownOverlay(s);
         }},
        {"news category", "news", "", [] { return new QMInfoClassifyViewController("1", "新闻"); }},
        {"article", "newsdetail", "", [] { return new QMInfoDetailViewController("301"); },
         [](QMViewController *s) { return static_cast<QMInfoDetailViewController *>(s)->webView() != nullptr; }},
        {"games by order", "cate", "cateinfo", [] { return new QMGameTableViewController(QMGameOrder::Recommended); }},
        {"gift packs", "packlist", "", [] { return new QMGiftTableViewController(0); }},
        {"card box", "mypacks", "", [] { return new QMGiftTableViewController(2); }, {}, true},
        {"gift-pack detail", "packdetail", "", [] { return new QMGiftDetailViewController("203"); },
         [](QMViewController *s) { return static_cast<QMGiftDetailViewController *>(s)->giftHeaderView() != nullptr; }},
        {"game detail", "appdetail", "", [] { return new QMGameDetailViewController("101"); }, detailShown},
        {"comments", "comment", "", [] { return new QMGameCommentViewController("101"); }},
        {"categories", "cate", "catelist", [] { return new QMClassifyViewController; },
         [](QMViewController *s) {
             return static_cast<QMClassifyViewController *>(s)->numberOfItems() > 0 && !shownOverlay(s);
         }},
        {"category games", "cate", "cateinfo", [] { return new QMClassifyGameViewController("casual", "休闲"); }},
        {"server openings", "service", "", [] { return new QMOpenTableViewController(QMOpeningKind::ServerOpenings); }},
        {"test launches", "test", "", [] { return new QMOpenTableViewController(QMOpeningKind::TestLaunches); }},
        {"search: packs", "searchall", "", [] { return new QMSearchTableViewController(0, "星"); }},
        {"search: games", "searchall", "", [] { return new QMSearchTableViewController(1, "星"); }},
        {"search: news", "searchall", "", [] { return new QMSearchTableViewController(2, "星"); }},
    };
}

QList<ScreenCase> only(const QList<QByteArray> &names)
{
    QList<ScreenCase> out;
    for (const ScreenCase &c : screens())
        if (names.contains(QByteArray(c.name)))
            out << c;
    return out;
}

// The screens with a pull-down, and the paged lists among them (further pages come from the
// same call).
QList<ScreenCase> pagedLists()
{
    return only({"news category", "games by order", "gift packs", "comments", "category games", "server openings"});
}

QList<ScreenCase> pulledScreens()
{
    return pagedLists() + only({"card box", "categories", "test launches", "search: packs", "search: games",
                                "search: news"});
}

// The lists whose pull-down a refusal once left turning for good, with no word: how each is made,
// its call, and whether a player or a channel member must be logged in.
struct RefusedList
{
    const char *name;
    const char *ac;
    const char *op;
    std::function<QMViewController *()> make;
    bool player = false;
    bool member = false;
};

QList<RefusedList> refusedLists()
{
    return {
        {"games by order", "cate", "cateinfo", [] { return new QMGameTableViewController(QMGameOrder::Recommended); }},
        {"gift packs", "packlist", "", [] { return new QMGiftTableViewController(0); }},
        {"card box", "mypacks", "", [] { return new QMGiftTableViewController(2); }, true},
        {"server openings", "service", "", [] { return new QMOpenTableViewController(QMOpeningKind::ServerOpenings); }},
        {"test launches", "test", "", [] { return new QMOpenTableViewController(QMOpeningKind::TestLaunches); }},
        {"categories", "cate", "catelist", [] { return new QMClassifyViewController; }},
        {"category games", "cate", "cateinfo", [] { return new QMClassifyGameViewController("casual", "休闲"); }},
        {"news category", "news", "", [] { return new QMInfoClassifyViewController("1", "新闻"); }},
        {"search: packs", "searchall", "", [] { return new QMSearchTableViewController(0, "星"); }},
        {"search: games", "searchall", "", [] { return new QMSearchTableViewController(1, "星"); }},
        {"search: news", "searchall", "", [] { return new QMSearchTableViewController(2, "星"); }},
        {"followed games", "myremind", "", [] { return new QMMyAttentionViewController; }, true},
        {"user centre", "userdata", "data", [] { return new QMUserCentreViewController; }, true},
        {"promotion channels", "channel", "list", [] { return new QMChannelGeneralizeGameViewController; }, false, true},
        {"games open to application", "channel", "applygame",
         [] { return new QMChannelApplyGameViewController(QStringLiteral("301")); }, false, true},
        {"channel orders", "channel", "charge",
         [] { return new QMChannelOrderViewController(QMChannelOrderViewController::Order); }, false, true},
    };
}

bool showsContent(const ScreenCase &c, QMViewController *screen)
{
    return c.shown ? c.shown(screen) : listHasRows(screen);
}

void addScreenRows(const QList<ScreenCase> &cases)
{
    QTest::addColumn<int>("screen");
    QTest::addColumn<int>("answer");
    const auto answers = badAnswers();
    for (int s = 0; s < cases.size(); ++s)
        for (int a = 0; a < answers.size(); ++a)
            QTest::addRow("%s / %s", cases.at(s).name, answers.at(a).name) << s << a;
}

// The sample server's own answer to a request it recorded, asked again.
QMRequestOutcome askAgain(const QMRecordedRequest &asked)
{
    QVariantMap form;
    for (auto it = asked.form.constBegin(); it != asked.form.constEnd(); ++it)
        form.insert(it.key(), it.value());
    return qmSend(asked.method == "POST" ? QMHTTPMethod::POST : QMHTTPMethod::GET, form);
}

// A screen whose server texts are turned into markup, and the account it needs.
struct MarkupCase
{
    const char *name;
    enum Account { Nobody, Player, ChannelMember } account;
    std::function<QMViewController *()> make;
};

QList<MarkupCase> markupScreens()
{
    QList<MarkupCase> out;
    for (const ScreenCase &c : screens()) {
        // The article is a web page of its own.
        if (QByteArray(c.name) != "article")
            out << MarkupCase{c.name, c.withClaimedPack ? MarkupCase::Player : MarkupCase::Nobody, c.make};
    }
    using B = QMBehaviorValueViewController;
    using O = QMChannelOrderViewController;
    out << QList<MarkupCase>{
        {"my tab", MarkupCase::Player, [] { return new QMMyViewController; }},
        {"followed games", MarkupCase::Player, [] { return new QMMyAttentionViewController; }},
        {"user centre", MarkupCase::Player, [] { return new QMUserCentreViewController; }},
        {"text page", MarkupCase::Nobody, [] { return new QMAboutCompanyViewController("关于我们", "copyright"); }},
        {"coin page", MarkupCase::Player, [] { return new QMBehaviorCoinViewController; }},
        {"voucher page", MarkupCase::Player, [] { return new QMBehaviorGameTicketViewController; }},
        {"points", MarkupCase::Player, [] { return new B(B::kPointsType); }},
        {"experience", MarkupCase::Player, [] { return new B(B::kExperienceType); }},
        {"voucher records", MarkupCase::Player, [] { return new QMBehaviorDetailViewController("quanrecharge"); }},
        {"record detail", MarkupCase::Player, [] { return new QMBehaviorDetailClickViewController("R200001"); }},
        {"coin recharge", MarkupCase::Player, [] { return new QMBehaviorCoinRechargeViewController; }},
        {"voucher recharge", MarkupCase::Player, [] { return new QMBechaviorGameTicketRechargeViewController; }},
        {"coin exchange", MarkupCase::Player, [] { return new QMBehaviorCoinExchangeTicketViewController; }},
        {"channel home", MarkupCase::ChannelMember, [] { return new QMChannelViewController; }},
        {"promotion channels", MarkupCase::ChannelMember, [] { return new QMChannelGeneralizeGameViewController; }},
        {"channel games", MarkupCase::ChannelMember, [] { return new QMChannelApplyGameViewController("301"); }},
        {"channel orders", MarkupCase::ChannelMember, [] { return new O(O::Order); }},
        {"channel users", MarkupCase::ChannelMember, [] { return new O(O::User); }},
        {"channel roles", MarkupCase::ChannelMember, [] { return new O(O::Role); }},
        {"channel order", MarkupCase::ChannelMember,
         [] { return new QMChannelOrderDetailClickViewController(O::Order, "CO2026001"); }},
        {"earnings", MarkupCase::ChannelMember, [] { return new QMChannelEarningsViewController; }},
        {"withdrawal", MarkupCase::ChannelMember, [] { return new QMChannelEarningsWithdrawViewController; }},
        {"earnings exchange", MarkupCase::ChannelMember, [] { return new QMChannelEarningsExchangeViewController; }},
        {"earnings records", MarkupCase::ChannelMember, [] { return new QMChannelEarningsDetailViewController; }},
        {"earnings record", MarkupCase::ChannelMember,
         [] { return new QMChannelEarningsDetailClickViewController("spending", "P1"); }},
    };
    return out;
}

// A server text as markup: a heading and a picture read from the local disk.
QString markup(const QString &text)
{
    return QStringLiteral("<h1>") + text + QStringLiteral("</h1><img src=\"/a/local/file.png\">");
}

// Every text of an answer as markup; `status` stays, so the answer is still taken.
QJsonValue markedUp(const QJsonValue &value)
{
    if (value.isString())
        return markup(value.toString());
    if (value.isArray()) {
        QJsonArray out;
        for (const QJsonValue &v : value.toArray())
            out.append(markedUp(v));
        return out;
    }
    if (value.isObject()) {
        QJsonObject out = value.toObject();
        for (auto it = out.begin(); it != out.end(); ++it)
            if (it.key() != QLatin1String("status"))
                it.value() = markedUp(it.value());
        return out;
    }
    return value;
}

// The session's shown texts as markup (the ids and the token stay: the calls need them).
void markUpSession()
{
    QMLoignModel *s = QMLoignModel::shareQMLogin();
    for (const char *field : {"username", "email", "groupName", "tell", "ticket", "money", "integral", "experience",
                              "allOrder", "allEarnings"})
        s->setProperty(field, markup(s->property(field).toString()));
}

// Where a widget sits, for a failure message.
QString widgetPath(QWidget *w)
{
    QStringList names;
    for (; w; w = w->parentWidget())
        names.prepend(w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName());
    return names.join('/');
}

// Labels under `window` that draw their markup, and how many labels and buttons (whose text is
// always plain) show it as text.
QStringList markupDrawn(QWidget *window, int *shownAsText)
{
    QStringList out;
    *shownAsText = 0;
    for (QLabel *l : window->findChildren<QLabel *>()) {
        if (!l->isVisibleTo(window) || !l->text().contains(QLatin1Char('<')))
            continue;
        const Qt::TextFormat format = l->textFormat();
        if (format == Qt::RichText || format == Qt::MarkdownText || (format == Qt::AutoText && Qt::mightBeRichText(l->text())))
            out << widgetPath(l) + ": " + l->text().left(80);
        else if (l->text().contains(QLatin1String("<h1>")))
            ++*shownAsText;
    }
    for (QAbstractButton *b : window->findChildren<QAbstractButton *>())
        if (b->isVisibleTo(window) && b->text().contains(QLatin1String("<h1>")))
            ++*shownAsText;
    for (QMessageBox *box : window->findChildren<QMessageBox *>())
        if (box->isVisible() && box->textFormat() != Qt::PlainText && Qt::mightBeRichText(box->text()))
            out << widgetPath(box) + ": " + box->text().left(80);
    return out;
}

} // namespace

// Every screen that shows an answer, fed every bad answer: no crash, no spinner left up, no
// stray text on screen; a failed load offers its retry, and whatever the screen shows then, the
// user's own way of asking again (the retry button or a pull) brings the content once the server
// answers well. A list that showed rows keeps them through a bad pull-down or load-more.
class BadScreensTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<QMTestServer> server;
    std::unique_ptr<QMScreenHost> host;
    QPointer<QMViewController> screen;

    void prepare(const ScreenCase &c)
    {
        if (!c.withClaimedPack)
            return;
        QVERIFY(qmLogIn());
        bool done = false;
        QMGiftAPIManager::getGiftWithGiftID(QMCaller(), "201", [&](auto &&...) { done = true; }, [&](auto &&...) { done = true; });
        QVERIFY(qmWaitUntil([&] { return done; }));
        QVERIFY(qmWaitUntilQuiet());
    }

    void arm(const ScreenCase &c, const BadAnswer &bad) { qmArmBadAnswer(**server, c.ac, c.op, bad); }
    void disarm() { qmDisarmBadAnswers(**server); }
    bool answered(const ScreenCase &c, QSignalSpy &finished)
    {
        return qmBadAnswerHandled(**server, c.ac, c.op, finished);
    }

    // A first load comes as the screen slides in, as from a tap; a screen opened only to be
    // pulled or paged comes without the slide.
    void open(const ScreenCase &c, bool waitForContent)
    {
        screen = host->push(c.make(), !waitForContent);
        if (waitForContent)
            QTRY_VERIFY(showsContent(c, screen));
    }

    void checkNothingStray()
    {
        QVERIFY(screen);
        QVERIFY2(!QMProgressHUD::isSpinnerVisible(), "spinner left up");
        // The window too: toasts show there.
        const QStringList stray = qmStrayTexts(screen, screen->title()) + qmStrayTexts(host->nav);
        QVERIFY2(stray.isEmpty(), qPrintable(stray.join(" | ")));
    }

private slots:
    void initTestCase() { server = std::make_unique<QMTestServer>(); }
    void init()
    {
        qmResetClientState();
        disarm();
        host = std::make_unique<QMScreenHost>();
    }
    void cleanup()
    {
        host.reset();
        disarm();
    }

    void firstLoadTakesEveryBadAnswer_data() { addScreenRows(screens()); }
    void firstLoadTakesEveryBadAnswer()
    {
        QFETCH(int, screen);
        QFETCH(int, answer);
        const ScreenCase c = screens().at(screen);
        const BadAnswer bad = badAnswers().at(answer);
        prepare(c);
        arm(c, bad);
        const auto finished = qmFinishedSpy();
        open(c, false);
        QVERIFY(answered(c, *finished));
        checkNothingStray();
        QVERIFY(!showsContent(c, this->screen));
        if (bad.transportFailure)
            QVERIFY2(shownRetry(this->screen), "a failed load offers no retry");

        // The user asks again the way the screen offers; a screen that loads once has no way.
        disarm();
        if (QPushButton *retry = shownRetry(this->screen))
            qmTap(retry);
        else if (QMRefreshHeader *header = first<QMRefreshHeader>(this->screen))
            pullDown(header);
        else
            return;
        QTRY_VERIFY(showsContent(c, this->screen));
        QVERIFY(!shownOverlay(this->screen));
        checkNothingStray();
    }

    void pullDownKeepsTheRows_data() { addScreenRows(pulledScreens()); }
    void pullDownKeepsTheRows()
    {
        QFETCH(int, screen);
        QFETCH(int, answer);
        const ScreenCase c = pulledScreens().at(screen);
        const BadAnswer bad = badAnswers().at(answer);
        prepare(c);
        open(c, true);
        QMRefreshHeader *header = first<QMRefreshHeader>(this->screen);
        QVERIFY(header);
        QTRY_VERIFY(!header->isRefreshing());
        const QStringList before = rowsShown(this->screen);

        arm(c, bad);
        const auto finished = qmFinishedSpy();
        pullDown(header);
        QVERIFY(answered(c, *finished));
        checkNothingStray();
        // The rows stay, or an overlay says why they went (an accepted search that found nothing);
        // a failed pull keeps them under its no-network view.
        if (!shownOverlay(this->screen) || bad.transportFailure)
            QCOMPARE(rowsShown(this->screen), before);
        if (bad.transportFailure) {
            QVERIFY(shownRetry(this->screen));
            QVERIFY(!header->isRefreshing());
        }

        disarm();
        pullDown(header);
        QTRY_VERIFY(showsContent(c, this->screen) && !header->isRefreshing());
        QCOMPARE(rowsShown(this->screen), before);
    }

    void loadMoreKeepsTheRows_data() { addScreenRows(pagedLists()); }
    void loadMoreKeepsTheRows()
    {
        QFETCH(int, screen);
        QFETCH(int, answer);
        const ScreenCase c = pagedLists().at(screen);
        const BadAnswer bad = badAnswers().at(answer);
        open(c, true);
        QMTableView *table = first<QMTableView>(this->screen);
        QVERIFY(table);
        QTRY_VERIFY(!first<QMRefreshHeader>(this->screen)->isRefreshing());
        const QStringList before = rowsShown(this->screen);
        const int rows = table->numberOfRows();

        arm(c, bad);
        QMToastRecorder toasts;
        const auto finished = qmFinishedSpy();
        qmPullUp(table);
        QVERIFY(answered(c, *finished));
        checkNothingStray();
        QCOMPARE(table->numberOfRows(), rows);
        QCOMPARE(rowsShown(this->screen), before);
        QMRefreshFooter *footer = first<QMRefreshFooter>(this->screen);
        if (bad.transportFailure) {
            QVERIFY(toasts.messages().contains("网络连接失败,请检查网络"));
            QVERIFY(!footer->isRefreshing());
        }

        // A failed page is asked again by the next pull-up; after any other bad page a pull-down
        // starts the list over.
        disarm();
        if (!bad.transportFailure) {
            pullDown(first<QMRefreshHeader>(this->screen));
            QTRY_VERIFY(!first<QMRefreshHeader>(this->screen)->isRefreshing());
            QCOMPARE(rowsShown(this->screen), before);
            (*server)->clearRequests();
        }
        qmPullUp(table);
        QTRY_VERIFY(table->numberOfRows() > rows);
        QCOMPARE(qmPagesAsked((*server)->requestsFor(c.ac, c.op)), QStringList{"2"});
    }

    // A refusal ends the pull-down that asked, on the first load and on a later pull, and shows
    // the server's word; no retry view (nothing failed), and a list keeps what it showed.
    void refusalEndsThePullWithItsMessage_data()
    {
        QTest::addColumn<int>("list");
        QTest::addColumn<bool>("firstLoad");
        const auto lists = refusedLists();
        for (int l = 0; l < lists.size(); ++l) {
            QTest::addRow("%s / first load", lists.at(l).name) << l << true;
            QTest::addRow("%s / pull-down", lists.at(l).name) << l << false;
        }
    }
    void refusalEndsThePullWithItsMessage()
    {
        QFETCH(int, list);
        QFETCH(bool, firstLoad);
        const RefusedList c = refusedLists().at(list);
        const QString word = QStringLiteral("服务器维护中,请稍后再试");
        // With pages, so that no list reads it as an empty one (the category's games take `status` 0
        // without pages for an empty category).
        const QJsonObject refused{{"status", 0}, {"msg", word}, {"totalpage", 1}};
        const BadAnswer refusal{"refused", answerBody(QJsonDocument(refused).toJson()), false};
        if (c.player)
            QVERIFY(qmLogIn());
        if (c.member)
            QVERIFY(qmLogIn("channel1", "888888"));
        QStringList before;
        if (!firstLoad) {
            screen = host->push(c.make(), false);
            QVERIFY(qmWaitUntil([&] { return !(*server)->requestsFor(c.ac, c.op).isEmpty(); }));
            QTRY_VERIFY(first<QMRefreshHeader>(screen) && !first<QMRefreshHeader>(screen)->isRefreshing());
            before = rowsShown(screen);
        }
        qmArmBadAnswer(**server, c.ac, c.op, refusal);
        QMToastRecorder toasts;
        const auto finished = qmFinishedSpy();
        if (firstLoad)
            screen = host->push(c.make());
        else
            pullDown(first<QMRefreshHeader>(screen));
        QVERIFY(qmBadAnswerHandled(**server, c.ac, c.op, *finished));
        QVERIFY(toasts.waitFor(word));
        QMRefreshHeader *header = first<QMRefreshHeader>(screen);
        QVERIFY(header);
        QTRY_VERIFY(!header->isRefreshing());
        QVERIFY(!shownRetry(screen));
        checkNothingStray();
        if (!firstLoad)
            QCOMPARE(rowsShown(screen), before);
    }

    // A page count past 32 bits (2^32 once read as 0, which showed the empty view) keeps the
    // page's rows on screen: the server's own first page comes again with that count.
    void pageCountPast32Bits_data()
    {
        QTest::addColumn<int>("screen");
        const auto cases = pagedLists();
        for (int s = 0; s < cases.size(); ++s)
            QTest::addRow("%s", cases.at(s).name) << s;
    }
    void pageCountPast32Bits()
    {
        QFETCH(int, screen);
        const ScreenCase c = pagedLists().at(screen);
        open(c, true);
        QMRefreshHeader *header = first<QMRefreshHeader>(this->screen);
        QTRY_VERIFY(!header->isRefreshing());
        const QStringList before = rowsShown(this->screen);
        const QMRequestOutcome own = askAgain((*server)->requestsFor(c.ac, c.op).last());
        QVERIFY(own.succeeded);
        QJsonObject page = own.answer.toObject();
        page.insert("totalpage", QJsonValue(qint64(1) << 32));
        (*server)->setCannedAnswer(c.ac, c.op, answerBody(QJsonDocument(page).toJson(QJsonDocument::Compact)));

        pullDown(header);
        QTRY_VERIFY(!header->isRefreshing());
        QVERIFY(qmWaitUntilQuiet());
        QVERIFY(showsContent(c, this->screen));
        QCOMPARE(rowsShown(this->screen), before);
    }

    // Every text the server sends, each field of every screen's answers and of the session, as
    // markup: no label draws it (a heading and a picture from the local disk showed on the
    // earnings forms); it reads as the characters the server sent.
    void serverMarkupShowsAsText_data()
    {
        QTest::addColumn<int>("screen");
        const auto cases = markupScreens();
        for (int s = 0; s < cases.size(); ++s)
            QTest::addRow("%s", cases.at(s).name) << s;
    }
    void serverMarkupShowsAsText()
    {
        QFETCH(int, screen);
        const MarkupCase c = markupScreens().at(screen);
        if (c.account == MarkupCase::Player)
            QVERIFY(qmLogIn());
        else if (c.account == MarkupCase::ChannelMember)
            QVERIFY(qmLogIn("channel1", "888888"));
        // Something to list in the card box, the followed games and the expenses.
        bool done = false;
        if (QByteArray(c.name) == "card box")
            QMGiftAPIManager::getGiftWithGiftID(QMCaller(), "201", [&](auto &&...) { done = true; }, [&](auto &&...) { done = true; });
        else if (QByteArray(c.name) == "followed games")
            QMGameDetailAPIManager::collectGameWithGameID(QMCaller(), "101", true, [&](auto &&...) { done = true; },
                                                          [&](auto &&...) { done = true; });
        else if (QByteArray(c.name) == "earnings records")
            QMChannelEarningsAPIManager::earningsWithdrawWithMoney(
                QMCaller(QMFeedback::BlockingSpinner | QMFeedback::SuccessToast | QMFeedback::RefusalToast), "50",
                [&](auto &&...) { done = true; }, [&](auto &&...) { done = true; });
        else
            done = true;
        QVERIFY(qmWaitUntil([&] { return done; }));

        // The screen as the server answers it, then every answer it was given, marked up.
        (*server)->clearRequests();
        host->push(c.make(), false);
        QVERIFY(qmWaitUntilQuiet());
        QMap<QString, QMRecordedRequest> asked;
        for (const QMRecordedRequest &r : (*server)->requests())
            if (!r.ac().isEmpty())
                asked.insert(r.ac() + QLatin1Char('/') + r.op(), r);
        // Some screens show only the session.
        host->nav->popToRootViewControllerAnimated(false);
        QTRY_COMPARE(host->depth(), 1);
        for (const QMRecordedRequest &r : std::as_const(asked)) {
            const QMRequestOutcome own = askAgain(r);
            QVERIFY(own.succeeded);
            (*server)->setCannedAnswer(r.ac(), r.op(), answerBody(QJsonDocument(markedUp(own.answer).toObject()).toJson()));
        }
        markUpSession();

        host->push(c.make(), false);
        QVERIFY(qmWaitUntilQuiet());
        // The text page reads its page as HTML (what it shows is the text, never a tag); the
        // coin form shows the session's name only in its fields. A refusal's toast may wait for
        // the one before it to go.
        const bool showsText = QByteArray(c.name) != "text page" && QByteArray(c.name) != "coin recharge";
        int shownAsText = 0;
        QStringList drawn;
        qmWaitUntil([&] {
            drawn = markupDrawn(host->nav, &shownAsText);
            return !drawn.isEmpty() || !showsText || shownAsText > 0;
        });
        QVERIFY2(drawn.isEmpty(), qPrintable(drawn.join("\n")));
        if (showsText)
            QVERIFY2(shownAsText > 0, "no server text reached a label");
    }

    // The hot words come outside the request layer, on their own time-out: whatever comes, the
    // search page shows no word it did not get and still searches.
    void searchPageTakesEveryBadHotWordsAnswer_data()
    {
        QTest::addColumn<int>("answer");
        const auto answers = badAnswers();
        for (int a = 0; a < answers.size(); ++a)
            QTest::addRow("%s", answers.at(a).name) << a;
    }
    void searchPageTakesEveryBadHotWordsAnswer()
    {
        QFETCH(int, answer);
        const BadAnswer bad = badAnswers().at(answer);
        (*server)->setCannedAnswer("searchkey", QString(), bad.answer);
        QMSearchAPIManager::setHotWordsTimeoutInterval(qmAnswerIsHeld(bad.answer) ? kQMHeldAnswerWaitMs : 0);
        QMSearchHelper *helper = QMSearchHelper::shareSearchHelper();
        helper->pushSearchViewController(host->nav);
        QTRY_VERIFY(!host->nav->isTransitioning());
        QMSearchPageViewController *page = helper->searchViewController();
        QVERIFY(qmHeldAnswerTimesOut(**server, "searchkey"));
        // The hot words have their own network manager; their reply is gone once handled.
        QVERIFY(qmWaitUntil([] {
            for (auto *nam : qApp->findChildren<QNetworkAccessManager *>())
                if (nam != QMHTTPSessionManager::sharedClient() && !nam->findChildren<QNetworkReply *>().isEmpty())
                    return false;
            return true;
        }, 8000));
        QVERIFY(qmWaitUntilQuiet());
        QMSearchAPIManager::setHotWordsTimeoutInterval(0);
        QVERIFY(page->hotSearchTags().isEmpty());
        const QStringList stray = qmStrayTexts(host->nav);
        QVERIFY2(stray.isEmpty(), qPrintable(stray.join(" | ")));

        disarm();
        page->searchBar()->setFocus();
        page->searchBar()->setText("星河远征");
        QTest::keyClick(page->searchBar(), Qt::Key_Return);
        QTRY_VERIFY(helper->searchView() && !host->nav->isTransitioning());
        QTRY_VERIFY(!(*server)->requestsFor("searchall").isEmpty());
    }
};

QM_TEST(BadScreensTest)
#include "tst_badscreens.moc"
