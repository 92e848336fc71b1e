#include "QMSampleServer.h"

#include "QMSampleConnectionGuard.h"

#include <QBuffer>
#include <QColor>
#include <QCryptographicHash>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QDateTime>
#include <QImage>
#include <QJsonDocument>
#include <QMessageAuthenticationCode>
#include <QPainter>
#include <QPointer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTextStream>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUuid>
#include <algorithm>

namespace {

// The most fields a request's form may have, its query and its body together: the client's forms
// have a few dozen.
constexpr qsizetype kMaxFormFields = 100;

// A password in the record: the key of a form field that holds one, as the client's log reads it.
bool holdsSecret(const QString &key)
{
    const QString k = key.toLower();
    return k.contains(QLatin1String("password")) || k.contains(QLatin1String("psw"));
}

QString formText(QByteArrayView encoded)
{
    QByteArray text = encoded.toByteArray();
    text.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(text));
}

// Form text's fields, counted by their separators alone: what is refused costs no decoding.
qsizetype formFields(const QByteArray &encoded)
{
    return encoded.isEmpty() ? 0 : encoded.count('&') + 1;
}

// Decodes form text into `into`, each pair once. `masked` gets the text with the value of each
// password field replaced by its masked form, or nothing when there is none.
void decodeForm(const QByteArray &encoded, QMap<QString, QString> &into, QByteArray *masked)
{
    QByteArray maskedText;
    qsizetype copied = 0; // of `encoded`, what went into `maskedText`
    for (qsizetype from = 0; from <= encoded.size();) {
        qsizetype end = encoded.indexOf('&', from);
        if (end < 0)
            end = encoded.size();
        const QByteArrayView pair(encoded.constData() + from, end - from);
        if (!pair.isEmpty()) {
            const qsizetype eq = pair.indexOf('=');
            const QString key = formText(eq < 0 ? pair : pair.first(eq));
            const QString value = eq < 0 ? QString() : formText(pair.sliced(eq + 1));
            if (eq >= 0 && holdsSecret(key)) {
                maskedText += QByteArrayView(encoded).sliced(copied, from + eq + 1 - copied);
                maskedText += QMSampleServer::maskedSecret(value).toUtf8().toPercentEncoding();
                copied = end;
            }
            into.insert(key, value);
        }
        from = end + 1;
    }
    if (copied > 0)
        maskedText += QByteArrayView(encoded).sliced(copied);
    *masked = maskedText;
}

qsizetype recordSize(const QMRecordedRequest &r)
{
    qsizetype n = 256 + r.rawQuery.size() + r.rawBody.size();
    for (auto it = r.form.cbegin(); it != r.form.cend(); ++it)
        n += 2 * (it.key().size() + it.value().size());
    return n;
}

QString methodName(QHttpServerRequest::Method m)
{
    switch (m) {
    case QHttpServerRequest::Method::Get:
        return QStringLiteral("GET");
    case QHttpServerRequest::Method::Post:
        return QStringLiteral("POST");
    default:
        return QStringLiteral("OTHER");
    }
}

// The raw texts of a request as the record keeps them: with each password masked, or empty where
// the text holds none.
struct MaskedTexts
{
    QByteArray query;
    QByteArray body;
};

// The request as the calls see it, its form decoded once; false when its form has more fields
// than any of the API's (nothing of it is decoded then).
bool readRequest(const QHttpServerRequest &req, const QString &caller, QMRecordedRequest *r, MaskedTexts *masked)
{
    const bool post = req.method() == QHttpServerRequest::Method::Post;
    r->method = methodName(req.method());
    r->path = req.url().path();
    r->rawQuery = req.url().query(QUrl::FullyEncoded).toUtf8();
    r->rawBody = req.body();
    r->contentType = req.value("Content-Type");
    r->caller = caller;
    if (formFields(r->rawQuery) + (post ? formFields(r->rawBody) : 0) > kMaxFormFields)
        return false;
    decodeForm(r->rawQuery, r->form, &masked->query);
    if (post)
        decodeForm(r->rawBody, r->form, &masked->body);
    return true;
}

// The answer to a form of more fields than any of the API's.
QMCannedAnswer tooManyFields()
{
    QMCannedAnswer a;
    a.httpStatus = 400;
    a.contentType = "text/plain";
    a.body = "Too many form fields";
    return a;
}

// A simple picture for every name: a coloured card with a lighter disc, the colour from the name.
QByteArray pictureFor(const QString &name)
{
    const uint h = qHash(name);
    QImage img(160, 160, QImage::Format_RGB32);
    img.fill(QColor::fromHsv(int(h % 360), 150, 210));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromHsv(int((h / 7) % 360), 90, 250));
    p.drawEllipse(QRect(40, 40, 80, 80));
    p.end();
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return png;
}

