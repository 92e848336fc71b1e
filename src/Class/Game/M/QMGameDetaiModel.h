#pragma once

#include "Config/FoundationClass/QMRootModel.h"

// The detail of one game; the news article builds the same record for its game card.
class QMGameDetaiModel : public QMRootModel
{
    Q_GADGET
    Q_PROPERTY(QString ID MEMBER ID)
    Q_PROPERTY(QString logo MEMBER logo)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString downloadcount MEMBER downloadcount)
    Q_PROPERTY(QString star MEMBER star)
    Q_PROPERTY(QString size MEMBER size)
    Q_PROPERTY(QString iosdownurl MEMBER iosdownurl)
    Q_PROPERTY(QString downurl MEMBER downurl)
    Q_PROPERTY(QString briefsummary MEMBER briefsummary)
    Q_PROPERTY(QString imgurl MEMBER imgurl)
    Q_PROPERTY(QString summary MEMBER summary)
    Q_PROPERTY(QString wapurl MEMBER wapurl)
    Q_PROPERTY(QString isshow MEMBER isshow)
public:
    QString ID;
    QString logo;
    QString name;
    QString downloadcount;
    QString star;
    QString size;
    QString iosdownurl;
    QString downurl;
    QString briefsummary;
    QString imgurl;       // screenshot paths joined by "@@@"
    QString summary;      // HTML
    QString wapurl;
    QString isshow;       // "1" when the game may be offered
};
Q_DECLARE_METATYPE(QMGameDetaiModel)
