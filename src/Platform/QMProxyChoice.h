#pragma once

#include <QNetworkProxyFactory>

class QNetworkAccessManager;

// The proxy rule of every network manager of the client (the calls, the hot words, the pictures):
// a request to this machine never goes through a proxy, whichever spelling or name the URL gives
// it (QMListenerOwner::isThisMachine); others take the proxies Qt would choose, the
// application's, else the system's.
class QMProxyChoice : public QNetworkProxyFactory
{
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery &query) override;
    // The proxies Qt would choose for `url`, this machine or not (its fragment is never sent).
    static QList<QNetworkProxy> proxiesFor(QUrl url);
    // Gives `manager` this rule (it takes a factory of its own).
    static void apply(QNetworkAccessManager *manager);
};
