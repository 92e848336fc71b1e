/*
 * One record row as eight text fields, each a same-named Q_PROPERTY of a Q_GADGET; rows are plain
 * copyable values, not QObjects.
 */
#pragma once

#include "Config/FoundationClass/QMRootModel.h"

// One row of the point, experience, income and expense records.
class QMBehaviorValueModel : public QMRootModel
{
    Q_GADGET
    Q_PROPERTY(QString amount MEMBER amount)
    Q_PROPERTY(QString dateline MEMBER dateline)
    Q_PROPERTY(QString operation MEMBER operation)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString orderid MEMBER orderid)
    Q_PROPERTY(QString paymoney MEMBER paymoney)
    Q_PROPERTY(QString brokerage MEMBER brokerage)
    Q_PROPERTY(QString ID MEMBER ID)
public:
    // amount and paymoney are text, so convert them before any arithmetic.
    QString amount;
    QString dateline;
    QString operation;
    QString title;
    QString orderid;
    QString paymoney;
    QString brokerage;
    QString ID;
};
Q_DECLARE_METATYPE(QMBehaviorValueModel)
