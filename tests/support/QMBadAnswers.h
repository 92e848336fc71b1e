#pragma once

#include "QMTestSupport.h"

// The bad answers a server can give any call. A transport failure is one the request layer
// reports as failed: it must never reach a caller as success.
struct BadAnswer
{
    const char *name;
    QMCannedAnswer answer;
    bool transportFailure;
};

inline QMCannedAnswer answerBody(const QByteArray &b, int http = 200, const QByteArray &type = "application/json")
{
    QMCannedAnswer a;
    a.body = b;
    a.httpStatus = http;
    a.contentType = type;
    return a;
}

// A redirect to `location` (a path of the sample server, or another address).
inline QMCannedAnswer qmRedirect(int http, const QByteArray &location)
{
    QMCannedAnswer a = answerBody("", http, "text/html");
    a.location = location;
    return a;
}

inline QList<BadAnswer> qmMakeBadAnswers()
{
    const QByteArray huge = "{\"status\":1,\"msg\":\"" + QByteArray(1024 * 1024, 'x') + "\",\"content\":\""
                            + QByteArray(1024 * 1024, 'y') + "\"}";
    QMCannedAnswer dropped;
    dropped.dropConnection = true;
    // Kept back until the row is over: the client's time-out ends it, whatever the machine's load.
    QMCannedAnswer slow = answerBody(R"({"status":1})");
    slow.held = true;
    // Never silent for long, so only a limit on the whole request ends it.
    QMCannedAnswer dripping = answerBody(R"({"status":1,"content":{},"list":[]})");
    dripping.dripMs = 40;
    QMCannedAnswer endless = answerBody("{\"status\":1,\"msg\":\"");
    endless.endless = true;
    const QByteArray oversized = "{\"status\":1,\"msg\":\"" + QByteArray(6 * 1024 * 1024, 'x') + "\"}";
    return {
        {"top-level array", answerBody(R"([{"status":1}])"), false},
        {"null", answerBody("null"), true},
        {"number", answerBody("42"), true},
        {"status as text", answerBody(R"({"status":"1","content":"x","list":"y","info":7,"msg":null})"), false},
        {"status missing", answerBody(R"({"content":{},"list":[]})"), false},
        {"status other", answerBody(R"({"status":7,"msg":"?"})"), false},
        {"refused, messages null", answerBody(R"({"status":0,"msg":null,"info":null,"content":null})"), false},
        {"content and list of the wrong type",
         answerBody(R"({"status":1,"content":[1,2],"list":"none","info":[],"totalpage":"many","adapps":{}})"), false},
        {"list items that are not objects", answerBody(R"({"status":1,"totalpage":3,"list":[1,"a",null,[2]],"content":{"list":[3]}})"), false},
        {"nulls everywhere", answerBody(R"({"status":1,"totalpage":null,"list":null,"content":null,"info":null,"msg":null})"), false},
        {"a text of 1 MB", answerBody(huge), false},
        {"html body", answerBody("<html><body>502 Bad Gateway</body></html>", 200, "text/html"), true},
        {"http 500", answerBody(R"({"status":1})", 500), true},
        {"closed connection", dropped, true},
        {"time-out", slow, true},
        {"a body that drips", dripping, true},
        {"a body without end", endless, true},
        {"an answer over the size limit", answerBody(oversized), true},
    };
}

// The bad answers, made once: their large bodies take longer to build than a row takes to run.
inline QList<BadAnswer> badAnswers()
{
    static const QList<BadAnswer> answers = qmMakeBadAnswers();
    return answers;
}


// The time a request whose answer the server holds has left once the server has it: short enough
// for a test. Shortened only then: a time-out that ran from the sending could end, on a loaded
// machine, before the server had even taken the request.
inline constexpr int kQMBadAnswerTimeoutMs = 300;
// The time-out such a request is sent with: the client still waits for as long as a loaded
// server may take to take it.
inline constexpr int kQMHeldAnswerWaitMs = 10 * 60 * 1000;
// Whether an answer keeps the request running until the time-out ends it.
inline bool qmAnswerIsHeld(const QMCannedAnswer &a)
{
    return a.held || a.delayMs > 0 || a.dripMs > 0;
}

// Arms `bad` as the answer of `ac`/`op` and forgets the requests so far; a held answer's request
// is sent with kQMHeldAnswerWaitMs.
void qmArmBadAnswer(QMSampleServer &server, const QString &ac, const QString &op, const BadAnswer &bad);
// The sample server answers as itself again (what it held is let go), with the default time-out.
void qmDisarmBadAnswers(QMSampleServer &server);
// Once the server has a request for `ac` (and `op` unless empty), the requests on their way that
// were sent with kQMHeldAnswerWaitMs (through the request layer or not) have kQMBadAnswerTimeoutMs
// left; whether the server got it.
bool qmHeldAnswerTimesOut(QMSampleServer &server, const QString &ac, const QString &op = QString());
// Waits until `ac`/`op` was sent and reached the server, its answer handled (a held one's request
// timed out) and the client quiet again (screens queue their updates); `finished` spies on the
// request layer's network manager.
bool qmBadAnswerHandled(QMSampleServer &server, const QString &ac, const QString &op, QSignalSpy &finished);
// A spy on the request layer's finished replies.
std::unique_ptr<QSignalSpy> qmFinishedSpy();
// Texts under `root` (and its title) that only a bad answer read as good would put on screen;
// toasts count when `root` is the window.
QStringList qmStrayTexts(QWidget *root, const QString &title = QString());
