#include "QMPaymentKits.h"

#include "QMConst.h"
#include "QMLog.h"
#include "QMURLOpener.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

namespace {
QString g_weChatAppId;
} // namespace

QMAlipayKit *QMAlipayKit::defaultService()
{
    static QMAlipayKit kit;
    return &kit;
}

void QMAlipayKit::payOrder(const QString &orderString, const QString &fromScheme, Completion completion)
{
    Q_UNUSED(completion) // the result comes back through the return URL
    QMLog(QStringLiteral("alipay order from %1").arg(fromScheme));
    // The server's text is never an address: it travels encoded inside the fixed cashier address.
    QUrl cashier(kQMCashierURL());
    cashier.setQuery(QStringLiteral("order=") + QString::fromLatin1(QUrl::toPercentEncoding(orderString)));
    QMURLOpener::openURL(cashier);
}

QVariantMap QMAlipayKit::resultFromURL(const QUrl &url)
{
    const QString query = url.query(QUrl::FullyDecoded);
    const QJsonDocument doc = QJsonDocument::fromJson(query.toUtf8());
    if (doc.isObject())
        return doc.object().toVariantMap();
    QVariantMap out;
    const auto items = QUrlQuery(url).queryItems(QUrl::FullyDecoded);
    for (const auto &item : items)
        out.insert(item.first, item.second);
    return out;
}

void QMAlipayKit::processOrderWithPaymentResult(const QUrl &url, Completion standby)
{
    if (standby)
        standby(resultFromURL(url));
}

bool QMWeChatPayKit::registerApp(const QString &appId)
{
    g_weChatAppId = appId;
    return true;
}

bool QMWeChatPayKit::sendReq(const PayReq &req)
{
    QMLog(QStringLiteral("wechat pay request %1").arg(req.prepayId));
    return false; // no WeChat client on this machine
}

bool QMWeChatPayKit::handleOpenURL(const QUrl &url, const Receiver &receiver)
{
    if (!url.scheme().startsWith(QLatin1String("wx"), Qt::CaseInsensitive) || url.host() != QLatin1String("pay"))
        return false;
    const QUrlQuery q(url);
    Response r;
    // Only a code that is there and a whole number counts: a missing one is not a success.
    bool numeric = false;
    const int code = q.queryItemValue(QStringLiteral("ret")).trimmed().toInt(&numeric);
    r.errCode = numeric ? code : kErrCodeCommon;
    r.errStr = q.queryItemValue(QStringLiteral("errStr"), QUrl::FullyDecoded);
    if (receiver)
        receiver(r);
    return true;
}
