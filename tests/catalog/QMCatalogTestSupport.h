#pragma once

#include "QMScreenTestSupport.h"

#include "QMHTTPSessionManager.h"
#include "QMLoignModel.h"
#include "QMProgressHUD.h"
#include "QMUserAPIManager.h"

#include <QNetworkAccessManager>

// What the catalogue tests add to the shared fixture: waiting for a call's answer to be handled.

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
    qmSettle(30);
}
