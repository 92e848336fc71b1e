#include "QMInfoDetailViewController.h"

#include "QMConst.h"
#include "QMGameDetailHeaderView.h"
#include "QMGameDetailViewController.h"
#include "QMInfoAPIManager.h"
#include "QMLog.h"
#include "QMProgressHUD.h"
#include "QMRootNavigationController.h"
#include "QMURLOpener.h"

#include <QPushButton>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace {
const QString kTitle = QStringLiteral("资讯详情");
const QString kShownFlag = QStringLiteral("1");
const QString kQQWebContactPrefix = QStringLiteral("http://wpa.qq.com/msgrd");
const QString kUinKey = QStringLiteral("uin=");
const QString kSiteKey = QStringLiteral("&site");
const QString kQQScheme = QStringLiteral("mqq");
const QString kQQProbeURL = QStringLiteral("mqq://");
const QString kQQChatURL = QStringLiteral("mqq://im/chat?chat_type=wpa&uin=%1&version=1&src_type=web");
const QString kNoQQMsg = QStringLiteral("您未安装QQ!");
const QString kDataScheme = QStringLiteral("data");
// The article's own document is a data: URL as long as the article: the log shows its start.
constexpr int kLoggedDataURLLength = 48;

// The article's page: every navigation goes to the screen's decision; windows are never opened
// here (a link asking for one is decided on through newWindowRequested).
class QMInfoWebPage : public QWebEnginePage
{
public:
    QMInfoWebPage(QMInfoDetailViewController *screen, QObject *parent) : QWebEnginePage(parent), m_screen(screen) {}

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool) override
    {
        return m_screen && m_screen->decidePolicyForNavigationAction(url, true);
    }
    QWebEnginePage *createWindow(WebWindowType) override { return nullptr; }

private:
    QPointer<QMInfoDetailViewController> m_screen;
};
} // namespace

QMInfoDetailViewController::QMInfoDetailViewController(const QString &infoID, QWidget *parent)
    : QMRootViewController(parent), m_infoID(infoID)
{
    setTitle(kTitle);
}

QWebEngineView *QMInfoDetailViewController::webView() const
{
    return m_webView;
}

QMGameDetailHeaderView *QMInfoDetailViewController::headerView() const
{
    return m_headerView;
}

void QMInfoDetailViewController::viewDidLoad()
{
    QMRootViewController::viewDidLoad();
    setTitle(kTitle);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    fetchData();
}

void QMInfoDetailViewController::fetchData()
{
    QPointer<QMInfoDetailViewController> self(this);
    QMInfoAPIManager::fetchInfoDetailWithInfoID(
        m_infoID,
        [self](int state, const QMInfoListModel &article, const std::optional<QMGameDetaiModel> &game, bool hasGame) {
            if (!self)
                return;
            QMetaObject::invokeMethod(
                self.data(),
                [self, state, article, game, hasGame] {
                    QMInfoDetailViewController *screen = self.data();
                    if (state != kQMListStateData) {
                        screen->noContentWarmView();
                        return;
                    }
                    screen->m_contenModel = article;
                    screen->m_gameModel = game;
                    screen->m_isGameInfo = hasGame && game && game->isshow == kShownFlag;
                    screen->setupViewsData();
                },
                Qt::QueuedConnection);
        },
        [self](const QMError &) {
            if (!self)
                return;
            QMetaObject::invokeMethod(
                self.data(),
                [self] {
                    QMInfoDetailViewController *screen = self.data();
                    screen->setAgainBtnClickBlock([screen] { screen->fetchData(); });
                    screen->noNetworkWarnView();
                },
                Qt::QueuedConnection);
        });
}

void QMInfoDetailViewController::setupViewsData()
{
    // Once shown, the article stays.
    if (m_webView)
        return;
    QWebEngineView *view = makeWebView();
    setTitle(m_contenModel.title);
    if (m_isGameInfo && m_gameModel && !m_headerView) {
        m_headerView = new QMGameDetailHeaderView(QRect(0, height() - kHeaderViewHegith, width(), kHeaderViewHegith),
                                                  *m_gameModel, false, this);
        connect(m_headerView->chectBtn(), &QPushButton::clicked, this, &QMInfoDetailViewController::checkBtnClick);
        m_headerView->show();
    }
    layoutViews();
    view->show();
    m_articleLoadPending = true;
    view->setHtml(m_contenModel.content, QUrl());
}

