#pragma once

#include "QMScreenTestSupport.h"

#include "Config/FoundationClass/Navigation/QMRootNavigationController.h"
#include "Config/FoundationClass/Base/QMRootViewController.h"
#include "Platform/QMTableView.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScrollBar>

// What the news tests add to the shared screen fixture: answers written as JSON objects.

inline QByteArray qmNewsJson(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}
