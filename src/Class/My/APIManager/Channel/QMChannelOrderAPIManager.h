#pragma once

#include "Class/My/M/Channel/QMChannelPublicDetailModel.h"
#include "Config/FoundationClass/Network/QMHTTPSessionManager.h"
#include "Config/FoundationClass/Refresh/QMListPaging.h"
#include "Config/FoundationClass/Network/QMRootAPIManager.h"

#include <functional>
#include <optional>

// The orders ("charge"), users ("user") and roles ("char") that a member's channels brought, page
// by page, and the detail of one of them.
class QMChannelOrderAPIManager : public QMRootAPIManager
{
public:
    static void fetchDetailDataWithOP(const QMCaller &caller, const QString &op,
                                      QMListSuccessBlock<QMChannelPublicDetailModel> success, QMFailureBlock fail);
    static void fetchMoreDetailDataWithOP(const QMCaller &caller, const QString &op, unsigned long page,
                                          QMListSuccessBlock<QMChannelPublicDetailModel> success, QMFailureBlock fail);
    static void fetchPublicDetailDataWithOP(const QMCaller &caller, const QString &op, unsigned long page,
                                            QMListSuccessBlock<QMChannelPublicDetailModel> success,
                                            QMFailureBlock fail);

    // One detail: op "chargedetail", "userdetail" or "chardetail" with its id key ("orderid",
    // "channeluid" or "roleid"). Success gets the record, or none when the answer holds none; a
    // refusal's `msg`, unless empty, is the caller's refusal toast.
    using DetailBlock = std::function<void(const std::optional<QMChannelPublicDetailModel> &record)>;
    static void fetchDetailClickWihtOP(const QMCaller &caller, const QString &op, const QString &idType,
                                       const QString &ID, DetailBlock success, QMFailureBlock fail);
};
