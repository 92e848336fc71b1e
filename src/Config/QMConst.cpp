#include "QMConst.h"

#include "QMUserDefaults.h"

namespace {
QString &domainOverride()
{
    static QString value;
    return value;
}
} // namespace

QString kQMDomainName()
{
    const QString &o = domainOverride();
    return o.isEmpty() ? QStringLiteral(QM_DOMAIN_NAME) : o;
}

void QMSetDomainName(const QString &endpoint)
{
    domainOverride() = endpoint;
}

QString kQMSignKey()
{
    return QMUserDefaults::standard()->value(QStringLiteral("Config/SignKey"), kQMDefaultSignKey).toString();
}