void writeAnswer(QHttpServerResponder &responder, const QMCannedAnswer &a)
{
    const auto status = static_cast<QHttpServerResponder::StatusCode>(a.httpStatus);
    if (a.location.isEmpty())
        responder.write(a.body, {{"Content-Type", a.contentType}}, status);
    else
        responder.write(a.body, {{"Content-Type", a.contentType}, {"Location", a.location}}, status);
}

// A body that drips or never ends, written on the bare socket: the head at once, then the body a
// byte per tick (dripping) or all of it followed by filler while the client reads (endless).
constexpr qint64 kFillerChunk = 64 * 1024;

void streamAnswer(QObject *context, std::shared_ptr<QHttpServerResponder> keep, const QMCannedAnswer &a)
{
    QPointer<QTcpSocket> socket = keep->socket();
    QByteArray head = "HTTP/1.1 " + QByteArray::number(a.httpStatus) + " OK\r\nContent-Type: " + a.contentType
                      + "\r\nConnection: close\r\n";
    if (!a.endless)
        head += "Content-Length: " + QByteArray::number(a.body.size()) + "\r\n";
    socket->write(head + "\r\n");
    auto *timer = new QTimer(context);
    timer->setInterval(a.dripMs > 0 ? a.dripMs : 1);
    auto sent = std::make_shared<qsizetype>(0);
    // The responder lives as long as the timer, and never writes.
    QObject::connect(timer, &QTimer::timeout, timer, [timer, keep, socket, a, sent] {
        if (!socket || socket->state() != QAbstractSocket::ConnectedState) {
            timer->deleteLater();
            return;
        }
        if (*sent < a.body.size()) {
            const qsizetype n = a.dripMs > 0 ? 1 : a.body.size() - *sent;
            socket->write(a.body.constData() + *sent, n);
            *sent += n;
        } else if (!a.endless) {
            socket->disconnectFromHost();
            timer->deleteLater();
        } else if (socket->bytesToWrite() < kFillerChunk) {
            socket->write(QByteArray(kFillerChunk, ' '));
        }
    });
    timer->start();
}

// Sends `answer` as it asks: dropped, streamed, after its delay or at once.
void deliverAnswer(QObject *context, QHttpServerResponder &&responder, const QMCannedAnswer &answer)
{
    if (answer.dropConnection) {
        QPointer<QTcpSocket> socket = responder.socket();
        QTimer::singleShot(0, context, [socket] {
            if (socket)
                socket->abort();
        });
        // The responder goes without writing; the socket is closed next.
        auto keep = std::make_shared<QHttpServerResponder>(std::move(responder));
        QTimer::singleShot(0, context, [keep] {});
        return;
    }
    if (answer.dripMs > 0 || answer.endless) {
        streamAnswer(context, std::make_shared<QHttpServerResponder>(std::move(responder)), answer);
        return;
    }
    if (answer.delayMs > 0) {
        auto keep = std::make_shared<QHttpServerResponder>(std::move(responder));
        QPointer<QTcpSocket> socket = keep->socket();
        QTimer::singleShot(answer.delayMs, context, [keep, socket, answer] {
            if (socket && socket->state() == QAbstractSocket::ConnectedState)
                writeAnswer(*keep, answer);
        });
        return;
    }
    writeAnswer(responder, answer);
}

} // namespace

