#pragma once

#include "QMHTTPSessionManager.h"
#include "QMRootAPIManager.h"

#include <functional>

// The My area's calls.
class QMMyAPIManager : public QMRootAPIManager
{
public:
    // The balance refresh: rewrites the session's balances, order and earnings fields and group name.
    static void userUpdataCompletionHandlerSuccess(std::function<void()> success, QMFailureBlock fail);
};
