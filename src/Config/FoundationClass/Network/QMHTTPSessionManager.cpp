#include "QMHTTPSessionManager.h"

#include "QMConst.h"
#include "QMLog.h"
#include "QMLoignModel.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkInformation>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>

namespace {

constexpr int kDefaultTimeoutMs = 30000;
int g_timeoutMs = kDefaultTimeoutMs;

// Requests running now; only cancelAllRequest reads it.
QList<QPointer<QNetworkReply>> &runningTasks()
{
    static QList<QPointer<QNetworkReply>> tasks;
    return tasks;
}

const QStringList &acceptableContentTypes()
{
    static const QStringList types = {QStringLiteral("application/json"), QStringLiteral("text/html"),
                                      QStringLiteral("text/json"),        QStringLiteral("text/plain"),
                                      QStringLiteral("text/javascript"),  QStringLiteral("text/xml")};
    return types;
}

bool isAcceptableContentType(const QString &header)
{
    const QString mime = header.section(QLatin1Char(';'), 0, 0).trimmed().toLower();
    if (mime.isEmpty())
        return true; // no header: decode and let JSON decide
    return acceptableContentTypes().contains(mime) || mime.startsWith(QLatin1String("image/"));
}

void addCommonKeys(QVariantMap &parameters)
{
    const QString token = QMLoignModel::shareQMLogin()->token();
    if (token.isNull())
        parameters.remove(QStringLiteral("token"));
    else
        parameters.insert(QStringLiteral("token"), token);
    parameters.insert(QStringLiteral("from"), QStringLiteral("ios"));
    parameters.insert(QStringLiteral("version"), kQMVersion_API);
}

void finish(QNetworkReply *reply, const QMSuccessBlock &success, const QMFailureBlock &failure)
{
    runningTasks().removeAll(QPointer<QNetworkReply>(reply));
    reply->deleteLater();

    QMError error;
    const int http = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    error.httpStatus = http;
    QJsonValue answer;
    bool ok = false;
    if (reply->error() != QNetworkReply::NoError && !(reply->error() >= QNetworkReply::ContentAccessDenied && http)) {
        error.code = reply->error();
        error.message = reply->errorString();
        if (reply->error() == QNetworkReply::OperationCanceledError)
            error.message = QStringLiteral("The request timed out.");
    } else if (http < 200 || http > 299) {
        error.code = QNetworkReply::UnknownContentError;
        error.message = QStringLiteral("Request failed: unacceptable status (%1)").arg(http);
    } else if (!isAcceptableContentType(reply->header(QNetworkRequest::ContentTypeHeader).toString())) {
        error.code = QNetworkReply::UnknownContentError;
        error.message = QStringLiteral("Request failed: unacceptable content-type: %1")
                            .arg(reply->header(QNetworkRequest::ContentTypeHeader).toString());
    } else {
        QJsonParseError parseError;
        const QJsonDocument doc = QJsonDocument::fromJson(reply->readAll(), &parseError);
        if (parseError.error != QJsonParseError::NoError || doc.isNull()) {
            error.code = QNetworkReply::UnknownContentError;
            error.message = QStringLiteral("JSON text did not start with array or object: %1").arg(parseError.errorString());
        } else {
            ok = true;
            answer = doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());
        }
    }

    if (ok) {
        if (success)
            success(answer);
        return;
    }
    if (failure)
        failure(error);
    QMLog(QStringLiteral("** HTTPRequest Error %1 **").arg(error.message));
}

QNetworkReply *send(bool post, QVariantMap &parameters, QMSuccessBlock success, QMFailureBlock failure)
{
    addCommonKeys(parameters);
    QMHTTPSessionManager::sendURLLogWithRequestType(post ? 1 : 0, parameters);

    const QByteArray form = QMHTTPSessionManager::formEncode(parameters);
    QUrl url(kQMDomainName());
    QNetworkReply *reply = nullptr;
    if (post) {
        QNetworkRequest request(url);
        request.setTransferTimeout(g_timeoutMs);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
        reply = QMHTTPSessionManager::sharedClient()->post(request, form);
    } else {
        url.setQuery(QString::fromLatin1(form), QUrl::StrictMode);
        QNetworkRequest request(url);
        request.setTransferTimeout(g_timeoutMs);
        reply = QMHTTPSessionManager::sharedClient()->get(request);
    }
    runningTasks().append(reply);
    QObject::connect(reply, &QNetworkReply::finished, reply,
                     [reply, success = std::move(success), failure = std::move(failure)] { finish(reply, success, failure); });
    return reply;
}

} // namespace

