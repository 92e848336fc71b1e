#pragma once

#include "QMScreenTestSupport.h"

#include "QMRootNavigationController.h"
#include "QMRootViewController.h"
#include "QMTableView.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScrollBar>

// What the news tests add to the shared screen fixture: answers written as JSON objects.

inline QByteArray qmNewsJson(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}
