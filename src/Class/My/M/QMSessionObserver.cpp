/*
 * Connects named session properties to callbacks through Qt's meta-object system. observe makes
 * one watcher per key path, parented to the context, so the watcher and its connection end with
 * the context. reannounce writes each current value back through its setter so that the setter
 * emits. fieldChanged turns a notification into the key path and text.
 */
#include "QMSessionObserver.h"

#include "QMLoignModel.h"

#include <QMetaProperty>

namespace {
// An unknown name gives index -1 and so an invalid QMetaProperty; only observe asserts on that.
QMetaProperty sessionProperty(const QString &keyPath)
{
    const QMetaObject *meta = QMLoignModel::shareQMLogin()->metaObject();
    return meta->property(meta->indexOfProperty(keyPath.toLatin1().constData()));
}
} // namespace

QMSessionObserver::QMSessionObserver(QObject *context, const QString &keyPath, Observer observer)
    : QObject(context), m_keyPath(keyPath), m_observer(std::move(observer))
{
}

void QMSessionObserver::observe(QObject *context, const QStringList &keyPaths, const Observer &observer)
{
    QMLoignModel *session = QMLoignModel::shareQMLogin();
    // The slot takes no arguments, which Qt accepts for any signal, so the same slot fits both
    // QString and bool notify signals.
    const int slot = staticMetaObject.indexOfSlot("fieldChanged()");
    for (const QString &keyPath : keyPaths) {
        const QMetaProperty property = sessionProperty(keyPath);
        Q_ASSERT(property.isValid() && property.hasNotifySignal());
        auto *watcher = new QMSessionObserver(context, keyPath, observer);
        connect(session, property.notifySignal(), watcher, staticMetaObject.method(slot));
    }
}

void QMSessionObserver::reannounce(const QStringList &keyPaths)
{
    QMLoignModel *session = QMLoignModel::shareQMLogin();
    for (const QString &keyPath : keyPaths) {
        const QMetaProperty property = sessionProperty(keyPath);
        property.write(session, property.read(session));
    }
}

void QMSessionObserver::fieldChanged()
{
    const QVariant value = sessionProperty(m_keyPath).read(QMLoignModel::shareQMLogin());
    // Flags become "1" or "0"; every other value goes through QVariant::toString.
    const QString text = value.typeId() == QMetaType::Bool ? (value.toBool() ? QStringLiteral("1") : QStringLiteral("0"))
                                                           : value.toString();
    if (m_observer)
        m_observer(m_keyPath, text);
}
