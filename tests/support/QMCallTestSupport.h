#pragma once

#include "QMScreenTestSupport.h"

#include "Config/FoundationClass/Network/QMHTTPSessionManager.h"
#include "Config/FoundationClass/Refresh/QMListPaging.h"

#include <QNetworkAccessManager>

// What the tests of the API managers share: sending a call and waiting for its answer to be
// handled, and recording what the call handed to its callbacks.

// Sends with `send` and waits until the request layer has handed over its answer (the
// manager's handling runs in the same step), and until a callback ran (`done`) when one is
// expected; then lets queued toasts and HUD work run. Callbacks never outlive the test row.
template<typename Send, typename Done>
void qmRunCall(Send send, Done done, bool expectCallback)
{
    QSignalSpy answered(QMHTTPSessionManager::sharedClient(), &QNetworkAccessManager::finished);
    send();
    qmWaitUntil([&] { return !answered.isEmpty(); });
    if (expectCallback)
        qmWaitUntil(done);
    QVERIFY(qmWaitUntilQuiet());
}

// Which callback a call ran.
inline constexpr int kQMNoCallback = 0;
inline constexpr int kQMSucceeded = 1;
inline constexpr int kQMFailed = 2;
inline constexpr int kQMRefused = 3; // a failure that is the server's refusal, where a test tells it apart

// What a call handed to its callbacks; a paged list call's success fills `state` to `nextPage`.
// A test's own record derives from it and adds the records its calls hand over.
struct QMCallRecord
{
    int successes = 0;
    int failures = 0;
    int refusals = 0; // failures that are the server's refusal
    int state = 0;
    int count = -1;
    int totalpage = -1;
    int nextPage = -1;

    bool done() const { return successes + failures > 0; }
    // kQMNoCallback, kQMSucceeded or kQMFailed (a refusal included).
    int callback() const { return successes ? kQMSucceeded : failures ? kQMFailed : kQMNoCallback; }
};

// A paged list call's success callback that records in `calls` what it is given, the records in
// `calls.*into`.
template<typename Record, typename T>
QMListSuccessBlock<T> qmPageRecorder(Record &calls, QList<T> Record::*into)
{
    return [&calls, into](int state, const QList<T> &records, int total, int next) {
        ++calls.successes;
        calls.state = state;
        calls.*into = records;
        calls.count = int(records.size());
        calls.totalpage = total;
        calls.nextPage = next;
    };
}

// A failure callback that records the failure in `calls`.
inline QMFailureBlock qmFailRecorder(QMCallRecord &calls)
{
    return [&calls](const QMError &error) {
        ++calls.failures;
        if (error.refused)
            ++calls.refusals;
    };
}
