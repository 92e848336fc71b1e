/*
 * A news item as a Q_GADGET whose Q_PROPERTY entries expose each string member by name; unlike
 * QMInfoListModel, it carries a pic and no content.
 */
#pragma once

#include "Config/FoundationClass/QMRootModel.h"

// A news item of the home feed and of the search.
class QMInfoModel : public QMRootModel
{
    Q_GADGET
    Q_PROPERTY(QString newid MEMBER newid)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString dateline MEMBER dateline)
    Q_PROPERTY(QString viewnum MEMBER viewnum)
    Q_PROPERTY(QString Description MEMBER Description)
    Q_PROPERTY(QString logo MEMBER logo)
    Q_PROPERTY(QString appid MEMBER appid)
    Q_PROPERTY(QString pic MEMBER pic)
public:
    QString newid;
    QString title;
    QString dateline;
    QString viewnum;
    QString Description;
    QString logo;
    QString appid;
    QString pic;
};
Q_DECLARE_METATYPE(QMInfoModel)
