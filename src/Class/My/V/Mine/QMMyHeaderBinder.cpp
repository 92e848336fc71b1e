/*
 * Links the shared QMLoignModel's change signals to a QMMyHeaderView. For each signal, follow runs
 * a draw function on the emitted value as soon as the signal is delivered. That function returns
 * either nothing, which skips the value, or a closure that is queued on the context and runs on a
 * later event-loop turn. Both the connection and the queued call are tied to the context, so once
 * it is destroyed nothing more reaches the header. redraw assigns each session field its own
 * current value again, in the same groups that bind follows for the given Figures.
 */
#include "Class/My/V/Mine/QMMyHeaderBinder.h"

#include "Expand/Category/QMButtonExtension.h"
#include "Platform/QMImageLoader.h"
#include "Class/My/M/QMLoignModel.h"
#include "Class/My/V/Mine/QMMyHeaderView.h"
#include "Expand/Category/QMStringExtension.h"

#include <QLabel>
#include <QPushButton>

namespace {
// Logged-out texts. The hint is also compared against in the group-name handler below.
const QString kLoggedOutName = QStringLiteral("立即登录");
const QString kLoggedOutHint = QStringLiteral("登录签到领积分");

// True for an empty or null string. The name and group-name handlers use it to skip such values.
bool blank(const QString &text)
{
    return isEmpty(text) || text.isNull();
}

// A change of `signal` draws what `draw` makes of the value, queued on the context.
template <typename Value, typename Draw>
void follow(QObject *context, void (QMLoignModel::*signal)(Value), Draw draw)
{
    // Because context is the receiver, the connection is dropped when context is destroyed.
    QObject::connect(QMLoignModel::shareQMLogin(), signal, context, [context, draw](Value value) {
        std::function<void()> update = draw(value);
        // An empty function means this value draws nothing and the header keeps its previous
        // state.
        if (update)
            QMetaObject::invokeMethod(context, std::move(update), Qt::QueuedConnection);
    });
}

// Unlike the name and group handlers, every balance value is drawn, empty ones included.
void followBalance(QObject *context, void (QMLoignModel::*signal)(const QString &), QPushButton *button)
{
    follow(context, signal, [button](const QString &text) -> std::function<void()> {
        // A balance the server left out, or gave as no figure, shows blank: a 0 would be believed.
        return [button, text] { QMMyHeaderView::setBalance(button, text); };
    });
}
} // namespace

namespace QMMyHeaderBinder {

void bind(QMMyHeaderView *header, QObject *context, Figures figures)
{
    // Chooses the signals for the third and fourth balances and whether the channel button is
    // followed at all.
    const bool player = figures == Figures::Player;
    // A blank name leaves the previous title. Player headers get their logged-out name from the
    // login handler instead.
    follow(context, &QMLoignModel::usernameChanged, [header](const QString &text) -> std::function<void()> {
        if (blank(text))
            return {};
        return [header, text] { zp_SetPlainTitle(header->loginBtn(), text); };
    });
    // The refresh button shows only while logged in.
    follow(context, &QMLoignModel::isLoginChanged, [header, player](bool loggedIn) -> std::function<void()> {
        return [header, player, loggedIn] {
            header->updataBtn()->setVisible(loggedIn);
            // A logged-out My tab never keeps the last account's name and line: a refused or
            // failed login empties them without showing the logged-out texts.
            if (player && !loggedIn) {
                header->loginBtn()->setText(kLoggedOutName);
                header->setLoginWarnText(kLoggedOutHint);
            }
        };
    });
    // The default avatar name is passed as the third argument.
    follow(context, &QMLoignModel::logoChanged, [header](const QString &text) -> std::function<void()> {
        return [header, text] {
            QMImageLoader *loader = QMImageLoader::shared();
            loader->setImageWithURL(header->headerImageBtn(), text, QStringLiteral("icon_centeruser"));
            // Fetched anew at the next assignment: the picture behind the URL may have changed.
            loader->removeImageForKey(text);
        };
    });
    follow(context, &QMLoignModel::groupNameChanged, [header, player](const QString &text) -> std::function<void()> {
        if (blank(text))
            return {};
        // The uid is read when the signal arrives, not when the queued closure draws.
        const QString uid = QMLoignModel::shareQMLogin()->uid();
        // A group equal to the logged-out hint is shown as it is. Otherwise, with uid "1024", a
        // player sees "用户ID:1024" and a channel account with group "VIP" sees "用户ID:1024 VIP".
        const QString line = text == kLoggedOutHint ? text
                             : player               ? QStringLiteral("用户ID:%1").arg(uid)
                                                    : QStringLiteral("用户ID:%1 %2").arg(uid, text);
        return [header, line] { header->setLoginWarnText(line); };
    });
    followBalance(context, &QMLoignModel::moneyChanged, header->coinBtn());
    followBalance(context, &QMLoignModel::ticketChanged, header->ticketBtn());
    // Players show points and experience here, and channel accounts show total earnings and
    // orders.
    followBalance(context, player ? &QMLoignModel::integralChanged : &QMLoignModel::allEarningsChanged,
                  header->integralBtn());
    followBalance(context, player ? &QMLoignModel::experienceChanged : &QMLoignModel::allOrderChanged,
                  header->experienceBtn());
    // A channel header never follows isChannel, so its channel button stays hidden as setupViews
    // left it.
    if (player) {
        follow(context, &QMLoignModel::isChannelChanged, [header](const QString &text) -> std::function<void()> {
            // A member is any flag that reads as true ("1", "2", "true", "yes", "01").
            const bool channel = boolValue(text);
            return [header, channel] { header->channelBtn()->setVisible(channel); };
        });
    }
}

void redraw(Figures figures)
{
    // The setters are called in the same order as the connections in bind, so the queued redraws
    // reach the header in that order.
    QMLoignModel *session = QMLoignModel::shareQMLogin();
    session->setUsername(session->username());
    session->setIsLogin(session->isLogin());
    session->setLogo(session->logo());
    session->setGroupName(session->groupName());
    session->setMoney(session->money());
    session->setTicket(session->ticket());
    // This branch matches bind's choice of signals, so only the fields this header follows are
    // assigned again.
    if (figures == Figures::Player) {
        session->setIntegral(session->integral());
        session->setExperience(session->experience());
        session->setIsChannel(session->isChannel());
    } else {
        session->setAllEarnings(session->allEarnings());
        session->setAllOrder(session->allOrder());
    }
}

} // namespace QMMyHeaderBinder
