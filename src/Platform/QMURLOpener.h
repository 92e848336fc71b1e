#pragma once

#include <QStringList>
#include <QUrl>
#include <functional>

// Hands links to the system. Only web links (and the schemes a caller names, such as a chat
// client's) ever leave the application. Tests put a recorder in place of the system.
class QMURLOpener
{
public:
    // Whether a link that cannot be opened is told to the user in a toast.
    enum class Failure { Tell, Quiet };
    // Opens `url` when its scheme is http or https or one of `extraSchemes`; false otherwise. A
    // link that is refused or that nothing on this machine opens is told in a toast, unless the
    // caller reports it itself (Failure::Quiet), and `notOpened` runs. On a desktop whose opener is
    // a program (xdg-open), its exit tells: true means it was started, and a failure is told, and
    // `notOpened` run, once it ends in one within the verdict time (a later exit tells nothing:
    // a browser could have shown by then); elsewhere the system's answer tells at once. `opened`
    // runs once the link is known to have opened: the system said so, or the opener program ended
    // well within the verdict time.
    static bool openURL(const QUrl &url, const QStringList &extraSchemes = {}, Failure failure = Failure::Tell,
                        std::function<void()> notOpened = {}, std::function<void()> opened = {});
    // Whether some application on this machine takes the scheme of `url`. Reads the desktop's
    // handler lists in-process: it never waits on another program.
    static bool canOpenURL(const QUrl &url);

    using Handler = std::function<bool(const QUrl &)>;
    using CanOpen = std::function<bool(const QUrl &)>;
    // Replaces the system (null restores it).
    static void setHandler(Handler handler, CanOpen canOpen = {});
    static bool isWebURL(const QUrl &url);
    // How the user is told about a link that is not opened: the HUD's toast, which lives above
    // this layer, so start-up hands it in.
    using Toast = std::function<void(const QString &message)>;
    static void setToast(Toast toast);

    // The toasts of a link that is not opened.
    static const QString &noLinkMessage();
    static const QString &refusedLinkMessage();
    static const QString &noApplicationMessage();
    // How long an opener program's exit tells whether the link opened (3 seconds), and after how
    // long one still running is ended (30 seconds); tests shorten or lengthen them.
    static int openerVerdictMs();
    static int openerEndMs();
    static void setOpenerTimes(int verdictMs, int endMs);
    // Where the desktop lists scheme handlers (mimeapps.list and mimeinfo.cache files); tests
    // point it at their own.
    static void setHandlerListDirectories(const QStringList &directories);
};
