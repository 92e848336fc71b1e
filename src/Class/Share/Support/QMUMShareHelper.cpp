/*
 * Turns a map of share parameters into a web-page share and hands it to the share kit singleton,
 * then reports the outcome. The kit's callback either logs the failure and shows a HUD message
 * built from the error code and the user-info map, or logs the response, runs the caller's
 * completion and shows the success text. initWithType simply forwards to
 * shareWebPageToPlatformType. Missing keys in the map come out as empty strings.
 */
#include "Class/Share/Support/QMUMShareHelper.h"

#include "Platform/QMLog.h"
#include "Config/FoundationClass/ProgressHUD/QMProgressHUD.h"
#include "Platform/Kits/QMShareKit.h"
#include "Expand/Category/QMStringExtension.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {
const QString kShareSucceeded = QStringLiteral("分享成功!");

// Pretty-printed JSON of the parameter map, used only in the log.
QString describe(const QVariantMap &map)
{
    return QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(map)).toJson(QJsonDocument::Indented));
}
} // namespace

void QMUMShareHelper::initWithType(int platformType, const QVariantMap &parameters, QWidget *vc, Completion successful)
{
    shareWebPageToPlatformType(platformType, parameters, vc, std::move(successful));
}

// Lists the user-info entries one per line in the map's key order. For example, code 2009 with
// {"msg": "x"} gives "Share fail with error code: 2009\nmsg = x\n". An empty map leaves just the
// first line and its newline.
QString QMUMShareHelper::failureMessage(int code, const QVariantMap &userInfo)
{
    QString details;
    for (auto it = userInfo.cbegin(); it != userInfo.cend(); ++it)
        details += QStringLiteral("%1 = %2\n").arg(it.key(), it.value().toString());
    return QStringLiteral("Share fail with error code: %1\n%2").arg(code).arg(details);
}

void QMUMShareHelper::shareWebPageToPlatformType(int platformType, const QVariantMap &parameters, QWidget *vc,
                                                 Completion successful)
{
    QMShareWebpage page;
    page.title = parameters.value(QStringLiteral("name")).toString();
    page.descr = parameters.value(QStringLiteral("descr")).toString();
    const QString icon = parameters.value(QStringLiteral("icon")).toString();
    // A server image path becomes a picture under the endpoint's root.
    page.thumbImage = icon.isEmpty() ? QString() : imgNameIsDomainName(icon);
    QMLog(QStringLiteral("share parameter icon= %1").arg(icon));
    QMLog(QStringLiteral("share parameter = %1").arg(describe(parameters)));
    page.webpageUrl = parameters.value(QStringLiteral("url")).toString();

    QMShareKit *kit = QMShareKit::shared();
    // The lambda owns the moved completion, so the caller's callback lives until the kit answers.
    kit->shareToPlatform(platformType, page, vc, [kit, successful = std::move(successful)](const QMShareResult &result) {
        if (result.isError) {
            kit->log(QStringLiteral("************Share fail with error %1*********")
                         .arg(failureMessage(result.errorCode, result.userInfo)));
            const QString message = failureMessage(result.errorCode, result.userInfo);
            // The failure message is posted to the HUD object's event loop instead of being shown
            // inside the callback.
            QMetaObject::invokeMethod(QMProgressHUD::shareQMProgressHUD(),
                                      [message] { QMProgressHUD::showMsgWithoutView(message); }, Qt::QueuedConnection);
            return;
        }
        kit->log(QStringLiteral("response message is %1").arg(result.message));
        kit->log(QStringLiteral("response originalResponse data is %1").arg(result.originalResponse.toString()));
        // A null completion is skipped, but the success message is still shown.
        if (successful)
            successful();
        QMProgressHUD::showMsgWithoutView(kShareSucceeded);
    });
}
