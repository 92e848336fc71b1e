/*
 * Eight order-detail fields, all text, each a same-named Q_PROPERTY so that meta-object code can
 * set them by name.
 */
#pragma once

#include "Config/FoundationClass/QMRootModel.h"

// The detail of one order.
class QMBehaviorDetailModel : public QMRootModel
{
    Q_GADGET
    Q_PROPERTY(QString paytitle MEMBER paytitle)
    Q_PROPERTY(QString dateline MEMBER dateline)
    Q_PROPERTY(QString paytype MEMBER paytype)
    Q_PROPERTY(QString username MEMBER username)
    Q_PROPERTY(QString orderid MEMBER orderid)
    Q_PROPERTY(QString amount MEMBER amount)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString name MEMBER name)
public:
    QString paytitle;
    QString dateline;
    QString paytype;
    QString username;
    QString orderid;
    QString amount;
    QString title;
    QString name;
};
// Registers the type so that a copy can be held in a QVariant.
Q_DECLARE_METATYPE(QMBehaviorDetailModel)
