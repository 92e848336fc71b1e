/*
 * Shows one article, by id, in a web view with an optional game card under it. fetchData loads the
 * article and its game, then setupViewsData builds the card. It builds the web view only once
 * viewDidAppear has set m_appeared; a load that arrives before that is parked in m_articleWaits
 * and finished by viewDidAppear. Navigation from the page goes through
 * decidePolicyForNavigationAction, which lets in only the article itself and web links, sends
 * navigations without a target frame out of the app and turns contact links into a chat request.
 */
#include "Class/Home/C/QMInfoDetailViewController.h"

#include "Platform/QMArticleWebEngine.h"
#include "Platform/QMArticleWebModule.h"
#include "Config/QMConst.h"
#include "Platform/QMDoubleClickFilter.h"
#include "Class/Game/V/QMGameDetailHeaderView.h"
#include "Class/Game/C/QMGameDetailViewController.h"
#include "Class/Home/APIManager/QMInfoAPIManager.h"
#include "Platform/QMLog.h"
#include "Config/FoundationClass/ProgressHUD/QMProgressHUD.h"
#include "Config/FoundationClass/Navigation/QMRootNavigationController.h"
#include "Platform/QMURLOpener.h"

#include <QLabel>
#include <QPushButton>

namespace {
const QString kArticleTitle = QStringLiteral("资讯详情");
// A game card is shown only when the game's isshow equals this.
const QString kShownFlag = QStringLiteral("1");
const QString kQQWebContactPrefix = QStringLiteral("http://wpa.qq.com/msgrd");
const QString kUinKey = QStringLiteral("uin=");
const QString kSiteKey = QStringLiteral("&site");
const QString kQQScheme = QStringLiteral("mqq");
const QString kQQProbeURL = QStringLiteral("mqq://");
const QString kQQChatURL = QStringLiteral("mqq://im/chat?chat_type=wpa&uin=%1&version=1&src_type=web");
const QString kNoQQMsg = QStringLiteral("您未安装QQ!");
const QString kMissingModuleMsg = QStringLiteral("无法显示文章:缺少网页组件");
const QString kRootWithoutSandboxMsg = QStringLiteral("无法显示文章:网页组件不能以root身份运行");
} // namespace

QMInfoDetailViewController::QMInfoDetailViewController(const QString &infoID, QWidget *parent)
    : QMRootViewController(parent), m_infoID(infoID)
{
    setTitle(kArticleTitle);
}

QWidget *QMInfoDetailViewController::webView() const
{
    return m_webView;
}

QLabel *QMInfoDetailViewController::missingModuleLabel() const
{
    return m_missingModuleLab;
}

QMGameDetailHeaderView *QMInfoDetailViewController::headerView() const
{
    return m_headerView;
}

void QMInfoDetailViewController::viewDidLoad()
{
    QMRootViewController::viewDidLoad();
    setTitle(kArticleTitle);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    fetchData();
}

void QMInfoDetailViewController::viewDidAppear(bool animated)
{
    QMRootViewController::viewDidAppear(animated);
    m_appeared = true;
    // An article that loaded during the slide is shown now, once.
    if (m_articleWaits) {
        m_articleWaits = false;
        setupViewsData();
    }
}

void QMInfoDetailViewController::fetchData()
{
    QMInfoAPIManager::fetchInfoDetailWithInfoID(
        {this, QMFeedback::Spinner}, m_infoID,
        [this](int state, const QMInfoListModel &article, const std::optional<QMGameDetaiModel> &game, bool hasGame) {
            // Any state other than data shows the no-content view and keeps nothing.
            if (state != kQMListStateData) {
                noContentWarmView();
                return;
            }
            m_contenModel = article;
            m_gameModel = game;
            // The card needs all three: the answer named a game, the record came, and it is marked
            // shown.
            m_isGameInfo = hasGame && game && game->isshow == kShownFlag;
            setupViewsData();
        },
        [this](const QMError &) {
            setAgainBtnClickBlock([this] { fetchData(); });
            noNetworkWarnView();
        });
}

