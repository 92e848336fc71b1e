#include "Class/Search/APIManager/QMSearchAPIManager.h"

#include "Config/QMConst.h"
#include "Platform/QMInterimAnswer.h"
#include "Platform/QMListenerOwner.h"
#include "Platform/QMLog.h"
#include "Platform/QMProxyChoice.h"
#include "Class/My/M/QMLoignModel.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>

#include <optional>

namespace {

constexpr int kHotWordsTimeoutMs = 15000;
int g_hotWordsTimeoutMs = kHotWordsTimeoutMs;

// The hot words' own session: nothing of the request layer's (keys, time-out) rides along. Like
// every call, it follows no redirect, one that met an interim answer is left behind, and it never
// takes a proxy to this machine.
QNetworkAccessManager *hotWordsSession()
{
    static QPointer<QNetworkAccessManager> session;
    if (!session || QMInterimAnswer::setAside(session)) {
        session = new QNetworkAccessManager(QCoreApplication::instance());
        session->setCache(nullptr);
        session->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
        QMProxyChoice::apply(session);
    }
    return session;
}

QList<QMSearchModel> hotWordsFromBody(const QByteArray &body)
{
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    const QList<QMSearchModel> all =
        QMModelsFromJSON<QMSearchModel>(QMJson::array(doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(),
                                                      QStringLiteral("list")));
    // The page shows every word as a tag: an entry without one has nothing to show.
    QList<QMSearchModel> words;
    for (const QMSearchModel &m : all) {
        if (!m.word.isEmpty() && m.word != QLatin1String("<null>"))
            words << m;
    }
    return words;
}

// Why a finished hot-words reply failed; null when its body is to be read.
std::optional<QMError> hotWordsFailure(QNetworkReply *reply)
{
    const int http = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    QMError error;
    error.httpStatus = http;
    if (QMInterimAnswer::dropped(reply)) {
        error.code = QNetworkReply::ProtocolFailure;
        error.message = QMInterimAnswer::droppedMessage(reply);
        return error;
    }
    if (http >= 300 && http <= 399) {
        error.code = QNetworkReply::UnknownContentError;
        error.message = QMHTTPSessionManager::redirectedMessage(http);
        return error;
    }
    // An HTTP error status still brings a body to read; only a failed transfer, or one cut off
    // for its length or duration, is a failure.
    const QString limit = QMHTTPSessionManager::replyLimitMessage(reply);
    if ((reply->error() == QNetworkReply::NoError || http != 0) && limit.isNull())
        return std::nullopt;
    error.code = reply->error();
    error.message = reply->errorString();
    // Nothing cancels this call, so a cancelled transfer is the time-out.
    if (reply->error() == QNetworkReply::OperationCanceledError) {
        error.code = QNetworkReply::TimeoutError;
        error.message = QStringLiteral("The request timed out.");
    }
    if (!limit.isNull())
        error.message = limit;
    return error;
}

// `again`: the words are asked a second time, after an interim answer.
void askHotWords(QMSearchAPIManager::HotWordsBlock success, QMFailureBlock fail, bool again)
{
    const QString urlString = QMSearchAPIManager::hotWordsURLString();
    // Whether a proxy may take them depends on whether the name is this machine's: it is resolved
    // first, off the window's thread.
    if (QMListenerOwner::awaitsResolution(QUrl(urlString))) {
        QMListenerOwner::resolve(QUrl(urlString), [success = std::move(success), fail = std::move(fail), again] {
            askHotWords(success, fail, again);
        });
        return;
    }
    QNetworkRequest request{QUrl(urlString)};
    request.setTransferTimeout(g_hotWordsTimeoutMs);
    QMRequestLog(QStringLiteral("*** 搜索热词接口 %1 ***").arg(urlString));
    QNetworkReply *reply = hotWordsSession()->get(request);
    QMInterimAnswer::watch(reply);
    QMHTTPSessionManager::limitReply(reply, QMHTTPSessionManager::kMaximumAnswerBytes, g_hotWordsTimeoutMs);
    QObject::connect(reply, &QNetworkReply::finished, reply,
                     [reply, again, success = std::move(success), fail = std::move(fail)] {
                         reply->deleteLater();
                         // A read: asked once more, through a fresh session.
                         if (QMInterimAnswer::dropped(reply) && !again) {
                             askHotWords(success, fail, true);
                             return;
                         }
                         if (const std::optional<QMError> error = hotWordsFailure(reply)) {
                             if (fail)
                                 fail(*error);
                             return;
                         }
                         const QList<QMSearchModel> words = hotWordsFromBody(reply->readAll());
                         if (success)
                             success(words);
                     });
}

} // namespace

QString QMSearchAPIManager::hotWordsURLString()
{
    return QStringLiteral("%1?ac=searchkey&from=ios&version=%2").arg(kQMDomainName(), kQMVersion_API);
}

int QMSearchAPIManager::hotWordsTimeoutInterval()
{
    return g_hotWordsTimeoutMs;
}

void QMSearchAPIManager::setHotWordsTimeoutInterval(int milliseconds)
{
    g_hotWordsTimeoutMs = milliseconds > 0 ? milliseconds : kHotWordsTimeoutMs;
}

void QMSearchAPIManager::searchHotWithCompletionHandlerSuccess(HotWordsBlock success, QMFailureBlock fail)
{
    askHotWords(std::move(success), std::move(fail), false);
}

void QMSearchAPIManager::searchWithSearchKey(const QMCaller &caller, const QString &searchKey, SearchBlock success,
                                             QMFailureBlock fail)
{
    QVariantMap form;
    form.insert(QStringLiteral("ac"), QStringLiteral("searchall"));
    // Sent as typed: the request layer's form encoding is the only escaping.
    form.insert(QStringLiteral("keyword"), searchKey.isNull() ? QString(QLatin1String("")) : searchKey);
    setFormValue(form, QStringLiteral("uid"), QMLoignModel::shareQMLogin()->uid());
    QMRequestLog(QStringLiteral("*** 搜索列表展示接口 ***"));
    // A refusal is the call's failure: the tab ends its pull and shows the server's word.
    auto refused = refusalAsFailure(caller, fail);
    QMHTTPSessionManager::send(
        QMHTTPMethod::GET, QMAnswerOwner::Public, caller, form,
        [refused, success = caller.bind(std::move(success))](const QJsonValue &answer) {
            if (QMJson::status(answer) != 1) {
                refused(answer);
                return;
            }
            if (!success)
                return;
            success(QMModelsFromJSON<QMGameModel>(QMJson::array(answer, QStringLiteral("packlist"))),
                    QMModelsFromJSON<QMGameModel>(QMJson::array(answer, QStringLiteral("gamelist"))),
                    QMModelsFromJSON<QMInfoModel>(QMJson::array(answer, QStringLiteral("newslist"))));
        },
        caller.bind(std::move(fail)));
}
