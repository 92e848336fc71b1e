/*
 * Declares three static calls that each fetch one page of QMOpenModel records for an ac value;
 * they differ only in the page number they pass, and the first two defer to
 * fetchPublicGameDataWithAC.
 */
#pragma once

#include "Config/FoundationClass/Network/QMHTTPSessionManager.h"
#include "Class/Home/M/QMOpenModel.h"
#include "Config/FoundationClass/Network/QMRootAPIManager.h"

// Server openings (`ac` "service") and test launches (`ac` "test"), page by page.
class QMOpenAPIManager : public QMRootAPIManager
{
public:
    // Always asks for page 0.
    static void fetchGameDataWithAC(const QMCaller &caller, const QString &ac, QMListSuccessBlock<QMOpenModel> success,
                                    QMFailureBlock fail);
    static void fetchMoreGameDataWithAC(const QMCaller &caller, const QString &ac, unsigned long page,
                                        QMListSuccessBlock<QMOpenModel> success, QMFailureBlock fail);
    static void fetchPublicGameDataWithAC(const QMCaller &caller, const QString &ac, unsigned long page,
                                          QMListSuccessBlock<QMOpenModel> success, QMFailureBlock fail);
};