QWebEngineView *QMInfoDetailViewController::makeWebView()
{
    auto *view = new QWebEngineView(this);
    view->setObjectName(QStringLiteral("webView"));
    auto *page = new QMInfoWebPage(this, view);
    QWebEngineSettings *settings = page->settings();
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    // Not opaque: the screen's white shows until the page draws.
    page->setBackgroundColor(Qt::transparent);
    connect(page, &QWebEnginePage::newWindowRequested, this, [this](QWebEngineNewWindowRequest &request) {
        decidePolicyForNavigationAction(request.requestedUrl(), false);
    });
    view->setPage(page);
    m_webView = view;
    return view;
}

void QMInfoDetailViewController::resizeEvent(QResizeEvent *event)
{
    QMRootViewController::resizeEvent(event);
    layoutViews();
}

void QMInfoDetailViewController::layoutViews()
{
    const int cardRoom = m_isGameInfo ? kHeaderViewHegith : 0;
    if (m_webView)
        m_webView->setGeometry(kGlobalMargin, 0, qMax(0, width() - 2 * kGlobalMargin), qMax(0, height() - cardRoom));
    if (m_headerView)
        m_headerView->setGeometry(0, height() - kHeaderViewHegith, width(), kHeaderViewHegith);
}

void QMInfoDetailViewController::checkBtnClick()
{
    if (QMRootNavigationController *nav = navigationController())
        nav->pushViewController(new QMGameDetailViewController(m_contenModel.appid), true);
}

bool QMInfoDetailViewController::decidePolicyForNavigationAction(const QUrl &url, bool hasTargetFrame)
{
    const QString currentURL = url.toString(QUrl::FullyEncoded);
    const bool isData = url.scheme().compare(kDataScheme, Qt::CaseInsensitive) == 0;
    QMLog(QStringLiteral("-- currentURL %1").arg(isData ? currentURL.left(kLoggedDataURLLength) : currentURL));

    if (!hasTargetFrame) {
        // Leaves the application; only web links are handed over.
        QMURLOpener::openURL(url);
        return false;
    }
    if (currentURL.contains(kQQWebContactPrefix)) {
        m_groupUin = uinFromContactLink(currentURL);
        joinGroup(m_groupUin);
        return false;
    }
    if (m_articleLoadPending && isData) {
        m_articleLoadPending = false;
        m_articleURL = url;
        return true;
    }
    if (!m_articleURL.isEmpty() && url == m_articleURL)
        return true;
    return QMURLOpener::isWebURL(url);
}

bool QMInfoDetailViewController::joinGroup(const QString &uin)
{
    if (!QMURLOpener::canOpenURL(QUrl(kQQProbeURL))) {
        QMProgressHUD::showMsgWithoutView(kNoQQMsg);
        return false;
    }
    const QUrl chat = chatURLForUin(uin);
    if (!QMURLOpener::canOpenURL(chat))
        return false;
    return QMURLOpener::openURL(chat, {kQQScheme});
}

const QString &QMInfoDetailViewController::qqWebContactPrefix()
{
    return kQQWebContactPrefix;
}

QUrl QMInfoDetailViewController::chatURLForUin(const QString &uin)
{
    return QUrl(kQQChatURL.arg(QString::fromLatin1(QUrl::toPercentEncoding(uin))), QUrl::StrictMode);
}

QString QMInfoDetailViewController::uinFromContactLink(const QString &urlText)
{
    const qsizetype at = urlText.lastIndexOf(kUinKey);
    QString uin = at < 0 ? urlText : urlText.mid(at + kUinKey.size());
    const qsizetype site = uin.indexOf(kSiteKey);
    if (site >= 0)
        uin.truncate(site);
    return uin;
}
