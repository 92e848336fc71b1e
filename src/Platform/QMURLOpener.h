#pragma once

#include <QStringList>
#include <QUrl>
#include <functional>

// Hands links to the system. Only web links (and the schemes a caller names, such as a chat
// client's) ever leave the application. Tests put a recorder in place of the system.
class QMURLOpener
{
public:
    // Opens `url` when its scheme is http or https or one of `extraSchemes`; false otherwise.
    static bool openURL(const QUrl &url, const QStringList &extraSchemes = {});
    // Whether some application on this machine takes the scheme of `url`.
    static bool canOpenURL(const QUrl &url);

    using Handler = std::function<bool(const QUrl &)>;
    using CanOpen = std::function<bool(const QUrl &)>;
    // Replaces the system (null restores it).
    static void setHandler(Handler handler, CanOpen canOpen = {});
    static bool isWebURL(const QUrl &url);
};
