#pragma once

#include "Config/FoundationClass/QMRootModel.h"

// One comment on a game.
class QMGameCommentModel : public QMRootModel
{
    Q_GADGET
    Q_PROPERTY(QString message MEMBER message)
    Q_PROPERTY(QString username MEMBER username)
    Q_PROPERTY(QString dateline MEMBER dateline)
public:
    QString message;
    QString username;
    QString dateline; // Unix seconds as text
};
Q_DECLARE_METATYPE(QMGameCommentModel)
