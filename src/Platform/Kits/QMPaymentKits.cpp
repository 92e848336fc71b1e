#include "Platform/Kits/QMPaymentKits.h"

#include "Platform/QMLog.h"
#include "Platform/QMURLOpener.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

namespace {
QString g_weChatAppId;
QMWeChatPayKit::Client g_weChatClient;
} // namespace

QMAlipayKit *QMAlipayKit::defaultService()
{
    static QMAlipayKit kit;
    return &kit;
}

void QMAlipayKit::payOrder(const QString &orderString, const QString &fromScheme, const QString &cashierURL,
                           Completion completion, std::function<void()> notOpened, std::function<void()> opened)
{
    Q_UNUSED(completion) // the result comes back through the return URL
    QMLog(QStringLiteral("alipay order from %1").arg(fromScheme));
    // The server's text is never an address: it travels encoded inside the fixed cashier address.
    QUrl cashier(cashierURL);
    cashier.setQuery(QStringLiteral("order=") + QString::fromLatin1(QUrl::toPercentEncoding(orderString)));
    QMURLOpener::openURL(cashier, {}, QMURLOpener::Failure::Tell, std::move(notOpened), std::move(opened));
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

QString QMAlipayKit::orderIdOf(const QString &orderString)
{
    QString id = QUrlQuery(orderString).queryItemValue(QStringLiteral("out_trade_no"), QUrl::FullyDecoded);
    // The signed form quotes its values.
    if (id.size() >= 2 && id.startsWith(QLatin1Char('"')) && id.endsWith(QLatin1Char('"')))
        id = id.mid(1, id.size() - 2);
    return id;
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
    return g_weChatClient && g_weChatClient(req);
}

void QMWeChatPayKit::setClient(Client client)
{
    g_weChatClient = std::move(client);
}

bool QMWeChatPayKit::isPayReturn(const QUrl &url)
{
    return url.scheme().startsWith(QLatin1String("wx"), Qt::CaseInsensitive) && url.host() == QLatin1String("pay");
}

bool QMWeChatPayKit::handleOpenURL(const QUrl &url, const Receiver &receiver)
{
    // Only the registered app's own scheme: "wx" alone, or another app's, is not this return.
    if (g_weChatAppId.isEmpty() || !isPayReturn(url) ||
        url.scheme().compare(QStringLiteral("wx") + g_weChatAppId, Qt::CaseInsensitive) != 0)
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
