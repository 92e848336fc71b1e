#pragma once

#include "QMScreenTestSupport.h"

#include "QMAlertController.h"
#include "QMButtonExtension.h"
#include "QMConst.h"
#include "QMLoignModel.h"
#include "QMRefreshHeader.h"
#include "QMRootNavigationController.h"
#include "QMSearchAPIManager.h"
#include "QMSearchHelper.h"
#include "QMSearchHistory.h"
#include "QMSearchTableViewController.h"
#include "QMSearchViewController.h"
#include "QMSegmentPager.h"
#include "QMSegmentedControl.h"
#include "QMTableView.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>

// What the search tests add to the shared screen fixture: a clean history file, and what the
// search page and the server show.

inline void qmClearSearchHistory()
{
    QFile::remove(QMSearchHistory::filePath());
}

inline QStringList qmTagTexts(const QList<QPushButton *> &tags)
{
    QStringList out;
    for (QPushButton *t : tags)
        out << zp_PlainTitle(t);
    return out;
}

// The searches the server received, by keyword.
inline QStringList qmSearchesAsked(QMSampleServer &server)
{
    QStringList out;
    for (const auto &r : server.requestsFor(QStringLiteral("searchall")))
        out << r.value(QStringLiteral("keyword"));
    return out;
}
