/*
 * Holds one row of channel data as plain text fields. Each field is exposed as a Q_PROPERTY of the
 * same name on a Q_GADGET, so code working through the meta-object reaches it by that exact,
 * case-sensitive name. The model is a copyable value rather than a QObject, and the metatype
 * declaration at the end lets it be stored in a QVariant.
 */
#pragma once

#include "Config/FoundationClass/QMRootModel.h"

// An order, user or role that a member's channels brought, as a list row or a detail.
// `channelName`/`channelId` (orders, users) and `channelname`/`channelid` (roles) are separate keys.
class QMChannelPublicDetailModel : public QMRootModel
{
    // Q_GADGET gives a meta-object without QObject: properties are read and written on an
    // instance, with no change signals.
    Q_GADGET
    Q_PROPERTY(QString amount MEMBER amount)
    Q_PROPERTY(QString appName MEMBER appName)
    Q_PROPERTY(QString brokerage MEMBER brokerage)
    Q_PROPERTY(QString channelName MEMBER channelName)
    Q_PROPERTY(QString logo MEMBER logo)
    Q_PROPERTY(QString orderid MEMBER orderid)
    Q_PROPERTY(QString dateline MEMBER dateline)
    Q_PROPERTY(QString channelId MEMBER channelId)
    Q_PROPERTY(QString realamount MEMBER realamount)
    Q_PROPERTY(QString username MEMBER username)
    Q_PROPERTY(QString uid MEMBER uid)
    Q_PROPERTY(QString accountbalance MEMBER accountbalance)
    Q_PROPERTY(QString daibi MEMBER daibi)
    Q_PROPERTY(QString nickname MEMBER nickname)
    Q_PROPERTY(QString addtime MEMBER addtime)
    Q_PROPERTY(QString servername MEMBER servername)
    Q_PROPERTY(QString rolename MEMBER rolename)
    Q_PROPERTY(QString ID MEMBER ID)
    Q_PROPERTY(QString regip MEMBER regip)
    Q_PROPERTY(QString imei MEMBER imei)
    Q_PROPERTY(QString lastlogin MEMBER lastlogin)
    Q_PROPERTY(QString lastip MEMBER lastip)
    Q_PROPERTY(QString imsi MEMBER imsi)
    Q_PROPERTY(QString rolelevel MEMBER rolelevel)
    Q_PROPERTY(QString updatetime MEMBER updatetime)
    Q_PROPERTY(QString channelname MEMBER channelname)
    Q_PROPERTY(QString channelid MEMBER channelid)
    Q_PROPERTY(QString name MEMBER name)
public:
    // Every field, money amounts included, is a QString that stays null until assigned, so any sum
    // or comparison needs an explicit conversion first.
    QString amount;
    QString appName;
    QString brokerage;
    QString channelName;
    QString logo;
    QString orderid;
    QString dateline;
    QString channelId;
    QString realamount;
    QString username;
    QString uid;
    QString accountbalance;
    QString daibi;
    QString nickname;
    QString addtime;
    QString servername;
    QString rolename;
    QString ID;
    QString regip;
    QString imei;
    QString lastlogin;
    QString lastip;
    QString imsi;
    QString rolelevel;
    QString updatetime;
    // These differ from channelName and channelId only in case, so a lookup by either spelling
    // finds only its own field.
    QString channelname;
    QString channelid;
    QString name;
};
Q_DECLARE_METATYPE(QMChannelPublicDetailModel)
