#pragma once

#include "Config/FoundationClass/QMRootModel.h"

// A news item of the news lists, and the article itself (`content` only in the article's answer).
class QMInfoListModel : public QMRootModel
{
    Q_GADGET
    Q_PROPERTY(QString newid MEMBER newid)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString dateline MEMBER dateline)
    Q_PROPERTY(QString viewnum MEMBER viewnum)
    Q_PROPERTY(QString Description MEMBER Description)
    Q_PROPERTY(QString appid MEMBER appid)
    Q_PROPERTY(QString logo MEMBER logo)
    Q_PROPERTY(QString content MEMBER content)
public:
    QString newid;
    QString title;
    QString dateline;
    QString viewnum;
    QString Description;
    QString appid;
    QString logo;
    QString content; // HTML document
};
Q_DECLARE_METATYPE(QMInfoListModel)
