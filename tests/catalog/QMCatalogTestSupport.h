#pragma once

#include "QMCallTestSupport.h"

#include "Class/My/M/QMLoignModel.h"
#include "Config/FoundationClass/ProgressHUD/QMProgressHUD.h"
#include "Class/My/APIManager/QMUserAPIManager.h"

// What the catalogue tests add to the shared fixture: the rows of the list calls' tables.

// One case of a list call: the answer, what is asked, and what the call hands back.
struct QMListCallRow
{
    const char *name;
    QByteArray body = {}; // a canned answer (qmCan); empty: the sample server's own
    QString arg = {};     // the order, category or game asked for
    int page = 0;         // 0: the first page, sent without `page`
    bool login = false;
    int callback = kQMNoCallback;
    bool withError = false; // the failure callback is given an error
    // What the success callback is given.
    int state = 0;
    int count = -1;
    int totalpage = -1;
    int nextPage = -1;
    QStringList toasts = {};
};

// The optional columns of a list call's table.
enum QMListCallColumn { kQMLoginColumn = 1, kQMErrorAndToastsColumns = 2 };

// Adds the columns "body", `argColumn`, "page", ("login"), "callback", ("withError"), "state",
// "count", "totalpage", "nextPage" and ("toasts"), and a row per case.
inline void qmAddListCallRows(const char *argColumn, int optional, const QList<QMListCallRow> &rows)
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>(argColumn);
    QTest::addColumn<int>("page");
    if (optional & kQMLoginColumn)
        QTest::addColumn<bool>("login");
    QTest::addColumn<int>("callback");
    if (optional & kQMErrorAndToastsColumns)
        QTest::addColumn<bool>("withError");
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("totalpage");
    QTest::addColumn<int>("nextPage");
    if (optional & kQMErrorAndToastsColumns)
        QTest::addColumn<QStringList>("toasts");
    for (const QMListCallRow &r : rows) {
        QTestData &row = QTest::newRow(r.name) << r.body << r.arg << r.page;
        if (optional & kQMLoginColumn)
            row << r.login;
        row << r.callback;
        if (optional & kQMErrorAndToastsColumns)
            row << r.withError;
        row << r.state << r.count << r.totalpage << r.nextPage;
        if (optional & kQMErrorAndToastsColumns)
            row << r.toasts;
    }
}
