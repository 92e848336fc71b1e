#pragma once

#include <QFlags>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <utility>

// What the user sees of a call: the screen that sends it chooses, the request layer and the API
// manager only report how it went.
enum class QMFeedback : unsigned {
    None = 0,
    // "加载中..." as soon as the call goes out, taking the window's taps until it ends.
    BlockingSpinner = 1u << 0,
    // "加载中..." as soon as the call goes out, letting the taps through.
    Spinner = 1u << 1,
    // The server's reason when it refuses.
    RefusalToast = 1u << 2,
    // kQMTimeoutMsg when the request failed (no answer, a bad answer, no network).
    FailureToast = 1u << 3,
    // kQMNoNetworkMsg when the request failed.
    NoNetworkToast = 1u << 4,
    // The call's own message of success ("申请成功!", "上传成功!"...).
    SuccessToast = 1u << 5,
};
Q_DECLARE_FLAGS(QMFeedbacks, QMFeedback)
Q_DECLARE_OPERATORS_FOR_FLAGS(QMFeedbacks)

// Who sends a call: the context its answers are delivered through (the screen, normally) and
// the feedback it wants. A screen's callbacks run as queued calls on the context, so Qt drops
// them when the screen has closed meanwhile; a call without a context delivers at once. What a
// manager does with an answer (the session it updates) happens whatever became of the screen.
class QMCaller
{
public:
    QMCaller() = default;
    QMCaller(QObject *context, QMFeedbacks feedback = QMFeedback::None)
        : m_context(context), m_hasContext(context != nullptr), m_feedback(feedback)
    {
    }
    QMCaller(QMFeedbacks feedback) : m_feedback(feedback) {}
    QMCaller(QMFeedback feedback) : m_feedback(feedback) {}

    QObject *context() const { return m_context.data(); }
    QMFeedbacks feedback() const { return m_feedback; }
    bool wants(QMFeedback f) const { return m_feedback.testFlag(f); }
    // The same caller without some of its feedback (a further page shows no spinner).
    QMCaller without(QMFeedbacks feedback) const
    {
        QMCaller c = *this;
        c.m_feedback &= ~feedback;
        return c;
    }

    // The callback `f` delivered through the context; empty when `f` is.
    template<typename... Args>
    std::function<void(Args...)> bind(std::function<void(Args...)> f) const
    {
        if (!f)
            return {};
        if (!m_hasContext)
            return f;
        return [context = m_context, f = std::move(f)](Args... args) {
            if (!context)
                return;
            QMetaObject::invokeMethod(
                context.data(), [f, args...] { f(args...); }, Qt::QueuedConnection);
        };
    }

    // The same caller, whose call runs `settled` once it has ended and its callbacks have run:
    // with true when an answer came (accepted or refused), false when it failed. A call whose
    // reply is destroyed unanswered (the application quitting) never runs it. Work of several
    // steps uses it to know that a step's call is over, however the manager handled its answer.
    QMCaller whenSettled(std::function<void(bool answered)> settled) const
    {
        QMCaller c = *this;
        c.m_settled = std::make_shared<std::function<void(bool)>>(std::move(settled));
        return c;
    }
    // Run by the request road once the call has ended (queued, behind its callbacks).
    void settle(bool answered) const;

    // What the manager reports; each shows only what the caller asked for.
    void began() const;
    void ended() const;
    void refused(const QString &message) const;
    void failed() const;
    void succeeded(const QString &message) const;
    // The word of success behind the callbacks delivered so far: through a context they are
    // queued, so the word is queued after them. It shows also when the context has gone.
    void succeededAfterCallbacks(const QString &message) const;
    // What the user must learn whatever feedback the caller chose (what becomes of their login).
    static void notice(const QString &message);

private:
    QPointer<QObject> m_context;
    bool m_hasContext = false;
    QMFeedbacks m_feedback;
    std::shared_ptr<std::function<void(bool)>> m_settled;
};
