/*
 * Declares the callback types and static entry points for one game's detail, follow state and
 * comments. QMGameDetailBlock pairs a list state with an optional game. The comment list's failure
 * block takes an optional error because a server refusal calls it without one, while transport
 * failures pass an error. Every method is static and takes a QMCaller, whose bind wraps the
 * callbacks it is given.
 */
#pragma once

#include "Class/Game/APIManager/QMGameAPIManager.h"
#include "Class/Game/M/QMGameCommentModel.h"
#include "Class/Game/M/QMGameDetaiModel.h"
#include "Config/FoundationClass/Network/QMHTTPSessionManager.h"
#include "Config/FoundationClass/Network/QMRootAPIManager.h"

#include <QList>
#include <functional>
#include <optional>

// The detail of a game (state 2) or none (state 1), with its related games.
using QMGameDetailBlock = std::function<void(int state, const std::optional<QMGameDetaiModel> &game,
                                             const QList<QMGameModel> &related)>;
using QMGameFlagBlock = std::function<void(bool flag)>;
using QMGameCommentListBlock = QMListSuccessBlock<QMGameCommentModel>;
// The comment list also fails without an error, after the server refused it.
using QMGameCommentFailureBlock = std::function<void(const std::optional<QMError> &error)>;
using QMVoidBlock = std::function<void()>;

// One game's detail, its followed state, following it, and its comments.
class QMGameDetailAPIManager : public QMRootAPIManager
{
public:
    // Success receives the data state with a game and its related games, or the empty state with
    // no game. Answers with a status other than 0 or 1 call neither callback.
    static void fetchInfoDetailWithGameID(const QMCaller &caller, const QString &gameID, QMGameDetailBlock success,
                                          QMFailureBlock fail);

    // Success receives false when the answer is not an object or the low byte of its status is
    // zero.
    static void isCollectGameWithGameID(const QMCaller &caller, const QString &gameID, QMGameFlagBlock success,
                                        QMFailureBlock fail);
    // collect: true follows, false unfollows; success always reports true.
    static void collectGameWithGameID(const QMCaller &caller, const QString &gameID, bool collect,
                                      QMGameFlagBlock success, QMFailureBlock fail);

    // Starts the comments from page 0.
    static void fetchGameDataCommentWithGameID(const QMCaller &caller, const QString &gameID,
                                               QMGameCommentListBlock success, QMGameCommentFailureBlock fail);
    static void fetchMoreGameDataCommentWithGameID(const QMCaller &caller, const QString &gameID, unsigned long page,
                                                   QMGameCommentListBlock success, QMGameCommentFailureBlock fail);
    static void fetchPublicGameDataCommentWithGameID(const QMCaller &caller, const QString &gameID,
                                                     unsigned long page, QMGameCommentListBlock success,
                                                     QMGameCommentFailureBlock fail);

    // Success runs only on status 1, after the accepted message is shown. The uid comes from the
    // shared login model.
    static void submitCommentWithGameID(const QMCaller &caller, const QString &gameID, const QString &message,
                                        QMVoidBlock success, QMFailureBlock fail);
};