QMSampleServer::QMSampleServer(QObject *parent)
    : QObject(parent), m_http(std::make_unique<QHttpServer>()), m_limits(std::make_shared<QMConnectionLimits>()),
      m_signKey(QStringLiteral("618273"))
{
    m_http->route(QStringLiteral("/api.php"), [this](const QHttpServerRequest &req, QHttpServerResponder &&responder) {
        QMRecordedRequest r;
        MaskedTexts masked;
        if (!readRequest(req, QMGuardedCaller(responder.socket()), &r, &masked)) {
            writeAnswer(responder, tooManyFields());
            return;
        }
        record(r, masked.query, masked.body);

        QMCannedAnswer answer;
        bool canned = false;
        for (const QString &key : {r.ac() + QLatin1Char('/') + r.op(), r.ac() + QLatin1Char('/')}) {
            auto it = m_canned.find(key);
            if (it == m_canned.end())
                continue;
            answer = it->answer;
            canned = true;
            if (it->remaining > 0 && --it->remaining == 0)
                m_canned.erase(it);
            break;
        }
        if (!canned) {
            // Answered at once, or once its slow work is done if the connection still waits.
            auto keep = std::make_shared<QHttpServerResponder>(std::move(responder));
            QPointer<QTcpSocket> socket = keep->socket();
            dispatch(r, socket, [this, keep, socket](const QJsonObject &made) {
                if (!socket || socket->state() == QAbstractSocket::UnconnectedState)
                    return;
                QMCannedAnswer a;
                a.body = QJsonDocument(made).toJson(QJsonDocument::Compact);
                deliverAnswer(this, std::move(*keep), a);
            });
            return;
        }
        if (answer.carriedOut && !answer.actsLate)
            dispatch(r);

        if (answer.held || answer.actsLate) {
            auto keep = std::make_shared<QHttpServerResponder>(std::move(responder));
            m_held.append({keep, QPointer<QTcpSocket>(keep->socket()), answer, r});
            return;
        }
        deliverAnswer(this, std::move(responder), answer);
    });
    m_http->route(QStringLiteral("/images/<arg>"), [this](const QString &file, const QHttpServerRequest &) {
        QString name = file;
        name.remove(QLatin1String(".png"));
        if (name.size() > kMaxPictureName)
            return QHttpServerResponse(QHttpServerResponder::StatusCode::NotFound);
        // Only so many names are counted: a flood of made-up ones is drawn, not remembered.
        if (m_imageRequests.contains(name) || m_imageRequests.size() < m_storeLimits.pictureNames)
            ++m_imageRequests[name];
        return QHttpServerResponse(QByteArrayLiteral("image/png"), m_images.value(name, pictureFor(name)));
    });
    m_worker.setMaxThreadCount(1);
    QMRegisterSampleRoutes(*this);
    addStore(QStringLiteral("accounts"), [this] { return m_accounts.size(); });
    addStore(QStringLiteral("codes"), [this] { return m_liveCodes; });
    addStore(QStringLiteral("code books"), [this] {
        qsizetype n = 0;
        for (const QMRateLimit *book : {&m_sentToTarget, &m_sentToTargetInAll, &m_sentByCaller, &m_sentByOwner,
                                        &m_wrongForTarget, &m_wrongByCaller, &m_wrongAtTarget})
            n = qMax(n, book->size());
        return qMax(n, m_codes.size());
    });
    addStore(QStringLiteral("login books"), [this] {
        return std::max({m_loginTries.size(), m_callerLogins.size(), m_accountLogins.size(), m_registrations.size()});
    });
    addStore(QStringLiteral("picture names"), [this] { return m_imageRequests.size(); });
    addStore(QStringLiteral("picture bytes"), [this] { return qsizetype(m_imageBytes); });
}

QMSampleServer::~QMSampleServer()
{
    // The work under way ends before anything it answers to goes; what waits is dropped.
    m_worker.waitForDone();
}

quint16 QMSampleServer::listen(quint16 port)
{
    m_listener = QMListenGuarded(*m_http, QHostAddress::LocalHost, port, m_limits);
    m_port = m_listener ? m_listener->serverPort() : 0;
    return m_port;
}

void QMSampleServer::setConnectionLimits(int requestMs, int idleMs)
{
    m_limits->requestMs = requestMs;
    m_limits->idleMs = idleMs;
}

void QMSampleServer::setConnectionCaps(int perCaller, int total)
{
    m_limits->perCaller = perCaller;
    m_limits->total = total;
}

void QMSampleServer::setSlowRequestLimit(int ms)
{
    m_limits->slowMs = ms;
}

void QMSampleServer::setPeerUserLookup(std::function<QMPeerUser(const QTcpSocket &socket)> lookup)
{
    m_limits->peerUser = std::move(lookup);
}

int QMSampleServer::openConnections(const QHostAddress &caller) const
{
    return QMGuardedConnections(m_listener, caller);
}

QMConnectionUse QMSampleServer::connectionUse() const
{
    return QMGuardedUse(m_listener);
}

QMap<QString, qsizetype> QMSampleServer::storeSizes() const
{
    QMap<QString, qsizetype> sizes;
    for (auto it = m_stores.cbegin(); it != m_stores.cend(); ++it)
        sizes.insert(it.key(), it.value()());
    return sizes;
}

void QMSampleServer::addStore(const QString &name, std::function<qsizetype()> size)
{
    m_stores.insert(name, std::move(size));
}

void QMSampleServer::setStoreLimits(const QMStoreLimits &limits)
{
    m_storeLimits = limits;
    for (QMRateLimit *book : {&m_sentToTarget, &m_sentToTargetInAll, &m_sentByCaller, &m_wrongForTarget,
                              &m_wrongByCaller, &m_wrongAtTarget, &m_registrations})
        book->setMaxKeys(limits.keys);
    m_loginTries.setMaxKeys(limits.keys);
    m_callerLogins.setMaxKeys(limits.keys);
}

