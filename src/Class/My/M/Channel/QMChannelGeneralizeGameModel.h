/*
 * Four text fields, each a same-named Q_PROPERTY of a Q_GADGET; the metatype declaration at the
 * end lets a copy travel inside a QVariant.
 */
#pragma once

#include "Config/FoundationClass/QMRootModel.h"

// One promotion channel of a channel member.
class QMChannelGeneralizeGameModel : public QMRootModel
{
    Q_GADGET
    Q_PROPERTY(QString checkType MEMBER checkType)
    Q_PROPERTY(QString ID MEMBER ID)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString status MEMBER status)
public:
    QString checkType;
    QString ID;
    QString name;
    QString status;
};
Q_DECLARE_METATYPE(QMChannelGeneralizeGameModel)
