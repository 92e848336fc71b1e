#pragma once

#include "Config/FoundationClass/QMRootModel.h"

// A game whose vouchers can be bought or exchanged: `ID` is its app id, `daibi` the user's
// voucher balance for it and `percent` the rate that turns an amount into what it costs.
class QMBehaviorExchangeGameTicketModel : public QMRootModel
{
    Q_GADGET
    Q_PROPERTY(QString daibi MEMBER daibi)
    Q_PROPERTY(QString ID MEMBER ID)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString percent MEMBER percent)
public:
    QString daibi;
    QString ID;
    QString name;
    QString percent;
};
Q_DECLARE_METATYPE(QMBehaviorExchangeGameTicketModel)