void QMSampleServer::storeImage(const QString &name, const QByteArray &png)
{
    dropImage(name);
    m_images.insert(name, png);
    m_imageOrder.append(name);
    m_imageBytes += png.size();
    while (m_imageBytes > m_storeLimits.pictureBytes && m_imageOrder.size() > 1)
        dropImage(m_imageOrder.first());
}

void QMSampleServer::dropImage(const QString &name)
{
    const auto it = m_images.constFind(name);
    if (it == m_images.constEnd())
        return;
    m_imageBytes -= it->size();
    m_images.erase(it);
    m_imageOrder.removeOne(name);
}

void QMSampleServer::setRecordLimit(int count, qsizetype bytes)
{
    m_recordCount = count;
    m_recordBytes = bytes;
    while (!m_requests.empty() && (int(m_requests.size()) > m_recordCount || m_recordedBytes > m_recordBytes)) {
        m_recordedBytes -= recordSize(m_requests.front());
        m_requests.pop_front();
    }
}

void QMSampleServer::clearRequests()
{
    m_requests.clear();
    m_recordedBytes = 0;
}

// The record keeps the latest requests within its limits, their passwords masked.
void QMSampleServer::record(const QMRecordedRequest &request, const QByteArray &maskedQuery, const QByteArray &maskedBody)
{
    QMRecordedRequest r = request;
    for (auto it = r.form.begin(); it != r.form.end(); ++it) {
        if (holdsSecret(it.key()))
            it.value() = maskedSecret(it.value());
    }
    if (!maskedQuery.isEmpty())
        r.rawQuery = maskedQuery;
    if (!maskedBody.isEmpty())
        r.rawBody = maskedBody;
    emit requestReceived(r);
    if (m_recordCount <= 0)
        return;
    m_recordedBytes += recordSize(r);
    m_requests.push_back(std::move(r));
    setRecordLimit(m_recordCount, m_recordBytes);
}

QString QMSampleServer::maskedSecret(const QString &plain)
{
    static const QByteArray key = [] {
        QByteArray k(32, Qt::Uninitialized);
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(k.data()), k.size() / 4);
        return k;
    }();
    return QStringLiteral("******")
           + QString::fromLatin1(QMessageAuthenticationCode::hash(plain.toUtf8(), key, QCryptographicHash::Sha256).toHex().left(16));
}

QString QMSampleServer::rootURL() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

QString QMSampleServer::endpoint() const
{
    return rootURL() + QStringLiteral("/api.php");
}

QString QMSampleServer::imageURL(const QString &name) const
{
    return rootURL() + QStringLiteral("/images/") + name + QStringLiteral(".png");
}

void QMSampleServer::addPage(const QString &path, PageHandler handler)
{
    m_http->route(path, [handler = std::move(handler)](const QHttpServerRequest &req, QHttpServerResponder &&responder) {
        QMRecordedRequest r;
        MaskedTexts masked;
        writeAnswer(responder, readRequest(req, QMGuardedCaller(responder.socket()), &r, &masked) ? handler(r) : tooManyFields());
    });
}

void QMSampleServer::addHandler(const QString &ac, Handler handler)
{
    addSlowHandler(ac, [handler = std::move(handler)](const QMRecordedRequest &r) { return SlowAnswer{handler(r), {}, {}}; });
}

void QMSampleServer::addHandler(const QString &ac, const QString &op, Handler handler)
{
    addSlowHandler(ac + QLatin1Char('/') + op,
                   [handler = std::move(handler)](const QMRecordedRequest &r) { return SlowAnswer{handler(r), {}, {}}; });
}

void QMSampleServer::addSlowHandler(const QString &ac, SlowHandler handler)
{
    m_handlers.insert(ac, std::move(handler));
}

QList<QMRecordedRequest> QMSampleServer::requestsFor(const QString &ac, const QString &op) const
{
    QList<QMRecordedRequest> out;
    for (const auto &r : m_requests) {
        if (r.ac() == ac && (op.isEmpty() || r.op() == op))
            out << r;
    }
    return out;
}

void QMSampleServer::releaseHeldAnswers()
{
    const QList<Held> held = std::exchange(m_held, {});
    for (const Held &h : held) {
        if (h.answer.actsLate) {
            // The login was checked when the request came: a later logout or a new login of the
            // account does not stop it.
            QMSampleAccount *a = accountByUid(h.request.value(QStringLiteral("uid")));
            const QString tokenNow = a ? a->token : QString();
            if (a)
                a->token = h.request.value(QStringLiteral("token"));
            dispatch(h.request);
            if (a)
                a->token = tokenNow;
        }
        if (h.socket && h.socket->state() == QAbstractSocket::ConnectedState)
            deliverAnswer(this, std::move(*h.responder), h.answer);
    }
}