void QMInfoDetailViewController::setupViewsData()
{
    // Once shown, the article stays.
    if (m_webView)
        return;
    setTitle(m_contenModel.title);
    // The card sits at the bottom, kHeaderViewHegith high, and is made once.
    if (m_isGameInfo && m_gameModel && !m_headerView) {
        m_headerView = new QMGameDetailHeaderView(QRect(0, height() - kHeaderViewHegith, width(), kHeaderViewHegith),
                                                  *m_gameModel, false, this);
        connect(m_headerView->chectBtn(), &QPushButton::clicked, this, &QMInfoDetailViewController::checkBtnClick);
        m_headerView->show();
    }
    // The web engine's first start holds the window a moment: during the slide, that showed the
    // screen below under this one's title. The view waits for the slide.
    if (!m_appeared) {
        m_articleWaits = true;
        // Lays out the card already while the web view waits.
        layoutViews();
        return;
    }
    QWidget *view = makeWebView();
    if (!view) {
        // Without the web module, or where the web engine cannot run, the article cannot be
        // drawn: the screen says so instead.
        if (!m_missingModuleLab) {
            m_missingModuleLab = new QLabel(this);
            m_missingModuleLab->setAlignment(Qt::AlignCenter);
            m_missingModuleLab->setWordWrap(true);
        }
        // The message tells a refusal to run as root apart from an absent module.
        m_missingModuleLab->setText(QMArticleWebModule::refusedAsRoot() ? kRootWithoutSandboxMsg : kMissingModuleMsg);
        m_missingModuleLab->show();
        layoutViews();
        return;
    }
    layoutViews();
    view->show();
    // The loaded address is kept, so navigation checks can recognise the article's own document.
    m_articleURL = m_webEngine->loadArticle(view, m_contenModel.content);
}

QWidget *QMInfoDetailViewController::makeWebView()
{
    QString error;
    // On failure the engine is null and error holds the reason, which is logged.
    m_webEngine = QMArticleWebModule::engine(&error);
    if (!m_webEngine) {
        QMWarn(QStringLiteral("-- article web module: %1").arg(error));
        return nullptr;
    }
    QPointer<QMInfoDetailViewController> self(this);
    m_webView = m_webEngine->createArticleView(this, [self](const QUrl &url, bool hasTargetFrame) {
        // Once the controller is gone, every navigation is refused.
        return self && self->decidePolicyForNavigationAction(url, hasTargetFrame);
    });
    // The page's own double click selects a word.
    QMDoubleClickFilter::keepOwnClicks(m_webView);
    return m_webView;
}

void QMInfoDetailViewController::resizeEvent(QResizeEvent *event)
{
    QMRootViewController::resizeEvent(event);
    layoutViews();
}

void QMInfoDetailViewController::layoutViews()
{
    const int cardRoom = m_isGameInfo ? kHeaderViewHegith : 0;
    // The page is inset by kGlobalMargin on each side and leaves room at the bottom only for a
    // game article's card; qMax keeps both sizes at 0 instead of negative on a very small view.
    const QRect page(kGlobalMargin, 0, qMax(0, width() - 2 * kGlobalMargin), qMax(0, height() - cardRoom));
    if (m_webView)
        m_webView->setGeometry(page);
    if (m_missingModuleLab)
        m_missingModuleLab->setGeometry(page);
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
    QMLog(QStringLiteral("-- currentURL %1").arg(currentURL));

    // A navigation with no target frame is opened outside and refused here.
    if (!hasTargetFrame) {
        // Leaves the application; only web links are handed over.
        QMURLOpener::openURL(url);
        return false;
    }
    // A contact link is not loaded: its uin is stored and used for a chat request.
    if (currentURL.contains(kQQWebContactPrefix)) {
        m_groupUin = uinFromContactLink(currentURL);
        joinGroup(m_groupUin);
        return false;
    }
    // The article's own document (and a place in it) is this screen's only one of its scheme.
    if (url.scheme().compare(QString::fromLatin1(kQMArticleScheme), Qt::CaseInsensitive) == 0)
        return !m_articleURL.isEmpty() && url.adjusted(QUrl::RemoveFragment) == m_articleURL;
    // Anything else stays in the view only if it is a web address.
    return QMURLOpener::isWebURL(url);
}

bool QMInfoDetailViewController::goBackWithin()
{
    // A followed link (a picture, a place on the page) goes back to the article first.
    return m_webView && m_webEngine->goBack(m_webView);
}

bool QMInfoDetailViewController::joinGroup(const QString &uin)
{
    // If the chat scheme cannot be opened at all, the user is told and nothing else happens.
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
    // The uin is percent-encoded before it goes into the query, so characters such as & stay
    // inside the uin value.
    return QUrl(kQQChatURL.arg(QString::fromLatin1(QUrl::toPercentEncoding(uin))), QUrl::StrictMode);
}

QString QMInfoDetailViewController::uinFromContactLink(const QString &urlText)
{
    // The last uin= wins and the text stops at &site: ...uin=123&site=x gives 123; a link without
    // uin= keeps its whole text, cut at &site if present.
    const qsizetype at = urlText.lastIndexOf(kUinKey);
    QString uin = at < 0 ? urlText : urlText.mid(at + kUinKey.size());
    const qsizetype site = uin.indexOf(kSiteKey);
    if (site >= 0)
        uin.truncate(site);
    return uin;
}
