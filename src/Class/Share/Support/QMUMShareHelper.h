#pragma once

#include <QString>
#include <QVariantMap>
#include <functional>

class QWidget;

// Sends one web-page share through the share kit and reports the outcome: "分享成功!" and the
// caller's callback on success; on failure the error's code and details, and no callback.
// The parameters: "name" (title), "descr" (description), "icon" (thumbnail), "url" (the page).
class QMUMShareHelper
{
public:
    using Completion = std::function<void()>;

    static void initWithType(int platformType, const QVariantMap &parameters, QWidget *vc, Completion successful);
    static void shareWebPageToPlatformType(int platformType, const QVariantMap &parameters, QWidget *vc,
                                           Completion successful);

    // The message a failed share shows.
    static QString failureMessage(int code, const QVariantMap &userInfo);
};
