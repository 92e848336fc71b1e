#pragma once

#include "Config/FoundationClass/QMRootModel.h"

// The game to share: one record for the whole run, filled by the info page before it opens the
// share panel, and kept until the next share overwrites it.
class QMShareModel : public QMRootModel
{
    Q_GADGET
    Q_PROPERTY(QString logo MEMBER logo)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString shareURL MEMBER shareURL)
public:
    static QMShareModel *shareModel();

    QString logo;     // the share's thumbnail
    QString name;     // the share's title
    QString shareURL; // the page the share links to
};