void QMSampleServer::setCannedAnswer(const QString &ac, const QString &op, const QMCannedAnswer &answer, int times)
{
    m_canned.insert(ac + QLatin1Char('/') + op, Canned{answer, times});
}

void QMSampleServer::dispatch(const QMRecordedRequest &request, QTcpSocket *waiting,
                              std::function<void(const QJsonObject &answer)> answered)
{
    auto it = m_handlers.constFind(request.ac() + QLatin1Char('/') + request.op());
    if (it == m_handlers.constEnd())
        it = m_handlers.constFind(request.ac());
    SlowAnswer made = it == m_handlers.constEnd() ? SlowAnswer{refusal(QStringLiteral("未知操作")), {}, {}} : (*it)(request);
    if (!made.work) {
        if (answered)
            answered(made.answer);
        return;
    }
    // Nobody waits for the work of a connection that has closed: it goes whenever work comes or
    // starts, so that requests sent on connections closed one after another hold nothing.
    dropWorkOfTheGone();
    auto &theirs = m_work[request.caller];
    if (theirs.empty())
        m_workTurns.append(request.caller);
    theirs.push_back(Work{std::move(made.work),
                          [then = std::move(made.then), answered = std::move(answered)](const QVariant &result) {
                              const QJsonObject answer = then(result);
                              if (answered)
                                  answered(answer);
                          },
                          QPointer<QTcpSocket>(waiting), waiting != nullptr});
    startWork();
}

qsizetype QMSampleServer::slowWork() const
{
    qsizetype n = m_working ? 1 : 0;
    for (const std::deque<Work> &theirs : m_work)
        n += qsizetype(theirs.size());
    return n;
}

void QMSampleServer::dropWorkOfTheGone()
{
    const auto gone = [](const Work &w) {
        return w.waitedFor && (!w.socket || w.socket->state() != QAbstractSocket::ConnectedState);
    };
    for (auto it = m_work.begin(); it != m_work.end();) {
        std::erase_if(*it, gone);
        if (it->empty()) {
            m_workTurns.removeOne(it.key());
            it = m_work.erase(it);
        } else {
            ++it;
        }
    }
}

void QMSampleServer::startWork()
{
    if (m_working)
        return;
    dropWorkOfTheGone();
    if (m_workTurns.isEmpty())
        return;
    const QString caller = m_workTurns.takeFirst();
    std::deque<Work> &theirs = m_work[caller];
    Work next = std::move(theirs.front());
    theirs.pop_front();
    // Its next piece, if any, after every other caller's.
    if (theirs.empty())
        m_work.remove(caller);
    else
        m_workTurns.append(caller);
    m_working = true;
    m_worker.start([this, work = std::move(next.work), done = std::move(next.done)] {
        QVariant result = work();
        QMetaObject::invokeMethod(
            this,
            [this, done, result = std::move(result)] {
                m_working = false;
                done(result);
                startWork();
            },
            Qt::QueuedConnection);
    });
}

