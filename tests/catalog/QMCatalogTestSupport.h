#pragma once

#include "QMTestSupport.h"

#include "QMHTTPSessionManager.h"
#include "QMLoignModel.h"
#include "QMProgressHUD.h"
#include "QMUserAPIManager.h"

#include <QNetworkAccessManager>
#include <QVariantMap>

// What the catalogue tests share: canned answers by row, the form a call sent without the
// request layer's common keys, and waiting for a call's answer to be handled.

// A canned answer from a table row: an empty body uses the real sample server, "http 500",
// "drop" and "html" stand for transport failures, anything else is sent as the JSON body.
inline void qmCanAnswer(QMSampleServer &server, const QString &ac, const QString &op, const QByteArray &body)
{
    if (body.isEmpty())
        return;
    QMCannedAnswer canned;
    if (body == "http 500") {
        canned.httpStatus = 500;
        canned.body = "{}";
    } else if (body == "drop") {
        canned.dropConnection = true;
    } else if (body == "html") {
        canned.contentType = "text/html";
        canned.body = "<html><body>502 Bad Gateway</body></html>";
    } else {
        canned.body = body;
    }
    server.setCannedAnswer(ac, op, canned);
}

// The pairs a call sent, without `token`, `from` and `version`, which the request layer adds.
inline QVariantMap qmOwnForm(const QMRecordedRequest &request)
{
    QVariantMap out;
    for (auto it = request.form.cbegin(); it != request.form.cend(); ++it) {
        if (it.key() != QLatin1String("token") && it.key() != QLatin1String("from") && it.key() != QLatin1String("version"))
            out.insert(it.key(), it.value());
    }
    return out;
}

// Sends with `send` and waits until the request layer has handed over its answer (the
// manager's handling runs in the same step), and until a callback ran (`done`) when one is
// expected; then lets queued toasts and HUD work run. Callbacks never outlive the test row.
template<typename Send, typename Done>
void qmRunCall(Send send, Done done, bool expectCallback)
{
    QSignalSpy answered(QMHTTPSessionManager::sharedClient(), &QNetworkAccessManager::finished);
    send();
    qmWaitUntil([&] { return !answered.isEmpty(); }, 15000);
    if (expectCallback)
        qmWaitUntil(done, 8000);
    qmSettle(30);
}

// Logs a sample account in through the account call, as the login screen does.
inline bool qmLogin(const QString &name = QStringLiteral("player1"), const QString &password = QStringLiteral("123456"))
{
    auto ok = std::make_shared<bool>(false);
    QMUserAPIManager::fetchUserLoginWithAutoLogin(false, name, password, [ok] { *ok = true; }, nullptr);
    qmWaitUntil([&] { return *ok; });
    qmSettle(20);
    return *ok;
}
