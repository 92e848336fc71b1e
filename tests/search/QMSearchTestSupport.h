#pragma once

#include "QMScreenTestSupport.h"

#include "Platform/QMAlertController.h"
#include "Expand/Category/QMButtonExtension.h"
#include "Config/QMConst.h"
#include "Class/My/M/QMLoignModel.h"
#include "Platform/QMRefreshHeader.h"
#include "Config/FoundationClass/Navigation/QMRootNavigationController.h"
#include "Class/Search/APIManager/QMSearchAPIManager.h"
#include "Class/Search/Support/QMSearchHelper.h"
#include "Class/Search/V/QMSearchHistory.h"
#include "Class/Search/C/QMSearchTableViewController.h"
#include "Class/Search/C/QMSearchViewController.h"
#include "Expand/Tool/QMSegmentPager.h"
#include "Expand/Tool/QMSegmentedControl.h"
#include "Platform/QMTableView.h"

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
