#include "Platform/QMProxyChoice.h"

#include "Platform/QMListenerOwner.h"

#include <QNetworkAccessManager>

QList<QNetworkProxy> QMProxyChoice::proxiesFor(QUrl url)
{
    url.setFragment(QString());
    return QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(url));
}

QList<QNetworkProxy> QMProxyChoice::queryProxy(const QNetworkProxyQuery &query)
{
    // Qt itself goes directly to loopback names only. What answers at an endpoint of this machine
    // is judged as the socket the connection reaches (QMListenerOwner), never one a proxy opens,
    // and no proxy is told what is asked of this machine.
    QList<QNetworkProxy> proxies = proxiesFor(query.url());
    if (proxies.value(0).type() != QNetworkProxy::NoProxy && QMListenerOwner::isThisMachine(query.url()))
        return {QNetworkProxy(QNetworkProxy::NoProxy)};
    return proxies;
}

void QMProxyChoice::apply(QNetworkAccessManager *manager)
{
    manager->setProxyFactory(new QMProxyChoice);
}