QString QMSampleServer::md5(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

QJsonObject QMSampleServer::refusal(const QString &msg)
{
    return QJsonObject{{QStringLiteral("status"), 0}, {QStringLiteral("msg"), msg}, {QStringLiteral("info"), msg}};
}

bool QMSampleServer::signMatches(const QMRecordedRequest &request, const QString &plain, QJsonObject *refused) const
{
    if (request.value(QStringLiteral("sign")) == md5(plain))
        return true;
    if (refused)
        *refused = refusal(QStringLiteral("签名错误"));
    return false;
}

QMSampleAccount *QMSampleServer::accountByName(const QString &username)
{
    for (auto &a : m_accounts) {
        if (a->username == username)
            return a.get();
    }
    return nullptr;
}

QMSampleAccount *QMSampleServer::accountByUid(const QString &uid)
{
    for (auto &a : m_accounts) {
        if (a->uid == uid)
            return a.get();
    }
    return nullptr;
}

QMSampleAccount *QMSampleServer::accountByToken(const QString &token)
{
    if (token.isEmpty())
        return nullptr;
    for (auto &a : m_accounts) {
        if (a->token == token)
            return a.get();
    }
    return nullptr;
}

QMSampleAccount &QMSampleServer::addAccount(const QString &username, const QString &password)
{
    auto a = std::make_shared<QMSampleAccount>();
    a->uid = QString::number(m_nextUid++);
    a->username = username;
    a->password = password;
    a->logo = QStringLiteral("/images/avatar-%1.png").arg(a->uid);
    m_accounts.append(a);
    m_looks.insert(nameLook(username), a.get());
    return *a;
}

QMSampleAccount *QMSampleServer::authorisedAccount(const QMRecordedRequest &request)
{
    QMSampleAccount *a = accountByToken(request.value(QStringLiteral("token")));
    if (!a || a->uid != request.value(QStringLiteral("uid")))
        return nullptr;
    return a;
}

QMSampleAccount *QMSampleServer::accountHolding(const QString &phoneOrEmail, bool provedOnly)
{
    const QString target = normalisedTarget(phoneOrEmail);
    if (target.isEmpty())
        return nullptr;
    for (auto &a : m_accounts) {
        if (a->username == target || a->tell == target || (a->email == target && (a->emailProved || !provedOnly)))
            return a.get();
    }
    return nullptr;
}

QMSampleAccount *QMSampleServer::accountProving(const QString &address)
{
    return accountHolding(address, true);
}

void QMSampleServer::releaseUnproved(const QString &address, const QMSampleAccount *owner)
{
    for (auto &a : m_accounts) {
        if (a.get() != owner && !a->emailProved && a->email == address)
            a->email.clear();
    }
}

QString QMSampleServer::normalisedTarget(const QString &text)
{
    const QString trimmed = text.trimmed();
    return trimmed.contains(QLatin1Char('@')) ? trimmed.toCaseFolded() : trimmed;
}

// Anchored at both ends of the whole text: `$` would let a trailing newline through.
bool QMSampleServer::isPhone(const QString &target)
{
    static const QRegularExpression re(QRegularExpression::anchoredPattern(QStringLiteral("1[0-9]{10}")));
    return re.match(target).hasMatch();
}

bool QMSampleServer::isAddress(const QString &target)
{
    static const QRegularExpression re(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9_.-]+@[A-Za-z0-9_-]+(\\.[A-Za-z0-9_-]+)+")));
    // The longest address mail takes.
    return target.size() <= 254 && re.match(target).hasMatch();
}

QString QMSampleServer::userNameRefusal(const QString &name)
{
    if (name.size() < 2 || name.size() > 20)
        return QStringLiteral("用户名长度须为2-20个字符");
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        const bool taken = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' ||
                           u == '-' || u == '.' || (u >= 0x3400 && u <= 0x4DBF) || (u >= 0x4E00 && u <= 0x9FFF);
        if (!taken)
            return QStringLiteral("用户名只能由字母、数字、“_”“-”“.”和汉字组成");
    }
    return QString();
}

QString QMSampleServer::nameLook(const QString &name)
{
    QString look = name.toCaseFolded();
    look.replace(QLatin1String("rn"), QLatin1String("m"));
    look.replace(QLatin1String("vv"), QLatin1String("w"));
    for (QChar &c : look) {
        if (c == QLatin1Char('o'))
            c = QLatin1Char('0');
        else if (c == QLatin1Char('l') || c == QLatin1Char('i'))
            c = QLatin1Char('1');
    }
    return look;
}

QMSampleAccount *QMSampleServer::accountLookingLike(const QString &name)
{
    return m_looks.value(nameLook(name));
}

QString QMSampleServer::registrationRefusal(const QString &caller)
{
    if (m_registered >= m_storeLimits.accounts)
        return QStringLiteral("注册人数已满,请稍后再试");
    // A caller the book has no room for is refused like one over its rate: it cannot be counted.
    if (!m_registrations.allows(caller, now()) || !m_registrations.hasRoom(caller, now()))
        return QStringLiteral("注册过于频繁,请稍后再试");
    return QString();
}

void QMSampleServer::noteRegistration(const QString &caller, QMSampleAccount &account)
{
    ++m_registered;
    m_registrations.note(caller, now());
    noteLogin(account, true, caller);
}

void QMSampleServer::changePassword(QMSampleAccount &account, const QString &newPassword)
{
    account.password = newPassword;
    account.token.clear();
    // Whoever logged in with the old password is no owner of the new one.
    account.knownCallers.clear();
    m_loginTries.forgetAll(account.uid + QLatin1Char('|'));
    m_accountLogins.forgetAll(account.uid + QLatin1Char('|'));
    m_passwordChanges.forget(account.uid);
}

namespace {
QString waitText(qint64 left)
{
    const qint64 minutes = (left + 59999) / 60000;
    return QStringLiteral("密码错误次数过多,请%1分钟后再试").arg(minutes);
}
} // namespace

bool QMSampleServer::ownersCaller(const QMSampleAccount *account, const QString &caller)
{
    return account && !caller.isEmpty() && account->knownCallers.contains(caller);
}

QString QMSampleServer::accountSide(const QMSampleAccount &account, const QString &caller)
{
    return account.uid + (QMCallerOfOwnUser(caller) ? QLatin1String("|own") : QLatin1String("|others"));
}

