#pragma once

#include "Config/FoundationClass/QMRootModel.h"

// A game of a channel: open to application, or promoted there with its state (`statusName`).
class QMChannelApplyGameModel : public QMRootModel
{
    Q_GADGET
    Q_PROPERTY(QString ID MEMBER ID)
    Q_PROPERTY(QString logo MEMBER logo)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString size MEMBER size)
    Q_PROPERTY(QString type MEMBER type)
    Q_PROPERTY(QString dateline MEMBER dateline)
    Q_PROPERTY(QString checktype MEMBER checktype)
    Q_PROPERTY(QString statusName MEMBER statusName)
public:
    QString ID;
    QString logo;
    QString name;
    QString size;
    QString type;
    QString dateline;
    QString checktype;
    QString statusName;
};
Q_DECLARE_METATYPE(QMChannelApplyGameModel)
