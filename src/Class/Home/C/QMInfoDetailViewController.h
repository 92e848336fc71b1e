#pragma once

#include "Class/Game/M/QMGameDetaiModel.h"
#include "Class/Home/M/QMInfoListModel.h"
#include "Config/FoundationClass/Base/QMRootViewController.h"

#include <QPointer>
#include <QUrl>
#include <optional>

class QLabel;
class QMArticleWebEngine;
class QMGameDetailHeaderView;

// One news article: its HTML body in a web view and, when the article is about a game that may be
// offered, the game's card at the bottom with "查 看", which opens the game's detail page. The
// screen decides what each link does: a link that asks for a new window goes to the system
// browser, the QQ web-contact link opens a QQ chat, other web links are followed in the view.
//
// The web view is made only when an article has arrived and the screen has slid in, by the
// article web module (loaded then, so nothing loads the web engine before); without the module, or
// where the web engine cannot run (as root without its sandbox switch), the screen says so. The view opens
// no windows from script and reads no local files; it follows http and https pages only (besides
// the article itself), and only web links are handed to the system.
class QMInfoDetailViewController : public QMRootViewController
{
    Q_OBJECT
public:
    explicit QMInfoDetailViewController(const QString &infoID, QWidget *parent = nullptr);

    static constexpr int kHeaderViewHegith = 100;

    QString infoID() const { return m_infoID; }
    QMInfoListModel contenModel() const { return m_contenModel; }
    std::optional<QMGameDetaiModel> gameModel() const { return m_gameModel; }
    bool isGameInfo() const { return m_isGameInfo; }
    // The QQ number of the last QQ web-contact link.
    QString groupUin() const { return m_groupUin; }
    // The article's web view (a QWebEngineView): null until the article has arrived, and when the
    // web module is missing; the card also while the article has none.
    QWidget *webView() const;
    // What the screen shows instead of the article when the web module is missing or cannot run.
    QLabel *missingModuleLabel() const;
    QMGameDetailHeaderView *headerView() const;

    void fetchData();
    void checkBtnClick();

    // The web view's decision on a navigation to `url`; true lets the view load it. A link that
    // asks for a new window has no target frame.
    bool decidePolicyForNavigationAction(const QUrl &url, bool hasTargetFrame);
    // Opens the QQ chat with `uin`; true when the chat link was handed over.
    bool joinGroup(const QString &uin);
    // The web view's history comes before leaving the screen.
    bool goBackWithin() override;
    // The address the article's own document is loaded from (empty before it arrives).
    QUrl articleURL() const { return m_articleURL; }

    // The prefix of the QQ web-contact link, and the chat link made from its number.
    static const QString &qqWebContactPrefix();
    static QUrl chatURLForUin(const QString &uin);
    // The QQ number of a web-contact link's text: after the last "uin=", up to "&site".
    static QString uinFromContactLink(const QString &urlText);

protected:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setupViewsData();
    QWidget *makeWebView();
    void layoutViews();

    QString m_infoID;
    QMInfoListModel m_contenModel;
    std::optional<QMGameDetaiModel> m_gameModel;
    bool m_isGameInfo = false;
    QString m_groupUin;
    QMArticleWebEngine *m_webEngine = nullptr;
    QPointer<QWidget> m_webView;
    QPointer<QLabel> m_missingModuleLab;
    // The screen has slid in; an article that came before waits for it.
    bool m_appeared = false;
    bool m_articleWaits = false;
    QPointer<QMGameDetailHeaderView> m_headerView;
    // The article's own document, served by the screen for as long as it lives.
    QUrl m_articleURL;
};