QJsonObject QMSampleServer::loginWaitRefusal(const QMSampleAccount &account, const QString &caller) const
{
    // The owner's callers never wait: what others typed wrong is never the price of its login.
    if (ownersCaller(&account, caller))
        return {};
    const qint64 t = now();
    const qint64 left = std::max({m_loginTries.waitLeft(account.uid + QLatin1Char('|') + caller, t),
                                  m_callerLogins.waitLeft(caller, t),
                                  m_accountLogins.waitLeft(accountSide(account, caller), t)});
    if (left <= 0)
        return {};
    // A wait says nothing of the password: a status of its own, which the client keeps its
    // stored login for (a refusal, status 0, would make it forget it).
    const QString text = waitText(left);
    return QJsonObject{{QStringLiteral("status"), kLoginWaitStatus}, {QStringLiteral("msg"), text},
                       {QStringLiteral("info"), text}};
}

void QMSampleServer::noteLogin(QMSampleAccount &account, bool passwordRight, const QString &caller)
{
    const QString key = account.uid + QLatin1Char('|') + caller;
    if (passwordRight) {
        m_loginTries.forget(key);
        // The owner's own callers: they never wait, and the sends of codes from them are the
        // owner's. One whose user the system did not say could be anyone's on the machine.
        if (!QMCallerUserKnown(caller))
            return;
        account.knownCallers.removeAll(caller);
        account.knownCallers.prepend(caller);
        while (account.knownCallers.size() > 8)
            account.knownCallers.removeLast();
        return;
    }
    // The owner's typo: it slows no one, the owner's other callers and its other accounts included.
    if (ownersCaller(&account, caller))
        return;
    const qint64 t = now();
    // Counted for the account on the caller's side (that book always has room: its keys are
    // accounts), and for the caller where its books have room.
    m_accountLogins.fail(accountSide(account, caller), t);
    m_callerLogins.fail(caller, t);
    m_loginTries.fail(key, t);
}

QJsonObject QMSampleServer::oldPasswordRefusal(QMSampleAccount &account, const QString &oldPassword)
{
    const qint64 t = now();
    // While the changes wait no password is tried: the answer tells a guesser nothing.
    if (const qint64 left = m_passwordChanges.waitLeft(account.uid, t); left > 0)
        return refusal(waitText(left));
    if (oldPassword == account.password)
        return {};
    m_passwordChanges.fail(account.uid, t);
    return refusal(QStringLiteral("原密码错误"));
}

qint64 QMSampleServer::now() const
{
    return QDateTime::currentMSecsSinceEpoch() + m_clockOffset;
}

namespace {
QString codeKey(const QString &target, const QString &type)
{
    return target + QLatin1Char('/') + type;
}

// Compares the whole of both texts whatever differs, so the time taken tells nothing.
bool sameInConstantTime(const QString &a, const QString &b)
{
    const QByteArray x = a.toUtf8();
    const QByteArray y = b.toUtf8();
    unsigned diff = unsigned(x.size() ^ y.size());
    for (qsizetype i = 0; i < x.size(); ++i)
        diff |= unsigned(uchar(x[i]) ^ uchar(i < y.size() ? y[i] : 0));
    return diff == 0;
}

} // namespace

QMSampleServer::Codes &QMSampleServer::liveCodes(const QString &target, const QString &type)
{
    Codes &entry = m_codes[codeKey(target, type)];
    const qint64 t = now();
    m_liveCodes -= entry.codes.removeIf([t](const Code &c) { return t - c.issuedAt >= kCodeLifetimeMs; });
    return entry;
}

QString QMSampleServer::issueCode(const QString &target, const QString &type, const QString &caller)
{
    if (++m_issuedSincePrune >= 256 || m_liveCodes >= m_storeLimits.codes)
        pruneCodes();
    const qint64 t = now();
    // What the owner asks from an address of its own is the owner's: strangers never spend it, and
    // the cap of live codes (which a flood of strangers' fills) does not hold it.
    const bool owners = ownersCaller(accountHolding(target, true), caller);
    if (!owners && m_liveCodes >= m_storeLimits.codes)
        return QString();
    if (!caller.isEmpty()) {
        const QString mine = target + QLatin1Char('|') + caller;
        if (!m_sentByCaller.allows(caller, t) || !m_wrongForTarget.allows(mine, t))
            return QString();
        if (owners) {
            if (!m_sentByOwner.allows(target, t))
                return QString();
            m_sentByOwner.note(target, t);
            m_sentByCaller.note(caller, t);
        } else {
            // A send that a book has no room to count is not made, nor one that strangers could
            // not try (their tries at the target are spent for the hour).
            if (!m_sentToTarget.allows(mine, t) || !m_sentToTargetInAll.allows(target, t) ||
                !m_wrongAtTarget.allows(target, t) || !m_sentToTarget.hasRoom(mine, t) ||
                !m_sentByCaller.hasRoom(caller, t) || !m_sentToTargetInAll.hasRoom(target, t))
                return QString();
            m_sentToTarget.note(mine, t);
            m_sentByCaller.note(caller, t);
            m_sentToTargetInAll.note(target, t);
        }
    }
    Codes &entry = liveCodes(target, type);
    const QString code = QString::number(QRandomGenerator::system()->bounded(100000, 1000000));
    entry.codes.append(Code{code, t});
    ++m_liveCodes;
    return code;
}

