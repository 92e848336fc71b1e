#pragma once

// The common base of the per-area API managers; each offers static operations that take the
// request's values and a success and a failure callback.
class QMRootAPIManager
{
protected:
    QMRootAPIManager() = default;
};
