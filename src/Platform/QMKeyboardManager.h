#pragma once

#include <QFont>
#include <QObject>

// The application's keyboard settings: a tap outside a text field ends editing there.
class QMKeyboardManager : public QObject
{
    Q_OBJECT
public:
    static QMKeyboardManager *sharedManager();
    // Whether `widget` is a text field or lies in one.
    static bool isTextInput(const QWidget *widget);

    void setEnable(bool enable);
    bool enable() const { return m_enable; }
    void setOverrideKeyboardAppearance(bool v) { m_overrideAppearance = v; }
    bool overrideKeyboardAppearance() const { return m_overrideAppearance; }
    void setShouldResignOnTouchOutside(bool v) { m_resignOnTouchOutside = v; }
    bool shouldResignOnTouchOutside() const { return m_resignOnTouchOutside; }
    void setPlaceholderFont(const QFont &font) { m_placeholderFont = font; }
    QFont placeholderFont() const { return m_placeholderFont; }
    void setEnableAutoToolbar(bool v) { m_autoToolbar = v; }
    bool enableAutoToolbar() const { return m_autoToolbar; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QMKeyboardManager() = default;
    bool m_enable = false;
    bool m_overrideAppearance = false;
    bool m_resignOnTouchOutside = false;
    bool m_autoToolbar = false;
    QFont m_placeholderFont;
};
