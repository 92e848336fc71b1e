// Start-up and memory of the client as a user starts it: from the process start to the home page
// painted with the feed's data; then resident memory once the home page has drawn its pictures,
// and again after one news article (the web engine, loaded then from its module) has opened and
// closed. Without the article module (a build without the web engine) the last is skipped.
#include "QMBenchSupport.h"

#include "AppDelegate/AppDelegate.h"
#include "Platform/QMAppStyle.h"
#include "Platform/QMFont.h"
#include "Platform/QMArticleWebModule.h"
#include "Config/QMConst.h"
#include "Class/Home/C/QMHomeViewController.h"
#include "Platform/QMImageLoader.h"
#include "Class/Home/C/QMInfoDetailViewController.h"
#include "Config/FoundationClass/Navigation/QMRootNavigationController.h"
#include "Config/FoundationClass/Navigation/QMRootTabBarController.h"
#include "Platform/QMSingleInstance.h"
#include "Platform/QMTableView.h"

#include <QApplication>
#include <QPointer>

namespace {

// Notes the first paint of the home list once it holds the feed's rows.
class HomePaintWatch : public QObject
{
public:
    double paintedAtMs = -1;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint || paintedAtMs >= 0)
            return false;
        QMHomeViewController *home = homePage();
        QMTableView *table = home ? home->tableView() : nullptr;
        if (!table || table->numberOfRows() == 0 || table->visibleCells().isEmpty())
            return false;
        auto *w = qobject_cast<QWidget *>(watched);
        if (w && (w == table->viewport() || table->viewport()->isAncestorOf(w)))
            paintedAtMs = qmbSinceProcessStartMs();
        return false;
    }

    static QMHomeViewController *homePage()
    {
        AppDelegate *d = AppDelegate::shared();
        if (!d || !d->rootTabBarC() || d->rootTabBarC()->viewControllers().isEmpty())
            return nullptr;
        const auto stack = d->rootTabBarC()->viewControllers().first()->viewControllers();
        return stack.isEmpty() ? nullptr : qobject_cast<QMHomeViewController *>(stack.first());
    }
};

// Notes the web view's loadFinished: the view comes from the article module, so the signal is
// connected by name and this program links no web engine.
class LoadWatch : public QObject
{
    Q_OBJECT
public:
    bool loaded = false;
public slots:
    void finished() { loaded = true; }
};

// Waits until no picture has arrived for `quietMs`: the home page's pictures are all in.
void waitForPictures(int quietMs)
{
    double last = qmbNowMs();
    QObject listening; // ends the connection with this function
    QObject::connect(QMImageLoader::shared(), &QMImageLoader::imageLoaded, &listening, [&last] { last = qmbNowMs(); });
    if (!qmbWaitUntil([&] { return qmbNowMs() - last > quietMs; }, 60000))
        qmbFail(QStringLiteral("the pictures never settled"));
}

void settle(int ms)
{
    const double until = qmbNowMs() + ms;
    qmbWaitUntil([until] { return qmbNowMs() >= until; }, ms + 1000);
}

} // namespace

int main(int argc, char *argv[])
{
    HomePaintWatch watch;
    // As the client's own main does.
    QMArticleWebModule::prepareApplication();
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("zento"));
    app.setApplicationVersion(QStringLiteral(QM_APP_VERSION));
    QMFont::installApplicationFont();
    QMAppStyle::installApplicationStyle();
    app.installEventFilter(&watch);
    QMSetDomainName(qmbEndpoint());
    QMSingleInstance instance;
    if (!instance.start({}))
        qmbFail(QStringLiteral("another client instance is running"));
    AppDelegate delegate;
    delegate.didFinishLaunching(app.arguments());

    if (!qmbWaitUntil([&] { return watch.paintedAtMs >= 0; }))
        qmbFail(QStringLiteral("the home page never painted its feed"));
    qmbReport("startup.client", watch.paintedAtMs);
    app.removeEventFilter(&watch);

    waitForPictures(qmbSize(500, 100));
    qmbReport("rss.home", qmbResidentKiB() / 1024.0);
    QString noModule;
    if (!QMArticleWebModule::engine(&noModule)) {
        qmbSkip("rss.article", noModule);
        return 0;
    }

    // The user taps the first headline.
    QMHomeViewController *home = HomePaintWatch::homePage();
    QMRootNavigationController *nav = delegate.rootTabBarC()->viewControllers().first();
    if (home->sectionArr().value(0, -1) != 0)
        qmbFail(QStringLiteral("the home feed has no news section"));
    emit home->tableView()->didSelectRowAtIndexPath(home->itemRow(0, 0));
    QPointer<QMInfoDetailViewController> article;
    if (!qmbWaitUntil([&] {
            article = qobject_cast<QMInfoDetailViewController *>(nav->topViewController());
            return article && article->webView();
        }))
        qmbFail(QStringLiteral("the article never arrived"));
    LoadWatch load;
    if (!QObject::connect(article->webView(), SIGNAL(loadFinished(bool)), &load, SLOT(finished())))
        qmbFail(QStringLiteral("the article's view is no web view"));
    if (!qmbWaitUntil([&] { return load.loaded; }, 60000))
        qmbFail(QStringLiteral("the article never loaded"));
    settle(qmbSize(300, 50));
    qmbWaitUntil([&] { return !nav->isTransitioning(); });
    nav->popViewControllerAnimated(false);
    if (!qmbWaitUntil([&] { return !article; }))
        qmbFail(QStringLiteral("the article screen was never closed"));
    settle(qmbSize(1000, 100));
    qmbReport("rss.article", qmbResidentKiB() / 1024.0);
    return 0;
}

#include "qmbench_startup.moc"
