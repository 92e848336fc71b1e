#pragma once

#include "Config/FoundationClass/QMRootModel.h"

#include <QJsonArray>

// One category of the news home. The two arrays stay as the answer has them; the request also
// hands them over as records.
class QMInfoHomeModel : public QMRootModel
{
    Q_GADGET
    Q_PROPERTY(QString categoryid MEMBER categoryid)
    Q_PROPERTY(QString categoryname MEMBER categoryname)
    Q_PROPERTY(QJsonArray newsad MEMBER newsad)
    Q_PROPERTY(QJsonArray newslist MEMBER newslist)
public:
    QString categoryid;
    QString categoryname;
    QJsonArray newsad;
    QJsonArray newslist;
};
Q_DECLARE_METATYPE(QMInfoHomeModel)
