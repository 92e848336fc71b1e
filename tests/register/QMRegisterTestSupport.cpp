/*
 * Helpers for the account-form tests: turn the server's real-name switch on or off by canning the
 * "iosversion" answer and running the update check; type into fields as a user does; name the
 * focused widget; and sample a button's background colour.
 */
#include "QMRegisterTestSupport.h"

#include "Class/My/APIManager/QMUserAPIManager.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QInputMethodEvent>

bool qmSetRealNameSwitch(QMSampleServer &server, bool on)
{
    qmCan(server, QStringLiteral("iosversion"), QString(),
          on ? QByteArray(R"({"status":1,"content":{"version":"0","shimingrenzheng":"1"}})")
             : QByteArray(R"({"status":1,"content":{"version":"0","shimingrenzheng":"0"}})"),
          1);
    // The flag is held by a shared pointer so the callback can still set it if it runs after
    // qmWaitUntil has given up. The function returns whether the check finished in time.
    auto done = std::make_shared<bool>(false);
    QMUserAPIManager::checkUpdateisAuto(QMCaller(QMFeedback::RefusalToast), true,
                                        [done](bool, const QString &, const QString &) { *done = true; }, nullptr);
    return qmWaitUntil([done] { return *done; });
}

void qmType(QWidget *field, const QString &text)
{
    qmTap(field);
    field->setFocus();
    // Text goes through key clicks only when every character is below 0x80. One wider character
    // sends the whole text as a single committed input-method event instead. Empty text counts as
    // ASCII and clicks no keys.
    bool ascii = true;
    for (QChar c : text)
        ascii = ascii && c.unicode() < 0x80;
    if (ascii) {
        QTest::keyClicks(field, text);
        return;
    }
    // Chinese comes through the input method, committed as a whole.
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(field, &commit);
}

QString qmFocusName()
{
    QWidget *w = QApplication::focusWidget();
    return w ? w->objectName() : QString();
}

QColor qmButtonBackground(QAbstractButton *button)
{
    const QImage image = button->grab().toImage();
    // Samples at half the width, three pixels down from the top, so the colour comes from above
    // the title text.
    return image.pixelColor(image.width() / 2, 3);
}
