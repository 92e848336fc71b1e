#pragma once

#include "Config/FoundationClass/Network/QMHTTPSessionManager.h"
#include "Config/FoundationClass/Refresh/QMListPaging.h"
#include "Config/FoundationClass/QMRootModel.h"

#include <QJsonValue>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <optional>

// One page of a list answer as the list callbacks report it.
template<typename T>
struct QMListPage
{
    int state = kQMListStateEmpty;
    QList<T> records;
    int totalpage = 0;
    int nextPage = 0;
};

// The common base of the per-area API managers; each offers static operations that take the
// request's values and a success and a failure callback.
class QMRootAPIManager
{
public:
    // A missing value leaves its key out of the form; an empty one is sent empty.
    static void setFormValue(QVariantMap &form, const QString &key, const QString &value)
    {
        if (!value.isNull())
            form.insert(key, value);
    }
    // The first page (0) is asked without a `page` key.
    static void setFormPage(QVariantMap &form, unsigned long page)
    {
        if (page != 0)
            form.insert(QStringLiteral("page"), QString::number(page));
    }
    // A paged answer: with `status` 1, the records under `key` (none when `totalpage` is 0) and
    // the page after the requested one; any other `status` gives no page. A first page that
    // carries no record at all reads as an empty one, so a malformed list never blanks the rows
    // shown; a further page without records adds none, and the list goes on to the total.
    template<typename T>
    static std::optional<QMListPage<T>> listPageFromAnswer(const QJsonValue &answer, unsigned long page,
                                                           const QString &key = QStringLiteral("list"))
    {
        if (QMJson::status(answer) != 1)
            return std::nullopt;
        QMListPage<T> out;
        // Read in 64 bits: 2^32 pages must not wrap round to none.
        const long long total = QMJson::integer(answer, QStringLiteral("totalpage"));
        if (total == 0)
            return out;
        out.records = QMModelsFromJSON<T>(QMJson::array(answer, key));
        if (out.records.isEmpty() && page == 0)
            return out;
        out.state = kQMListStateData;
        out.totalpage = int(qBound(-(long long)kQMListMaximumPages, total, (long long)kQMListMaximumPages));
        out.nextPage = int(page + 1);
        return out;
    }

    // Sends a paged list call for `caller` and reports its page (records under `key`). An answer
    // whose status is not 1 reaches `fail` as a refused error carrying the answer's `msg`, on
    // which the list base ends the control that asked and shows the message: a spinner left
    // turning would report the refusal as nothing. A list given its own `refused` handles such
    // an answer itself. The caller's spinner ends on either outcome. `owner` says whose the list is
    // (QMAnswerOwner).
    template<typename T>
    static void sendListPage(const QMCaller &caller, QMHTTPMethod method, QMAnswerOwner owner, QVariantMap &form,
                             unsigned long page, QMListSuccessBlock<T> success, QMFailureBlock fail,
                             const QString &key = QStringLiteral("list"),
                             std::function<void(const QJsonValue &answer)> refused = {})
    {
        if (!refused)
            refused = refusalAsFailure(caller, fail);
        auto onAnswer = [page, key, refused = std::move(refused),
                         success = caller.bind(std::move(success))](const QJsonValue &answer) {
            const auto p = listPageFromAnswer<T>(answer, page, key);
            if (!p) {
                refused(answer);
                return;
            }
            if (success)
                success(p->state, p->records, p->totalpage, p->nextPage);
        };
        QMHTTPSessionManager::send(method, owner, caller, form, std::move(onAnswer), caller.bind(std::move(fail)));
    }

    // A refusal as the failure of the call: the answer's `msg` reaches `fail` as a refused error.
    static std::function<void(const QJsonValue &answer)> refusalAsFailure(const QMCaller &caller, QMFailureBlock fail)
    {
        return [fail = caller.bind(std::move(fail))](const QJsonValue &answer) {
            if (fail)
                fail(QMError{0, 0, QMJson::message(answer, QStringLiteral("msg")), true});
        };
    }

protected:
    QMRootAPIManager() = default;
};