QNetworkAccessManager *QMHTTPSessionManager::sharedClient()
{
    static QPointer<QNetworkAccessManager> client;
    if (!client) {
        client = new QNetworkAccessManager(QCoreApplication::instance());
        // No response caching and no redirect-following policy of our own beyond Qt's default.
        client->setCache(nullptr);
    }
    return client;
}

QByteArray QMHTTPSessionManager::formEncode(const QVariantMap &parameters)
{
    QByteArray out;
    // QVariantMap iterates its keys in ascending order.
    for (auto it = parameters.constBegin(); it != parameters.constEnd(); ++it) {
        if (!out.isEmpty())
            out += '&';
        out += QUrl::toPercentEncoding(it.key());
        out += '=';
        out += QUrl::toPercentEncoding(it.value().toString());
    }
    return out;
}

QString QMHTTPSessionManager::URLStringForLog(const QVariantMap &parameters)
{
    QString pairs;
    for (auto it = parameters.constBegin(); it != parameters.constEnd(); ++it) {
        const QString value = QMLogIsSecretKey(it.key()) ? kQMLogMask : it.value().toString();
        pairs += QStringLiteral("%1=%2&").arg(it.key(), value);
    }
    QString url = QStringLiteral("%1?%2").arg(kQMDomainName(), pairs);
    url.chop(1);
    return url;
}

void QMHTTPSessionManager::sendURLLogWithRequestType(int type, const QVariantMap &parameters)
{
    if (type == 0)
        QMLog(QStringLiteral(" GET URLString %1").arg(URLStringForLog(parameters)));
    else if (type == 1)
        QMLog(QStringLiteral(" POST URLString %1").arg(URLStringForLog(parameters)));
}

QNetworkReply *QMHTTPSessionManager::GETWithParameters(QVariantMap &parameters, QMSuccessBlock success, QMFailureBlock failure)
{
    return send(false, parameters, std::move(success), std::move(failure));
}

QNetworkReply *QMHTTPSessionManager::POSTWithParameters(QVariantMap &parameters, QMSuccessBlock success, QMFailureBlock failure)
{
    return send(true, parameters, std::move(success), std::move(failure));
}

bool QMHTTPSessionManager::isNetwork()
{
    if (!QNetworkInformation::instance() && !QNetworkInformation::loadDefaultBackend())
        return true; // nothing can tell: assume reachable and let the request decide
    return QNetworkInformation::instance()->reachability() != QNetworkInformation::Reachability::Disconnected;
}

void QMHTTPSessionManager::networkStatusWithBlock(const std::function<void(int)> &block)
{
    if (!block)
        return;
    if (!QNetworkInformation::instance() && !QNetworkInformation::loadDefaultBackend()) {
        block(0);
        return;
    }
    auto *info = QNetworkInformation::instance();
    switch (info->reachability()) {
    case QNetworkInformation::Reachability::Unknown:
        block(0);
        break;
    case QNetworkInformation::Reachability::Disconnected:
        block(1);
        break;
    default:
        block(info->transportMedium() == QNetworkInformation::TransportMedium::Cellular ? 2 : 3);
        break;
    }
}

void QMHTTPSessionManager::cancelAllRequest()
{
    const auto tasks = runningTasks();
    for (const auto &reply : tasks) {
        if (reply)
            reply->abort();
    }
}

int QMHTTPSessionManager::timeoutInterval()
{
    return g_timeoutMs;
}

void QMHTTPSessionManager::setTimeoutInterval(int milliseconds)
{
    g_timeoutMs = milliseconds > 0 ? milliseconds : kDefaultTimeoutMs;
}
