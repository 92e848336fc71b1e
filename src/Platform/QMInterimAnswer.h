#pragma once

#include <QString>

class QNetworkAccessManager;
class QNetworkReply;

// Interim answers (1xx, such as "103 Early Hints", sent before the real answer). Qt 6.4 ends a
// request at one as if it were the answer, and the real answer that follows on that connection is
// read as the answer of the next request sent on it. So a manager that meets one is set aside at
// once: its requests whose answer has not begun are dropped (any of them may be the next on that
// connection; a request whose answer began before is on another one and ends as it would), no new
// request goes to it, and it goes itself once nothing runs on it. Shared by the request layer and
// the hot words.
namespace QMInterimAnswer {
// Watches a reply; called as soon as it is made, before anything else connects to its `finished`.
void watch(QNetworkReply *reply);
// Whether the reply ended on an interim answer, or was dropped for another's. A read may be asked
// again through a fresh manager; a request that acts may have reached the server.
bool dropped(const QNetworkReply *reply);
// Why; null when it was not dropped.
QString droppedMessage(const QNetworkReply *reply);
// Whether the manager was set aside: a new request goes to a fresh one.
bool setAside(const QNetworkAccessManager *manager);
} // namespace QMInterimAnswer