QMSampleServer::CodeCheck QMSampleServer::checkCode(const QString &target, const QString &type, const QString &code,
                                                    const QString &caller)
{
    const qint64 t = now();
    if (!caller.isEmpty() && !m_wrongByCaller.allows(caller, t))
        return CodeCheck::TooMany;
    // With no code sent there is nothing to guess.
    if (!m_codes.contains(codeKey(target, type)))
        return CodeCheck::Wrong;
    Codes &entry = liveCodes(target, type);
    const QString mine = target + QLatin1Char('|') + caller;
    // The owner is held by its own tries alone; a stranger by its own and by all strangers'
    // together over the hour, which a try that finds no room in that book could not join.
    const bool owners = ownersCaller(accountHolding(target, true), caller);
    if (entry.codes.isEmpty() || (!caller.isEmpty() && !m_wrongForTarget.allows(mine, t)) ||
        (!owners && (!m_wrongAtTarget.allows(target, t) || !m_wrongAtTarget.hasRoom(target, t))))
        return CodeCheck::Void;
    bool good = false;
    for (const Code &c : std::as_const(entry.codes))
        good = (!code.isEmpty() && sameInConstantTime(c.code, code)) || good;
    if (good)
        return CodeCheck::Good;
    if (!caller.isEmpty()) {
        m_wrongByCaller.note(caller, t);
        // The owner's own count is kept past the cap: its keys are what accounts hold.
        m_wrongForTarget.note(mine, t, owners);
    }
    // Strangers' last try at the target this hour: none is sent them until it has passed.
    if (!owners && m_wrongAtTarget.note(target, t) && !m_wrongAtTarget.allows(target, t))
        m_sentToTargetInAll.spend(target, t);
    return CodeCheck::Wrong;
}

QMSampleServer::CodeCheck QMSampleServer::takeCode(const QString &target, const QString &type, const QString &code,
                                                   const QString &caller)
{
    const CodeCheck check = checkCode(target, type, code, caller);
    if (check == CodeCheck::Good) {
        m_liveCodes -= m_codes.value(codeKey(target, type)).codes.size();
        m_codes.remove(codeKey(target, type));
    }
    return check;
}

QJsonObject QMSampleServer::codeRefusal(CodeCheck check)
{
    switch (check) {
    case CodeCheck::Void:
        return refusal(QStringLiteral("验证码已失效,请重新获取"));
    case CodeCheck::TooMany:
        return refusal(QStringLiteral("验证码错误次数过多,请稍后再试"));
    default:
        return refusal(QStringLiteral("验证码错误"));
    }
}

QJsonObject QMSampleServer::tooManyCodes()
{
    return refusal(QStringLiteral("验证码发送过于频繁,请稍后再试"));
}

QString QMSampleServer::codeFor(const QString &target, const QString &type) const
{
    const QList<Code> codes = m_codes.value(codeKey(target, type)).codes;
    return codes.isEmpty() ? QString() : codes.last().code;
}

// Codes past their life go, so the books stay small.
void QMSampleServer::pruneCodes()
{
    m_issuedSincePrune = 0;
    const qint64 t = now();
    m_liveCodes = 0;
    for (auto it = m_codes.begin(); it != m_codes.end();) {
        it->codes.removeIf([t](const Code &c) { return t - c.issuedAt >= kCodeLifetimeMs; });
        if (it->codes.isEmpty()) {
            it = m_codes.erase(it);
        } else {
            m_liveCodes += it->codes.size();
            ++it;
        }
    }
}

QString QMSampleServer::codeNotice(const QString &target, const QString &code)
{
    return QStringLiteral(">>> 验证码 for %1: %2 <<<").arg(target, code);
}

void QMSampleServer::announceCode(const QString &target, const QString &code)
{
    // A blank line on each side sets it apart from the lines around it.
    QTextStream out(stdout);
    out << Qt::endl << codeNotice(target, code) << Qt::endl << Qt::endl;
}
