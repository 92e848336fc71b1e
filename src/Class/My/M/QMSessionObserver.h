#pragma once

#include <QObject>
#include <QStringList>
#include <functional>

// Field-by-field observation of the login session for the screens that draw it (the My tab, the
// channel home): each named field's change reaches the observer as text (a flag as "1" or "0"),
// for as long as the context object lives.
class QMSessionObserver : public QObject
{
    Q_OBJECT
public:
    using Observer = std::function<void(const QString &keyPath, const QString &text)>;
    static void observe(QObject *context, const QStringList &keyPaths, const Observer &observer);
    // Each named field is assigned its own value again, in order, so every observer hears it.
    static void reannounce(const QStringList &keyPaths);

private:
    QMSessionObserver(QObject *context, const QString &keyPath, Observer observer);
    Q_SLOT void fieldChanged();

    QString m_keyPath;
    Observer m_observer;
};
