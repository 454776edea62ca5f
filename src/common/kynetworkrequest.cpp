/*
 * Sends the client's HTTP requests to the lesson services and turns the answers into signals and
 * shared user, course and clock data. A public call builds a JSON body and hands it to send(),
 * which watches the reply for length and time and calls a handler when it finishes. The handler
 * finds its reply through sender(), reads its context from dynamic properties set at sending, and
 * takes the body once through takeAnswer(). A token from getToken() must be there before main API
 * calls are accepted, and a 401 on login fetches a new one and repeats the login.
 */
#include "kynetworkrequest.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaEnum>
#include <QMetaType>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>

#include <kylog.h>
#include <kyoption.h>
#include <kyuserinfo.h>
#include <kyvendormanager.h>

#include <climits>
#include <cmath>

#include "aestools.h"
#include "kyserveraddress.h"
#include "kyservertime.h"

namespace {

// The handlers take no arguments, so what they must know about a request travels as dynamic
// properties on its reply. These three feed writeHttpLog(): the text logged as the request, GET or
// POST, and the sending time on the service's clock. send() copies the properties to the second
// reply when it repeats a request.
const QString kPropUpdata = QStringLiteral("updata");
const QString kPropType = QStringLiteral("type");
const QString kPropStart = QStringLiteral("start");
// On a login reply this holds the login type handed on with loginFinished. getRoomList() uses the
// same property for the user's role, which onGetRoomList_2() compares with Global::Teacher.
const char *const kPropLoginType = "loginType";
const char *const kPropBusinessLine = "kaoyanOrlliuxxue";
const char *const kPropUrl = "url";
const char *const kPropIType = "iType";
const char *const kPropCall = "lifeCycleCall";
const char *const kPropBStart = "bStart";
// Set on a login sent again after a 401 and a renewed token.
const char *const kPropRenewedLogin = "renewedLogin";
// Set when the client gave up on a reply: why (for the HTTP log), and whether its
// time ran out.
const char *const kPropGivenUp = "givenUp";
const char *const kPropTimedOut = "timedOut";
// A request whose answer is waited for however long it takes: what it is, for the log;
// and whether its time-out has passed.
const char *const kPropWaitsForAnswer = "waitsForAnswer";
const char *const kPropWaitedLong = "waitedLong";
// Set when some of the answer arrived, when a TLS handshake was made for the request
// (its connection is a new one), and on a request sent once more.
const char *const kPropAnswerBegun = "answerBegun";
const char *const kPropHandshake = "handshake";
const char *const kPropResent = "resent";

const int kLoginWatchdogMs = 10000;
const int kStartClassWatchdogMs = 5000;
// login() waits this long once when it has no token yet, and then sends whether or not one has
// come.
const int kTokenWaitMs = 5000;
const int kTokenRetryWaitMs = 500;
// A token is never renewed sooner than this, whatever the answer says.
const qint64 kMinTokenRenewalSeconds = 60;

// Retries left for a failing token request; process-wide.
int tNum = 1;

// Shared by takeAnswer() and watchReply(), so a refused length reads the same in the log whichever
// of them noticed it.
QString tooLongAnswer()
{
    return QStringLiteral("answer over %1 bytes refused").arg(KyNetworkRequest::maxAnswerBytes);
}

// The answer of a reply, or nothing for a reply the client gave up on (too long, no
// answer in time): that one reads as a failed request.
QByteArray takeAnswer(QNetworkReply *reply)
{
    // This looks at what is still buffered when the handler runs, in addition to the checks
    // watchReply() makes while data arrives. A reason already recorded is kept, so the log names
    // the first cause.
    if (reply->bytesAvailable() > KyNetworkRequest::maxAnswerBytes
        && reply->property(kPropGivenUp).toString().isEmpty()) {
        reply->setProperty(kPropGivenUp, tooLongAnswer());
    }
    // The empty array does not parse as JSON, so a handler that checks the parse error ends in its
    // failure branch, just as for a garbled body.
    if (!reply->property(kPropGivenUp).toString().isEmpty())
        return QByteArray();
    return reply->readAll();
}

// True only when the timer in watchReply() ended the request, not when its length did. onLogin()
// and onLogin_2() need the difference: they stay silent after a time-out but report a refused
// length themselves.
bool timedOut(QNetworkReply *reply)
{
    return reply->property(kPropTimedOut).toBool();
}

// The network error of a failed reply: its name and text.
QString networkError(QNetworkReply *reply)
{
    return QStringLiteral("%1 (%2)")
        .arg(QLatin1String(QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(reply->error())),
             reply->errorString());
}

// A request that never reached the service: its connection closed before any byte of
// an answer came, and the HTTP layer did not send it again. The layer sends a request
// again by itself when its connection closes under it, except when the closing of a
// kept-alive connection that the service closes at that very moment (one idle for as
// long as the service keeps idle connections) reaches it more than once: then it gives
// up without a second try and says UnknownNetworkError; none of those requests arrives
// at the service. Over TLS a connection made for the request shows by its handshake,
// so one closed without a handshake was an earlier request's. A RemoteHostClosedError
// over plain HTTP may end the layer's own second try on a new connection, which the
// service may have seen: no such request. Nor is one that failed after waiting past its
// time-out: it went out long before.
bool neverReachedService(QNetworkReply *reply)
{
    // One sign of contact is enough to rule out a second sending, because the service may then
    // have acted on the request already. The same test means that none of the marks for given up,
    // waited long, answer begun or handshake is set on a reply that send() repeats.
    if (!reply->property(kPropGivenUp).toString().isEmpty() || reply->property(kPropWaitedLong).toBool()
        || reply->property(kPropAnswerBegun).toBool()
        || reply->property(kPropHandshake).toBool() || reply->bytesAvailable() > 0
        || reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
        return false;
    }
    if (reply->error() == QNetworkReply::UnknownNetworkError)
        return true;
    return reply->error() == QNetworkReply::RemoteHostClosedError
        && reply->url().scheme() == QLatin1String("https");
}

// Text of an answer, up to its first zero byte.
QString answerText(const QByteArray &answer)
{
    const int nul = answer.indexOf('\0');
    return QString::fromUtf8(nul < 0 ? answer : answer.left(nul));
}

// The key is lowered first, so "PassWord", "access_token" and "ucloudToken" all match. "pwd" must
// be the whole key: "PWD" matches, "pwdHint" does not. Matching by part also blanks harmless keys
// such as "tokenCount".
bool isSecretKey(const QString &key)
{
    const QString k = key.toLower();
    return k.contains(QLatin1String("token")) || k.contains(QLatin1String("password"))
        || k.contains(QLatin1String("secret")) || k == QLatin1String("pwd");
}

// Declared ahead because redactObject() and redactValue() call each other to reach nested objects
// and arrays.
bool redactValue(QJsonValue &value);

// Tells whether anything was blanked, which lets redactedText() keep the original text when
// nothing was. A secret key stays in the object with an empty string as its value, even if it held
// a whole object or array.
bool redactObject(QJsonObject &object)
{
    bool changed = false;
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (isSecretKey(it.key())) {
            it.value() = QString();
            changed = true;
            continue;
        }
        // v is a copy, so a change made inside it has to be written back through the iterator or
        // it would be lost.
        QJsonValue v = it.value();
        if (redactValue(v)) {
            it.value() = v;
            changed = true;
        }
    }
    return changed;
}

// Changes value in place and returns true only if something inside was blanked. Each level works
// on a copy and stores it back: for {"a":[{"token":"x"}]} the inner object becomes {"token":""},
// then replaces a[0], then the array replaces "a". Plain text, numbers, booleans and null hold no
// keys and are left alone.
bool redactValue(QJsonValue &value)
{
    if (value.isObject()) {
        QJsonObject o = value.toObject();
        if (!redactObject(o))
            return false;
        value = o;
        return true;
    }
    if (value.isArray()) {
        QJsonArray a = value.toArray();
        bool changed = false;
        for (int i = 0; i < a.size(); ++i) {
            QJsonValue v = a.at(i);
            if (redactValue(v)) {
                a[i] = v;
                changed = true;
            }
        }
        if (changed)
            value = a;
        return changed;
    }
    return false;
}

// Longest text of one answer, request or service message written to a log: 64 Ki
// characters. A longer one is cut there and its full length noted.
const int kMaxLoggedChars = 64 * 1024;

// text cut for the log; fullLength is the length noted for a cut text (in bytes
// for an answer), by default its characters.
QString cutForLog(const QString &text, qint64 fullLength = -1)
{
    if (text.size() <= kMaxLoggedChars)
        return text;
    int keep = kMaxLoggedChars;
    // A character outside the basic plane takes two UTF-16 units. If the last kept unit is the
    // first half of such a pair, it is dropped as well, so the cut text has 65535 units instead of
    // 65536 and does not end in half a character.
    if (text.at(keep - 1).isHighSurrogate())
        --keep;
    const QString unit = fullLength >= 0 ? QStringLiteral("bytes") : QStringLiteral("characters");
    return text.left(keep)
        + QStringLiteral(" ...[cut, %1 %2 in all]").arg(fullLength >= 0 ? fullLength : text.size()).arg(unit);
}

// Only a text in which something was blanked is written anew, in compact form. Otherwise the
// answer is logged with its own spacing and key order, up to a zero byte.
QString redactedText(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        return answerText(json);
    if (doc.isObject()) {
        QJsonObject o = doc.object();
        if (redactObject(o))
            return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
    } else if (doc.isArray()) {
        QJsonValue v = doc.array();
        if (redactValue(v))
            return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    }
    return answerText(json);
}

// The JSON text with the values of every token, password and secret key left out
// (text that is not JSON as it is), cut for the log.
QString loggable(const QByteArray &json)
{
    // The size noted for a cut text is that of the original bytes, not of the redacted text, so it
    // can be compared with the length of the answer received.
    return cutForLog(redactedText(json), json.size());
}

QString loggable(const QJsonObject &object)
{
    return loggable(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QByteArray indented(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

// Gives 32 lower-case hexadecimal digits for the UTF-8 form of the text. Both login paths that
// post to /Pomi/Login send the password in this form.
QString md5Hex(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

// An integer JSON number, or the fallback for anything else (text, fraction, absent).
qint64 wholeNumber(const QJsonValue &value, qint64 fallback)
{
    if (!value.isDouble())
        return fallback;
    const double d = value.toDouble();
    // The finite test is needed beside the floor test, because the floor of infinity equals
    // infinity and would pass as whole. With fallback 0, the number 60 gives 60, while 1.5 and the
    // text "60" give 0.
    if (!std::isfinite(d) || std::floor(d) != d)
        return fallback;
    return static_cast<qint64>(d);
}

// Tries the dash form, then the slash form, then ISO 8601, and takes the first that fits the whole
// text. The first two carry no zone and are read as local time. A text that fits none, an empty
// one included, gives an invalid QDateTime rather than an error.
QDateTime parseServiceDateTime(const QString &text)
{
    for (const char *format : {"yyyy-MM-dd hh:mm:ss", "yyyy/MM/dd hh:mm:ss"}) {
        const QDateTime t = QDateTime::fromString(text, QLatin1String(format));
        if (t.isValid())
            return t;
    }
    return QDateTime::fromString(text, Qt::ISODate);
}

QString settingText(const char *group, const char *key)
{
    return KyOption::settings()->getOption(QLatin1String(group), QLatin1String(key), QString()).toString();
}

// The address is looked up at each call, so a changed server address counts from the next request
// on. A type without an entry gives an empty string, which ProRq_1() takes as an error and sends
// nothing.
QString lifeCycleAddress(int type)
{
    const KyServerAddress *a = KyServerAddress::instance();
    switch (type) {
    case PROCOMRQ_PRE_START_LIVE: return a->preStartLiveUrl;
    case PROCOMRQ_START_RECORD: return a->startRecordUrl;
    case PROCOMRQ_UPDATE_LIVE_INFO: return a->updateLiveInfoUrl;
    case PROCOMRQ_FIN_START_LIVE: return a->finStartLiveUrl;
    case PROCOMRQ_PRE_STOP_LIVE: return a->preStopLiveUrl;
    case PROCOMRQ_STOP_RECORD: return a->stopRecord;
    case PROCOMRQ_FIN_STOP_LIVE: return a->finStopLive;
    case PROCOMRQ_PRE_PAUSE_LIVE: return a->prepauselive;
    case PROCOMRQ_FIN_PAUSE_LIVE: return a->finpauselive;
    case PROCOMRQ_PRE_RECOVER_LIVE: return a->prerecoverlive;
    case PROCOMRQ_FIN_RECOVER_LIVE: return a->finrecoverlive;
    default: return QString();
    }
}

// Names the calls guarded by the start-class watchdog. ProRq_1() arms it by this test and
// OnProRq_1() marks the answer by the same test; if the two differed, an answered call could still
// be reported as timed out.
bool isWatchedType(int type)
{
    return type == PROCOMRQ_PRE_START_LIVE || type == PROCOMRQ_PRE_RECOVER_LIVE
        || type == PROCOMRQ_FIN_RECOVER_LIVE;
}

} // namespace

// ---------------------------------------------------------------------------------
// The object, request building, envelope, token and IP lookup

KyNetworkRequest *KyNetworkRequest::instance()
{
    // A function static: the client is made at the first call, and later calls return the same
    // object.
    static KyNetworkRequest client;
    // The post routine below leaves the pointer null once the application object is gone. A later
    // call makes a new manager here, so that requests sent after it do not go through a null
    // pointer.
    if (!client.accessManager)
        client.accessManager = new QNetworkAccessManager;
    // The access manager goes with the application object, while its network thread
    // can still finish the requests it holds (a static's destructor runs too late).
    static const bool released = [] {
        // qAddPostRoutine() takes a plain function pointer, so the lambda may capture nothing; it
        // can name client because that is a static. Both pointers are set to null after the
        // delete, which makes the deletes in the destructor do nothing later.
        qAddPostRoutine([] {
            delete client.accessManager;
            client.accessManager = nullptr;
            delete client.resendManager;
            client.resendManager = nullptr;
        });
        // The value has no meaning. It initialises a static, whose initialiser runs once, so the
        // routine is registered once however often instance() is called.
        return true;
    }();
    Q_UNUSED(released)
    return &client;
}

// The token timer fires once per start. onGetToken() starts it again after each token it accepts,
// with the interval worked out from that answer, so renewal runs as a chain and not at a fixed
// period.
KyNetworkRequest::KyNetworkRequest()
    : QObject(nullptr)
    , accessManager(new QNetworkAccessManager)
    , tokenTimer(new QTimer(this))
{
    // Lets the argument of sslErrors be stored and copied by the meta-object system, which a
    // queued delivery of that signal needs.
    qRegisterMetaType<QList<QSslError>>("QList<QSslError>");
    tokenTimer->setObjectName(QStringLiteral("tokenTimer"));
    tokenTimer->setSingleShot(true);
    connect(tokenTimer, &QTimer::timeout, this, &KyNetworkRequest::getToken);
}

// The managers have no parent object, so they are released here unless the post routine has done
// it already; deleting a null pointer does nothing.
KyNetworkRequest::~KyNetworkRequest()
{
    delete accessManager;
    accessManager = nullptr;
    delete resendManager;
    resendManager = nullptr;
}

// Builds a main API request from the path alone, with the server address and the token as they are
// now. A token renewed later does not reach a request already built, not even when send() repeats
// it.
QNetworkRequest KyNetworkRequest::generateRequest(const QString &path)
{
    QNetworkRequest request(QUrl(KyServerAddress::instance()->ERMUrl + path, QUrl::TolerantMode));
    request.setSslConfiguration(QSslConfiguration::defaultConfiguration());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    // The header value ends before the first zero byte of the token. With no token yet the header
    // is just the word bearer and a space, and the request still goes out.
    const int nul = token.indexOf('\0');
    request.setRawHeader("Authorization", QByteArray("bearer ") + (nul < 0 ? token : token.left(nul)));
    return request;
}

// Carries no Authorization header, since this request is the one that obtains the token, and its
// body is form-encoded rather than JSON.
QNetworkRequest KyNetworkRequest::generateTokenRequest(const QString &path)
{
    QNetworkRequest request(QUrl(KyServerAddress::instance()->ERMUrl + path, QUrl::TolerantMode));
    request.setSslConfiguration(QSslConfiguration::defaultConfiguration());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    return request;
}

// Reads the common envelope: Code, Message, Data and perhaps ServerTime. data is written only on
// success, while message is written in each case and is not empty on failure.
// {"Code":5,"Message":"x"} gives false with "x"; the same without Message gives the general
// connection text. As a side effect a successful answer sets the clocks, so callers use this even
// when they do not need Data.
bool KyNetworkRequest::isSuccess(const QByteArray &answer, QJsonValue &data, QString &message)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(answer, &error);
    if (error.error != QJsonParseError::NoError) {
        // A body that is not the service's answer (a proxy's error page, say) is no
        // message for the user.
        message = tr("Connect to the server failed");
        return false;
    }
    const QJsonObject top = doc.object();
    const QJsonValue messageValue = top.value(QStringLiteral("Message"));
    message = messageValue.isString() ? messageValue.toString() : QString();
    // A Code that is absent or not a whole number reads as 0, which means success. {"Data":{}} is
    // therefore accepted.
    if (wholeNumber(top.value(QStringLiteral("Code")), 0) != 0) {
        if (message.isEmpty())
            message = tr("Connect to the server failed");
        return false;
    }
    data = top.value(QStringLiteral("Data"));
    if (top.contains(QStringLiteral("ServerTime"))) {
        const QString text = top.value(QStringLiteral("ServerTime")).toString();
        const QDateTime t = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        if (t.isValid()) {
            // The offset is service time minus local time, in whole seconds, kept as milliseconds.
            // If the service says 1000050 and this machine 1000000, it is 50000, and serverNowMs()
            // then runs 50 seconds ahead of the local clock. The log and KyServerTime get the same
            // figure, so their times stay comparable.
            serverTime = static_cast<uint>(t.toSecsSinceEpoch());
            serverOffsetMs = (static_cast<qint64>(serverTime) - QDateTime::currentSecsSinceEpoch()) * 1000;
            KyServerTime::instance()->setServerTime(serverTime);
            KyServerTime::instance()->setServerOffsetTime(serverOffsetMs);
            KyLog::instance()->setServerOffsetTime(serverOffsetMs);
        } else {
            // A time that cannot be read does not fail the answer: the earlier offset stays in use
            // and the result is still success.
            qDebug() << "ServerTime not understood, clocks unchanged:" << cutForLog(text);
        }
    }
    return true;
}

qint64 KyNetworkRequest::serverNowMs() const
{
    return QDateTime::currentMSecsSinceEpoch() + serverOffsetMs;
}

// Counts for requests sent from now on; a reply under way keeps the limit its timer was started
// with. Zero and negative values become 1 ms.
void KyNetworkRequest::setRequestTimeoutMs(int timeoutMs)
{
    requestTimeout = qMax(1, timeoutMs);
}

int KyNetworkRequest::requestTimeoutMs() const
{
    return requestTimeout;
}

// Sets the limits on one reply and notes the signs that neverReachedService() looks at later. It
// must run right after the request is made, before the event loop can deliver a signal of the
// reply. The lambdas use the reply as their context, so their connections end with it.
void KyNetworkRequest::watchReply(QNetworkReply *reply)
{
    connect(reply, &QNetworkReply::sslErrors, this, &KyNetworkRequest::onSslErrors);
    // Giving up aborts the reply at once, which then finishes as failed; its handler
    // reads no answer from it.
    auto giveUp = [reply](const QString &why, bool timeout) {
        // abort() makes the reply finish, and the length and time checks may both come to the same
        // verdict. This guard lets the first reason stand and keeps a finished reply untouched.
        if (reply->isFinished() || !reply->property(kPropGivenUp).toString().isEmpty())
            return;
        qDebug() << "request given up:" << why << reply->url().toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery);
        // Both marks must be set before abort(), because the handler runs as a result of it and
        // reads them. Set later, a time-out would look like an ordinary network failure.
        reply->setProperty(kPropGivenUp, why);
        reply->setProperty(kPropTimedOut, timeout);
        reply->abort();
    };
    // An unknown total is -1 and does not trip the limit, so such an answer is judged by the bytes
    // received. A declared length over the limit ends the request before its body has been loaded.
    auto checkLength = [giveUp](qint64 received, qint64 total) {
        if (received > maxAnswerBytes || total > maxAnswerBytes)
            giveUp(tooLongAnswer(), false);
    };
    connect(reply, &QNetworkReply::encrypted, reply, [reply] { reply->setProperty(kPropHandshake, true); });
    connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, checkLength] {
        reply->setProperty(kPropAnswerBegun, true);
        bool known = false;
        // known tells a missing or unreadable length from a real 0; without a length the check
        // gets -1.
        const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        checkLength(0, known ? length : -1);
    });
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply, checkLength](qint64 received, qint64 total) {
        // Progress may be reported with 0 bytes received. That is no sign of an answer, and
        // counting it would stop send() from repeating a request that never arrived.
        if (received > 0)
            reply->setProperty(kPropAnswerBegun, true);
        checkLength(received, total);
    });
    // The timer is a child of the reply and goes with it. It is started once and not restarted by
    // arriving data, so it limits the whole exchange and not a pause in it.
    auto *timer = new QTimer(reply);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, reply, [reply, giveUp, ms = requestTimeout] {
        // A lesson step the service may still take: its answer, however late, counts,
        // and without one nothing changes.
        const QString waiting = reply->property(kPropWaitsForAnswer).toString();
        // The property is read when the timer fires, not when it is set up, because
        // waitForAnswer() marks the reply only after send() has returned.
        if (!waiting.isEmpty()) {
            qDebug().noquote() << "no answer within" << ms << "ms to" << waiting << "- still waiting for it";
            reply->setProperty(kPropWaitedLong, true);
            return;
        }
        giveUp(QStringLiteral("no answer within %1 ms").arg(ms), true);
    });
    timer->start(requestTimeout);
}

// A null body means GET and any other, even an empty one, means POST. The bytes are copied, so the
// caller's body may be a local variable.
QNetworkReply *KyNetworkRequest::send(const QNetworkRequest &request, const QByteArray *body, ReplyHandler handler)
{
    return send(accessManager, request, body != nullptr, body ? *body : QByteArray(), handler);
}

// The one place where requests leave this class. The finished connection has this object as its
// context, which is what lets handlers called from the lambda find the reply through sender(). The
// request and body are captured by value so that they are still there if the request has to be
// sent again.
QNetworkReply *KyNetworkRequest::send(QNetworkAccessManager *manager, const QNetworkRequest &request, bool post,
                                      const QByteArray &body, ReplyHandler handler)
{
    QNetworkReply *reply = post ? manager->post(request, body) : manager->get(request);
    watchReply(reply);
    connect(reply, &QNetworkReply::finished, this, [this, reply, request, post, body, handler] {
        if (reply->error() != QNetworkReply::NoError) {
            qDebug().noquote() << "request failed:" << reply->url().toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery)
                               << "network error" << networkError(reply) << "HTTP status"
                               << reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        }
        // The resent mark limits this to one repeat: if the second request fails in the same way,
        // its handler is called and reports the failure.
        if (!reply->property(kPropResent).toBool() && neverReachedService(reply)) {
            // Once more on a connection of its own, which the service closes after its
            // answer, so that no idle connection is ever taken for it.
            qDebug() << "the request never reached the service: sent once more on a new connection";
            QNetworkRequest again = request;
            again.setRawHeader("Connection", "close");
            // The same handler is attached to the new reply, and the handler is not called for the
            // first one, so the caller sees a single outcome.
            QNetworkReply *next = send(resendAccess(), again, post, body, handler);
            // The handler reads its context from these properties, so the new reply needs all of
            // them, including those the caller set after send() returned. The start time is copied
            // too, which makes the logged duration cover both tries. The resent mark comes last so
            // that nothing copied can replace it.
            const QList<QByteArray> names = reply->dynamicPropertyNames();
            for (const QByteArray &name : names)
                next->setProperty(name.constData(), reply->property(name.constData()));
            next->setProperty(kPropResent, true);
            reply->deleteLater();
            return;
        }
        (this->*handler)();
    });
    return reply;
}

// A second manager has its own pool of connections, so a repeated request cannot be given an idle
// connection of the first. It is made only when a repeat is first needed.
QNetworkAccessManager *KyNetworkRequest::resendAccess()
{
    if (!resendManager)
        resendManager = new QNetworkAccessManager;
    return resendManager;
}

// To be called right after send(), before the time-out can fire. The text must not be empty, since
// an empty one counts as no mark. It lifts only the time limit: an answer that is too long is
// still refused.
void KyNetworkRequest::waitForAnswer(QNetworkReply *reply, const QString &what)
{
    reply->setProperty(kPropWaitsForAnswer, what);
}

// logText is separate from the body so that a caller can keep part of it out of the log, as the
// logins do with the password. The three log properties are set after send() returns, which is
// early enough because the handler runs later from the event loop.
QNetworkReply *KyNetworkRequest::sendMainApi(const QString &path, const QJsonObject *body,
                                             const QString &logText, ReplyHandler handler)
{
    const QNetworkRequest request = generateRequest(path);
    const QByteArray data = body ? indented(*body) : QByteArray();
    QNetworkReply *reply = send(request, body ? &data : nullptr, handler);
    reply->setProperty(qPrintable(kPropUpdata), logText);
    reply->setProperty(qPrintable(kPropType), body ? QStringLiteral("POST") : QStringLiteral("GET"));
    reply->setProperty(qPrintable(kPropStart), serverNowMs());
    return reply;
}

// For services addressed by a full URL. No Authorization header is added here; the class calls
// carry their token inside the body.
QNetworkReply *KyNetworkRequest::postJson(const QString &address, const QByteArray &body, ReplyHandler handler)
{
    QNetworkRequest request(QUrl(address, QUrl::TolerantMode));
    request.setSslConfiguration(QSslConfiguration::defaultConfiguration());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json;charset=UTF-8"));
    return send(request, &body, handler);
}

// Takes the answer as an argument because reading a reply empties it, and a second readAll() would
// give nothing. The handlers call this before isSuccess(), so a clock correction contained in an
// answer does not distort the end time logged for that same answer.
void KyNetworkRequest::writeHttpLog(QNetworkReply *reply, const QByteArray &answer)
{
    KyLog::instance()->httpLog(cutForLog(reply->property(qPrintable(kPropUpdata)).toString()),
                               reply->property(qPrintable(kPropType)).toString(),
                               reply->request().url().toString(),
                               loggable(answer),
                               reply->property(qPrintable(kPropStart)).toLongLong(),
                               serverNowMs(),
                               reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                               httpLogReason(reply));
}

QString KyNetworkRequest::httpLogReason(QNetworkReply *reply)
{
    // Why the client gave up, else the service's reason, else the network error.
    const QString givenUp = reply->property(kPropGivenUp).toString();
    if (!givenUp.isEmpty())
        return givenUp;
    const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    // A 404 gives its phrase, such as Not Found, while a refused connection has no phrase and
    // falls through to the network error. A successful reply without a phrase gives an empty
    // reason.
    if (!reason.isEmpty() || reply->error() == QNetworkReply::NoError)
        return reason;
    return networkError(reply);
}

void KyNetworkRequest::deleteReply(QNetworkReply *reply)
{
    if (reply)
        reply->deleteLater();
}

// Runs at three moments: when the token timer fires, when onGetToken() tries again, and when a
// login is refused with 401. The IP lookup goes out with each of them and does not wait for the
// token.
void KyNetworkRequest::getToken()
{
    const QString clientId = settingText("OAuth", "clientId");
    const QString clientSecret = settingText("OAuth", "clientSecret");
    // Encoding keeps a & or = in a value from splitting the form. Both values go into one arg()
    // call because encoded text may look like a placeholder: an id "a+b" becomes "a%2Bb", and a
    // separate second arg() would put the secret in place of the "%2" inside it.
    const QByteArray body = QStringLiteral("client_id=%1&client_secret=%2&grant_type=client_credentials")
                                .arg(QString::fromLatin1(QUrl::toPercentEncoding(clientId)),
                                     QString::fromLatin1(QUrl::toPercentEncoding(clientSecret)))
                                .toUtf8();
    send(generateTokenRequest(QStringLiteral("/token")), &body, &KyNetworkRequest::onGetToken);
    getIpInfo();
}

// Ends in one of three ways: a network failure, which may be tried again; an answer without a
// token, which is not; or a new token, which is stored, used for a waiting login and given a
// renewal time.
void KyNetworkRequest::onGetToken()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply)
        return;
    const QByteArray answer = takeAnswer(reply);
    qDebug() << "token answer arrived";
    reply->deleteLater();

    if (reply->error() != QNetworkReply::NoError) {
        qDebug() << "error" << QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(reply->error())
                 << reply->errorString();
        // One retry is allowed until a token succeeds again. With tNum at 1, the first failure
        // lowers it to 0, waits 500 ms and asks again; a second failure emits getTokenFailed.
        // Further failures are then reported at once, because only a success sets tNum back to 1.
        if (tNum > 0) {
            --tNum;
            KyOption::mSleep(kTokenRetryWaitMs);
            getToken();
            return;
        }
        emit getTokenFailed();
        if (reloginPending) {
            // The login that was refused with 401 cannot be repeated: tell the window.
            reloginPending = false;
            emit loginFinished(TekoResult{false, tr("Connect to the server failed")}, QVariantMap(), 0);
        }
        return;
    }

    // An answer that is not a JSON object gives an empty object here and so counts as one without
    // a token. The token held so far is kept.
    const QJsonObject o = QJsonDocument::fromJson(answer).object();
    if (!o.contains(QStringLiteral("access_token"))) {
        if (reloginPending) {
            // Cleared before the signal goes out, so that a token arriving later does not repeat a
            // login already reported as failed.
            reloginPending = false;
            emit loginFinished(TekoResult{false, tr("Connect to the server failed")}, QVariantMap(), 0);
        }
        return;
    }
    tNum = 1;
    // Stored before the login is repeated, because generateRequest() puts the current value into
    // the header.
    token = o.value(QStringLiteral("access_token")).toString().toUtf8();
    if (reloginPending) {
        reloginPending = false;
        const KyLoginIfo &l = KyUserInfo::instance()->loginInfo;
        // The flag is up only during this call, and login() copies it onto the reply it creates.
        // onLogin() sees it there and does not renew the token a second time, which would
        // otherwise go round without end on a steady 401. l is the very record login() writes to,
        // so its assignments change nothing.
        sendingRenewedLogin = true;
        login(l.userName, l.password, l.loginType, 1);
        sendingRenewedLogin = false;
    }
    const qint64 expires = wholeNumber(o.value(QStringLiteral("expires_in")), 0);
    // An answer of 7200 gives 7200000 ms. 10, or no usable number, is raised to 60 seconds and
    // gives 60000 ms. 3000000 seconds would be 3000000000 ms, more than the timer's int can hold,
    // and is cut to INT_MAX, a little under 25 days.
    const qint64 renewalMs = qMin<qint64>(qMax(expires, kMinTokenRenewalSeconds) * 1000, INT_MAX);
    tokenTimer->setInterval(static_cast<int>(renewalMs));
    tokenTimer->start();
}

void KyNetworkRequest::getIpInfo()
{
    const QString base = settingText("Service", "ipLookupUrl");
    // The lookup is optional: without a configured address nothing is sent and ipInfo stays as it
    // is.
    if (base.isEmpty())
        return;
    QNetworkRequest request(QUrl(base + QStringLiteral("/service/getIpInfo2.php?ip=myip"), QUrl::TolerantMode));
    request.setSslConfiguration(QSslConfiguration::defaultConfiguration());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QNetworkReply *reply = send(request, nullptr, &KyNetworkRequest::onGetIpInfo);
    reply->setProperty(qPrintable(kPropUpdata), QString());
    reply->setProperty(qPrintable(kPropType), QStringLiteral("GET"));
    reply->setProperty(qPrintable(kPropStart), serverNowMs());
}

void KyNetworkRequest::onGetIpInfo()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply)
        return;
    const QByteArray answer = takeAnswer(reply);
    writeHttpLog(reply, answer);
    qDebug() << "data:" << loggable(answer);
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(answer, &error);
    // A missing code counts as 0. When the answer is unreadable or its code is not 0, the earlier
    // information stays; an accepted answer whose data is no object replaces it with an empty map.
    if (error.error == QJsonParseError::NoError
        && wholeNumber(doc.object().value(QStringLiteral("code")), 0) == 0) {
        ipInfo = doc.object().value(QStringLiteral("data")).toObject().toVariantMap();
    }
    reply->deleteLater();
}

QVariantMap KyNetworkRequest::getIpMap() const
{
    return ipInfo;
}

void KyNetworkRequest::onSslErrors(const QList<QSslError> &errors)
{
    // Not ignored: the request fails and its handler sees the network error.
    QStringList texts;
    for (const QSslError &e : errors)
        texts << e.errorString();
    qDebug() << "ssl errors:" << texts;
}

// ---------------------------------------------------------------------------------
// Login

void KyNetworkRequest::login(const QString &name, const QString &pwd, int type, int iloginType)
{
    // Kept before anything is sent, because onGetToken() repeats the login from this record after
    // a 401.
    KyLoginIfo &record = KyUserInfo::instance()->loginInfo;
    record.userName = name;
    record.password = pwd;
    record.loginType = type;

    if (iloginType == 2) {
        loginKaoyan(name, pwd, type);
        return;
    }
    // There is one wait and no second look. If the token is still missing, the request goes out
    // without one, and a 401 then makes onLogin() fetch a token and repeat the login.
    if (token.isEmpty())
        KyOption::mSleep(kTokenWaitMs);

    QJsonObject body{{QStringLiteral("LoginName"), name}};
    // The copy for the log is taken before the password is inserted; moved below the insert, it
    // would put the password into the HTTP log.
    const QJsonObject logged = body;
    QString path;
    int replyLoginType = type;
    if (type == 2 || type == 3) {
        body.insert(QStringLiteral("PassWord"), md5Hex(pwd));
        path = QStringLiteral("/Pomi/Login");
    } else if (type == 1) {
        if (AESTools::configuredKey().isEmpty()) {
            // Without the deployment's text-encryption key this login cannot be sent:
            // no request goes out with an empty password.
            qWarning() << "login: no text-encryption key is configured (Crypto/aesKey), login refused";
            // Queued so that loginFinished arrives after login() has returned, as it does when an
            // answer comes from the service.
            QMetaObject::invokeMethod(this, [this] {
                emit loginFinished(TekoResult{false, tr("This login is not available: the client has no encryption key configured")},
                                   QVariantMap(), 0);
            }, Qt::QueuedConnection);
            return;
        }
        QString cipher;
        if (!pwd.isEmpty()) {
            AESTools aes;
            // The result is a separate string that has to be deleted here. A null result leaves
            // cipher empty, and an empty password is sent as an empty text without being
            // encrypted.
            QString *encrypted = aes.Encrypt(&pwd);
            if (encrypted)
                cipher = *encrypted;
            delete encrypted;
        }
        body.insert(QStringLiteral("PassWord"), cipher);
        path = QStringLiteral("/Pomi/LoginByPPId");
        replyLoginType = 1;
    }
    // Types other than 1, 2 and 3 have no path and send nothing. The watchdog below is started all
    // the same, so such a login is reported as failed after 10 seconds.
    if (!path.isEmpty()) {
        QNetworkReply *reply = sendMainApi(path, &body, QString::fromUtf8(compact(logged)), &KyNetworkRequest::onLogin);
        reply->setProperty(kPropLoginType, replyLoginType);
        reply->setProperty(kPropBusinessLine, 1);
        reply->setProperty(kPropRenewedLogin, sendingRenewedLogin);
    }
    // Cleared for each attempt, the repeated one after a 401 included, so that LoginTimeOut() can
    // tell whether an answer has come since.
    loginAnswered = false;
    QTimer::singleShot(kLoginWatchdogMs, this, &KyNetworkRequest::LoginTimeOut);
}

// Type 3 uses the main API and is read by onLogin(). Other types go to the user centre, whose
// answers have a different form with a text code, so onLogin_2() reads those. In both cases the
// logged text holds just the name.
void KyNetworkRequest::loginKaoyan(const QString &name, const QString &pwd, int type)
{
    const QJsonObject logged{{QStringLiteral("LoginName"), name}};
    if (type == 3) {
        QJsonObject body = logged;
        body.insert(QStringLiteral("PassWord"), md5Hex(pwd));
        QNetworkReply *reply = sendMainApi(QStringLiteral("/Pomi/Login"), &body,
                                           QString::fromUtf8(compact(logged)), &KyNetworkRequest::onLogin);
        reply->setProperty(kPropLoginType, 3);
        reply->setProperty(kPropBusinessLine, 2);
    } else {
        const QString address = KyServerAddress::instance()->kyUserCenterUrl;
        const QJsonObject body{
            {QStringLiteral("platform"), QStringLiteral("WEB")},
            {QStringLiteral("phone"), name},
            {QStringLiteral("password"), pwd},
            {QStringLiteral("businessType"), QStringLiteral("PHONE_PWD")},
            {QStringLiteral("cnum"), QString()},
            {QStringLiteral("deviceId"), QStringLiteral("pc")},
            {QStringLiteral("appId"), QStringLiteral("a")},
        };
        qDebug() << "strUrl:" << address;
        QNetworkReply *reply = postJson(address, compact(body), &KyNetworkRequest::onLogin_2);
        qDebug() << "loginKaoyan json:" << type;
        reply->setProperty(qPrintable(kPropUpdata), QString::fromUtf8(compact(logged)));
        reply->setProperty(qPrintable(kPropType), QStringLiteral("POST"));
        reply->setProperty(kPropLoginType, type);
        reply->setProperty(kPropBusinessLine, 2);
        reply->setProperty(qPrintable(kPropStart), serverNowMs());
    }
    loginAnswered = false;
    QTimer::singleShot(kLoginWatchdogMs, this, &KyNetworkRequest::LoginTimeOut);
}

void KyNetworkRequest::onLogin()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply)
        return;
    // loginAnswered stays false on this path. Setting it would silence LoginTimeOut(), and if this
    // time-out came first nobody would report the login.
    if (timedOut(reply)) {
        // The login's own watchdog reports a login without answer.
        writeHttpLog(reply, QByteArray());
        reply->deleteLater();
        return;
    }
    // Set for network errors too: from here on this handler sees to the report, or a token renewal
    // does, and the watchdog keeps quiet.
    loginAnswered = true;
    const QByteArray answer = takeAnswer(reply);
    qDebug() << "data: " << loggable(answer);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    writeHttpLog(reply, answer);

    if (status == 401 && !reply->property(kPropRenewedLogin).toBool()) {
        // One token renewal per login attempt.
        reloginPending = true;
        reply->deleteLater();
        getToken();
        return;
    }
    if (status == 401) {
        // Refused again with a fresh token: no further renewal, the login fails.
        QJsonValue data;
        QString message;
        // Called just for the message; whether the body claims success does not matter after a
        // 401. A body with Code 0 and no Message leaves the text empty, which the next lines
        // replace.
        isSuccess(answer, data, message);
        if (message.isEmpty())
            message = tr("Connect to the server failed");
        emit loginFinished(TekoResult{false, message}, QVariantMap(), reply->property(kPropLoginType).toInt());
        reply->deleteLater();
        return;
    }
    // Set before loginFinished goes out, because a listener may ask for the course list at once
    // and getRoomList() chooses its service by this value. A failed login sets it as well.
    KyUserInfo::instance()->businessLine = reply->property(kPropBusinessLine).toInt();
    const int loginType = reply->property(kPropLoginType).toInt();

    QJsonValue data;
    QString message;
    const bool ok = isSuccess(answer, data, message);
    const QJsonObject user = data.toObject();
    // Two things must agree: the envelope's Code and LoginResult inside Data. With Code 0 and
    // LoginResult false the login fails with whatever Message the service gave, possibly none.
    if (ok && user.value(QStringLiteral("LoginResult")).toBool())
        emit loginFinished(TekoResult{true, QString()}, user.toVariantMap(), loginType);
    else
        emit loginFinished(TekoResult{false, message}, QVariantMap(), loginType);
    reply->deleteLater();
}

// The user centre reports success by the text code "SUCCESS" rather than by a number. The login
// type is passed on for success alone; failures report 0.
void KyNetworkRequest::onLogin_2()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply)
        return;
    if (timedOut(reply)) {
        // The login's own watchdog reports a login without answer.
        reply->deleteLater();
        return;
    }
    loginAnswered = true;
    const QByteArray answer = takeAnswer(reply);
    qDebug() << "data: " << loggable(answer);
    KyUserInfo::instance()->businessLine = reply->property(kPropBusinessLine).toInt();

    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(answer, &error);
    if (error.error != QJsonParseError::NoError) {
        emit loginFinished(TekoResult{false, tr("Connect to the server failed")}, QVariantMap(), 0);
    } else {
        const QJsonObject o = doc.object();
        const QString code = o.value(QStringLiteral("code")).toString();
        const QString msg = o.value(QStringLiteral("msg")).toString();
        qDebug() << "msg:" << cutForLog(msg);
        if (code != QLatin1String("SUCCESS"))
            emit loginFinished(TekoResult{false, msg}, QVariantMap(), 0);
        else
            emit loginFinished(TekoResult{true, QString()},
                               o.value(QStringLiteral("data")).toObject().toVariantMap(),
                               reply->property(kPropLoginType).toInt());
    }
    reply->deleteLater();
}

// The timer behind this is not stopped when an answer comes, so the flag decides. The failure
// carries an empty text, unlike those reported by the handlers.
void KyNetworkRequest::LoginTimeOut()
{
    if (loginAnswered)
        return;
    emit loginFinished(TekoResult{false, QString()}, QVariantMap(), 0);
}

// ---------------------------------------------------------------------------------
// Course lists

void KyNetworkRequest::getRoomList(int pageIndex, int pageSize)
{
    if (KyUserInfo::instance()->businessLine == 2) {
        getRoomList();
        return;
    }
    const KyLoginIfo &l = KyUserInfo::instance()->loginInfo;
    // The range starts at the service time last received, not at a running clock, and ends six
    // days later at 23:59:59. A start on Monday at 10:00 therefore reaches to the end of Sunday.
    const QDateTime start = QDateTime::fromSecsSinceEpoch(serverTime);
    const QDateTime end(start.date().addDays(6), QTime(23, 59, 59));
    const QString format = QStringLiteral("yyyy-MM-dd hh:mm:ss");
    const QJsonObject where{
        {QStringLiteral("StartTime"), start.toString(format)},
        {QStringLiteral("EndTime"), end.toString(format)},
        {QStringLiteral("LoginName"), l.userName},
        {QStringLiteral("LoginId"), l.userId},
        {QStringLiteral("LoginRole"), l.userRole},
    };
    const QJsonObject body{
        {QStringLiteral("PageIndex"), pageIndex},
        {QStringLiteral("PageSize"), pageSize},
        {QStringLiteral("Where"), where},
    };
    qDebug().noquote() << "json:" << cutForLog(QString::fromUtf8(indented(body)));
    sendMainApi(QStringLiteral("/Pomi/GetLessonRoomPage"), &body, QString::fromUtf8(compact(body)),
                &KyNetworkRequest::onGetRoomList);
}

// The two roles use different addresses and body shapes: a teacher's request is flat, while a
// student's nests its fields under data and asks for page 1 with up to 100 entries.
void KyNetworkRequest::getRoomList()
{
    const KyLoginIfo &l = KyUserInfo::instance()->loginInfo;
    qDebug() << "KyUserInfo::instance()->loginInfo.userRole:" << l.userRole;
    QJsonObject body;
    QString address;
    if (l.userRole == Global::Teacher) {
        address = KyServerAddress::instance()->kyRoomListForTeacher;
        body = QJsonObject{
            {QStringLiteral("teacherTekoId"), l.userId},
            {QStringLiteral("span"), 6},
            {QStringLiteral("timetableType"), QStringLiteral("LIVE")},
            {QStringLiteral("timetableSubtype"), QStringLiteral("ONE_ONE")},
        };
    } else {
        address = KyServerAddress::instance()->kyRoomListForStudent;
        body = QJsonObject{
            {QStringLiteral("data"), QJsonObject{
                {QStringLiteral("ppid"), l.userId},
                {QStringLiteral("span"), 6},
                {QStringLiteral("timetableSubtype"), QStringLiteral("ONE_ONE")},
            }},
            {QStringLiteral("pageNum"), 1},
            {QStringLiteral("pageSize"), 100},
        };
    }
    qDebug() << "strUrl:" << address;
    QNetworkReply *reply = postJson(address, compact(body), &KyNetworkRequest::onGetRoomList_2);
    qDebug() << "getRoomList json:" << loggable(body);
    // The role is fixed on the reply at sending, since the answer has to be read in the shape that
    // belongs to the request, whatever the user record says by then.
    reply->setProperty(kPropLoginType, l.userRole);
}

void KyNetworkRequest::onGetRoomList()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply)
        return;
    const QByteArray answer = takeAnswer(reply);
    writeHttpLog(reply, answer);
    qDebug() << "data:" << loggable(answer);
    QJsonValue data;
    QString message;
    if (isSuccess(answer, data, message))
        emit roomlistReady(TekoResult{true, QString()}, data.toObject().toVariantMap());
    else
        emit roomlistReady(TekoResult{false, message}, QVariantMap());
    reply->deleteLater();
}

namespace {

// The teaching centre's list answer read into what the course list receives. False
// when nothing is to be reported. Thread-safe: no state is touched.
bool readTeachingCentreList(const QByteArray &arry, bool teacher, TekoResult &result, QVariantMap &map)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(arry, &error);
    if (error.error != QJsonParseError::NoError) {
        // The course list must learn that its request ended.
        result = TekoResult{false, KyNetworkRequest::tr("Connect to the server failed")};
        return true;
    }
    const QJsonObject o = doc.object();
    if (o.value(QStringLiteral("code")).toString() != QLatin1String("SUCCESS")) {
        const QString msg = o.value(QStringLiteral("msg")).toString();
        qDebug() << "error msg:" << cutForLog(msg);
        result = TekoResult{false, msg};
        return true;
    }
    result = TekoResult{true, QString()};
    // A teacher's map is the whole answer, code and msg included; a student's is only the object
    // under data. Whoever receives roomlistReady has to look for the lessons accordingly.
    map = teacher ? o.toVariantMap() : o.value(QStringLiteral("data")).toObject().toVariantMap();
    return true;
}

// Reading a long list answer takes a while: it is read off the GUI thread, one answer
// after the other, so answers are still reported in the order they arrived.
QThreadPool *listReaders()
{
    // One thread gives the order of arrival: two parallel readers could let a short later answer
    // overtake a long earlier one. An expiry of -1 keeps that thread alive between answers.
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(1);
        p->setExpiryTimeout(-1);
        return p;
    }();
    return pool;
}

} // namespace

void KyNetworkRequest::onGetRoomList_2()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply)
        return;
    const QByteArray answer = takeAnswer(reply);
    const bool teacher = reply->property(kPropLoginType).toInt() == Global::Teacher;
    // The reply is read and scheduled for deletion before the worker starts. It belongs to this
    // thread, so the worker gets copies of the answer and the role and not the reply itself.
    reply->deleteLater();
    listReaders()->start(QRunnable::create([this, answer, teacher] {
        qDebug() << "data:" << loggable(answer);
        TekoResult result{false, QString()};
        QVariantMap map;
        if (!readTeachingCentreList(answer, teacher, result, map))
            return;
        // Brings the result back to the thread this object lives in, so roomlistReady is not
        // emitted from the worker.
        QMetaObject::invokeMethod(this, [this, result, map] { emit roomlistReady(result, map); },
                                  Qt::QueuedConnection);
    }));
}

// Reads an answer already in hand and emits before returning, in the caller's thread, without the
// reader pool that onGetRoomList_2() uses.
void KyNetworkRequest::onGetRoomList_teacher(const QByteArray &arry)
{
    TekoResult result{false, QString()};
    QVariantMap map;
    if (readTeachingCentreList(arry, true, result, map))
        emit roomlistReady(result, map);
}

void KyNetworkRequest::onGetRoomList_student(const QByteArray &arry)
{
    TekoResult result{false, QString()};
    QVariantMap map;
    if (readTeachingCentreList(arry, false, result, map))
        emit roomlistReady(result, map);
}

// ---------------------------------------------------------------------------------
// Update check, ERP parameter, appraise information, enter-room log, configuration

void KyNetworkRequest::checkUpdate(const QString &version)
{
    const QJsonObject body{{QStringLiteral("System"), 2}, {QStringLiteral("Version"), version}};
    sendMainApi(QStringLiteral("/Pomi/CheckPoMiUpdate"), &body, QString::fromUtf8(compact(body)),
                &KyNetworkRequest::onUpdate);
}

void KyNetworkRequest::onUpdate()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply)
        return;
    const QByteArray answer = takeAnswer(reply);
    writeHttpLog(reply, answer);
    qDebug() << "data:" << loggable(answer);
    QJsonValue data;
    QString message;
    // The result, data and message are not passed on; what remains of this call is that a
    // ServerTime in the answer corrects the clocks.
    isSuccess(answer, data, message);
    reply->deleteLater();
}

void KyNetworkRequest::onReport()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply)
        return;
    const QByteArray answer = takeAnswer(reply);
    writeHttpLog(reply, answer);
    qDebug() << "data:" << loggable(answer);
    reply->deleteLater();
}

// First step of a chain: this answer leads through onGetErpParameterReady() to the appraise
// request, whose answer ends in beforeClassAppraiseReady.
void KyNetworkRequest::getErpParameter()
{
    sendMainApi(QStringLiteral("/PoMi/GetErpParameter"), nullptr, QString(), &KyNetworkRequest::onGetErpParameter);
}

// Shared end of the two appraise steps. ready is called directly, before the reply is scheduled
// for deletion, and gets an empty map with the message on failure.
void KyNetworkRequest::deliverMapAnswer(QNetworkReply *reply,
                                        void (KyNetworkRequest::*ready)(const TekoResult &, const QVariantMap &))
{
    const QByteArray answer = takeAnswer(reply);
    writeHttpLog(reply, answer);
    qDebug() << "data: " << loggable(answer);
    QJsonValue data;
    QString message;
    if (isSuccess(answer, data, message))
        (this->*ready)(TekoResult{true, QString()}, data.toObject().toVariantMap());
    else
        (this->*ready)(TekoResult{false, message}, QVariantMap());
    reply->deleteLater();
}

void KyNetworkRequest::onGetErpParameter()
{
    if (auto *reply = qobject_cast<QNetworkReply *>(sender()))
        deliverMapAnswer(reply, &KyNetworkRequest::onGetErpParameterReady);
}

void KyNetworkRequest::onGetErpParameterReady(const TekoResult &result, const QVariantMap &info)
{
    // Only raises the flag: a failed answer, or one that does not ask for the appraisal, leaves it
    // as it was.
    if (result.result && info.value(QStringLiteral("Id")).toInt() == 1
        && info.value(QStringLiteral("PoMi_ForceStudentAppraise")).toBool()) {
        forceAppraise = true;
    }
    // Sent even if the parameter request failed, because beforeClassAppraiseReady comes at the end
    // of this second request and would otherwise not be emitted.
    getLastLessonAndLessonAppraiseInfo(KyUserInfo::instance()->courseInfo.roomId);
}

void KyNetworkRequest::getLastLessonAndLessonAppraiseInfo(int roomId)
{
    sendMainApi(QStringLiteral("/Pomi/GetLastLessonAndLessonAppraiseInfo?roomId=%1").arg(roomId), nullptr,
                QString::number(roomId), &KyNetworkRequest::onGetLastLessonAndLessonAppraiseInfo);
}

void KyNetworkRequest::onGetLastLessonAndLessonAppraiseInfo()
{
    if (auto *reply = qobject_cast<QNetworkReply *>(sender()))
        deliverMapAnswer(reply, &KyNetworkRequest::onGetLastLessonAndLessonAppraiseInfoReady);
}

void KyNetworkRequest::onGetLastLessonAndLessonAppraiseInfoReady(const TekoResult &result, const QVariantMap &info)
{
    const QVariantMap lastInfo = info.value(QStringLiteral("LastLessonAppraiseInfo")).toMap();
    if (result.result) {
        // Course data changes on success alone. A field missing from the answer is still written,
        // as an empty text, an invalid time or 0. ProRq_3() later sends endTime as the end of the
        // class.
        KyCourseInfo &course = KyUserInfo::instance()->courseInfo;
        const QVariantMap lesson = info.value(QStringLiteral("LessonAppraiseInfo")).toMap();
        course.studentAppraiseUrl = lesson.value(QStringLiteral("AppraiseUrl")).toString();
        course.endTime = parseServiceDateTime(lesson.value(QStringLiteral("EndTime")).toString());
        course.lessonType = info.value(QStringLiteral("LessonType")).toInt();
    }
    // All conditions must hold. With the flag raised, IsFirstLesson absent, LessonHasAppraise
    // false and LessonIsOnLine 2 the result is true; a first lesson, or a last lesson already
    // appraised, makes it false.
    const bool showAppraise = result.result && forceAppraise
        && !info.value(QStringLiteral("IsFirstLesson"), false).toBool()
        && !lastInfo.value(QStringLiteral("LessonHasAppraise"), false).toBool()
        && lastInfo.value(QStringLiteral("LessonIsOnLine")).toInt() == 2;
    // Emitted for failures too, with false and an empty map, so a listener waiting for the verdict
    // can go on.
    emit beforeClassAppraiseReady(showAppraise, lastInfo);
}

void KyNetworkRequest::setEnterRoomLog(int roomId, int role, const QString &clientVersion)
{
    qDebug() << "setEnterRoomLog in";
    const QJsonObject body{
        {QStringLiteral("RoomId"), roomId},
        {QStringLiteral("Role"), role},
        {QStringLiteral("ClientVersion"), clientVersion},
    };
    sendMainApi(QStringLiteral("/Pomi/AddPomiRoomIdLog"), &body, QString::fromUtf8(compact(body)),
                &KyNetworkRequest::onSetEnterRoomLog);
}

void KyNetworkRequest::onSetEnterRoomLog()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply)
        return;
    const QByteArray answer = takeAnswer(reply);
    writeHttpLog(reply, answer);
    qDebug() << "onSetEnterRoomLog data:" << loggable(answer);
    QJsonValue data;
    QString message;
    if (isSuccess(answer, data, message))
        qDebug() << "onSetEnterRoomLog sucess";
    else
        qDebug() << "onSetEnterRoomLog false reason is" << cutForLog(message);
    reply->deleteLater();
}

void KyNetworkRequest::getAppConfig()
{
    // The time in seconds makes the address differ from one second to the next, so a cache that
    // goes by address does not return an older file.
    const QString address = KyServerAddress::instance()->TekoAliyuncsUrl
        + QStringLiteral("/config/appconfig.cfg?requesttime=")
        + QString::number(QDateTime::currentSecsSinceEpoch());
    QNetworkRequest request(QUrl(address, QUrl::TolerantMode));
    request.setSslConfiguration(QSslConfiguration::defaultConfiguration());
    send(request, nullptr, &KyNetworkRequest::onGetAppConfigFinished);
}

void KyNetworkRequest::onGetAppConfigFinished()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply)
        return;
    const QByteArray answer = takeAnswer(reply);
    reply->deleteLater();
    qDebug() << "app config :" << loggable(answer);
    const QJsonObject top = QJsonDocument::fromJson(answer).object();
    const QJsonValue vendors = top.value(QStringLiteral("vendorInfo"));
    // A failed request or unreadable text ends here as well, since it yields no array; the vendor
    // list in use then stays. An empty array passes and hands over an empty list.
    if (!vendors.isArray())
        return;
    QList<VendorInfo> list;
    for (const QJsonValue &v : vendors.toArray()) {
        if (!v.isObject())
            continue;
        const QJsonObject o = v.toObject();
        VendorInfo info;
        // Entries that are objects are kept even when incomplete. A missing or fractional index
        // becomes -1, and used counts as true unless it is a real boolean, so "used":0 still gives
        // true.
        info.index = static_cast<int>(wholeNumber(o.value(QStringLiteral("index")), -1));
        const QJsonValue name = o.value(QStringLiteral("name"));
        const QJsonValue alias = o.value(QStringLiteral("alias"));
        const QJsonValue used = o.value(QStringLiteral("used"));
        info.name = name.isString() ? name.toString() : QString();
        info.alias = alias.isString() ? alias.toString() : QString();
        info.used = used.isBool() ? used.toBool() : true;
        qDebug() << "app config parse:" << info.index << cutForLog(info.name) << cutForLog(info.alias)
                 << (info.used ? "true" : "false");
        list.append(info);
    }
    KyVendorManager::instance()->updateVendorInfoList(list);
}

// ---------------------------------------------------------------------------------
// Class information and life-cycle

void KyNetworkRequest::InitClassInfo()
{
    const QJsonObject body{{QStringLiteral("body"), QJsonObject{
        {QStringLiteral("token"), KyUserInfo::instance()->courseInfo.token2},
        {QStringLiteral("ppId"), KyUserInfo::instance()->loginInfo.userId},
    }}};
    postJson(KyServerAddress::instance()->initClassInfoUrl, compact(body), &KyNetworkRequest::OnInitClassInfo);
    qDebug() << "InitClassInfo json:" << loggable(body);
    qDebug().noquote() << "json:" << loggable(body);
}

// Reports each finished request with one SigInitClassReturn. A failure at any check leaves the
// course and record data untouched.
void KyNetworkRequest::OnInitClassInfo()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply)
        return;
    const QByteArray answer = takeAnswer(reply);
    reply->deleteLater();
    qDebug() << "OnInitClassInfo :" << loggable(answer);

    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(answer, &error);
    if (error.error != QJsonParseError::NoError) {
        emit SigInitClassReturn(false);
        return;
    }
    const QJsonObject top = doc.object();
    if (!top.contains(QStringLiteral("head")) || !top.contains(QStringLiteral("body"))) {
        qDebug() << "OnInitClassInfo error!";
        emit SigInitClassReturn(false);
        return;
    }
    const QJsonObject head = top.value(QStringLiteral("head")).toObject();
    qDebug() << "msg:" << cutForLog(head.value(QStringLiteral("resMessage")).toString());
    const QJsonValue resCode = head.value(QStringLiteral("resCode"));
    if (!resCode.isString() || resCode.toString() != QLatin1String("SUCCESS")) {
        emit SigInitClassReturn(false);
        return;
    }
    const QJsonObject body = top.value(QStringLiteral("body")).toObject();
    KyUserInfo *user = KyUserInfo::instance();
    // Stored before the signal, so a listener to SigInitClassReturn(true) can use the cloud and
    // bucket data at once.
    user->courseInfo.cloudToken = body.value(QStringLiteral("ucloudToken")).toString();
    user->courseInfo.cloudAppId = body.value(QStringLiteral("ucloudAppId")).toString();
    user->recordInfo.bucket = body.value(QStringLiteral("bucket")).toString();
    user->recordInfo.region = body.value(QStringLiteral("region")).toString();
    qDebug() << "appid:" << user->courseInfo.cloudAppId;
    qDebug() << "bucket:" << user->recordInfo.bucket;
    qDebug() << "region:" << user->recordInfo.region;
    emit SigInitClassReturn(true);
}

// Two steps need fields of their own and go to ProRq_2() and ProRq_3(); the others share one body.
// The range test relies on the enumeration keeping the life-cycle types together, from
// PROCOMRQ_PRE_START_LIVE to PROCOMRQ_FIN_RECOVER_LIVE.
void KyNetworkRequest::ProComRq(ENUM_PROCOMRQ_TYPE type)
{
    switch (type) {
    case PROCOMRQ_UPDATE_LIVE_INFO:
        ProRq_2();
        return;
    case PROCOMRQ_FIN_START_LIVE:
        ProRq_3();
        return;
    default:
        if (type >= PROCOMRQ_PRE_START_LIVE && type <= PROCOMRQ_FIN_RECOVER_LIVE) {
            ProRq_1(type);
            return;
        }
        qDebug() << "非法类型:" << static_cast<int>(type);
    }
}

void KyNetworkRequest::ProRq_1(const ENUM_PROCOMRQ_TYPE &type)
{
    // The two excluded types do have an address in lifeCycleAddress(), so without this test a
    // direct call would send them without their extra fields.
    if (type < PROCOMRQ_PRE_START_LIVE || type > PROCOMRQ_FIN_RECOVER_LIVE
        || type == PROCOMRQ_UPDATE_LIVE_INFO || type == PROCOMRQ_FIN_START_LIVE) {
        qDebug() << "非法类型：" << static_cast<int>(type);
        return;
    }
    const QString address = lifeCycleAddress(type);
    if (address.isEmpty()) {
        qDebug() << "error!";
        return;
    }
    const QJsonObject body{{QStringLiteral("body"), QJsonObject{
        {QStringLiteral("token"), KyUserInfo::instance()->courseInfo.token2},
        {QStringLiteral("ppId"), KyUserInfo::instance()->loginInfo.userId},
    }}};
    QNetworkReply *reply = postJson(address, compact(body), &KyNetworkRequest::OnProRq_1);
    qDebug() << "ProRq_1 json:" << static_cast<int>(type) << ":" << loggable(body);
    reply->setProperty(kPropUrl, address);
    reply->setProperty(kPropIType, static_cast<int>(type));
    markLatestCall(reply, static_cast<int>(type));
    if (isWatchedType(type)) {
        // An earlier call's watchdog must not time out this one, which may have been
        // sent a moment ago.
        const int watch = ++startClassWatch;
        QTimer::singleShot(kStartClassWatchdogMs, this, [this, watch] {
            if (watch == startClassWatch)
                StartClassTimeOut();
        });
        startClassAnswered = false;
        lastProType = type;
    }
}

// Adds the recording's id, file name and vendor as they stand at sending, so these must be in
// recordInfo before this step. The call is not watched by the start-class watchdog.
void KyNetworkRequest::ProRq_2()
{
    const KyUserInfo *user = KyUserInfo::instance();
    const QString address = KyServerAddress::instance()->updateLiveInfoUrl;
    const QJsonObject body{{QStringLiteral("body"), QJsonObject{
        {QStringLiteral("token"), user->courseInfo.token2},
        {QStringLiteral("ppId"), user->loginInfo.userId},
        {QStringLiteral("recordId"), user->recordInfo.recordId},
        {QStringLiteral("fileName"), user->recordInfo.fileName},
        {QStringLiteral("vender"), user->recordInfo.vender},
    }}};
    QNetworkReply *reply = postJson(address, compact(body), &KyNetworkRequest::OnProRq_1);
    qDebug() << "ProRq_2 json:" << loggable(body);
    reply->setProperty(kPropUrl, address);
    reply->setProperty(kPropIType, static_cast<int>(PROCOMRQ_UPDATE_LIVE_INFO));
    markLatestCall(reply, static_cast<int>(PROCOMRQ_UPDATE_LIVE_INFO));
}

// The class times go out as seconds since the epoch in 32 bits. The answer is read by OnProRq_1(),
// like that of the other steps.
void KyNetworkRequest::ProRq_3()
{
    const KyUserInfo *user = KyUserInfo::instance();
    const QString address = KyServerAddress::instance()->finStartLiveUrl;
    const QJsonObject body{{QStringLiteral("body"), QJsonObject{
        {QStringLiteral("token"), user->courseInfo.token2},
        {QStringLiteral("ppId"), user->loginInfo.userId},
        {QStringLiteral("classEndTime"), static_cast<qint32>(user->courseInfo.endTime.toSecsSinceEpoch())},
        {QStringLiteral("classStartTime"), static_cast<qint32>(user->courseInfo.startTime.toSecsSinceEpoch())},
        {QStringLiteral("vender"), user->recordInfo.vender},
    }}};
    QNetworkReply *reply = postJson(address, compact(body), &KyNetworkRequest::OnProRq_1);
    qDebug() << "ProRq_3 json:" << loggable(body);
    reply->setProperty(kPropUrl, address);
    reply->setProperty(kPropIType, static_cast<int>(PROCOMRQ_FIN_START_LIVE));
    markLatestCall(reply, static_cast<int>(PROCOMRQ_FIN_START_LIVE));
}

// Numbers run over all types, but the latest one is kept per type. If a step is sent as call 1 and
// again as call 2, the answer to 1 is ignored; call 3 for another step does not make 2 stale.
void KyNetworkRequest::markLatestCall(QNetworkReply *reply, int type)
{
    const quint64 call = ++lifeCycleCalls;
    latestLifeCycleCall.insert(type, call);
    reply->setProperty(kPropCall, call);
    // The service may take the step however late it answers; its answer decides.
    waitForAnswer(reply, QStringLiteral("class life-cycle call %1").arg(type));
}

// Handles the answers of all three ProRq methods and reports a step with signalProRs(type,
// result): 0 for success, 2 for a closed lesson, 1 for anything else, a failed connection
// included.
void KyNetworkRequest::OnProRq_1()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply)
        return;
    qDebug() << "url:" << reply->property(kPropUrl).toString();
    const int type = reply->property(kPropIType).toInt();
    qDebug() << "itype:" << type;
    const QByteArray answer = takeAnswer(reply);
    reply->deleteLater();
    qDebug() << "OnProRq_1 :" << loggable(answer);
    // A call sent again (by a later classroom window, after this one was given up)
    // makes the earlier one's answer or failure stale: it must not pass for the
    // answer the newer call waits for.
    if (reply->property(kPropCall).toULongLong() != latestLifeCycleCall.value(type)) {
        qDebug() << "answer of an earlier call" << type << "that a newer one replaced: ignored";
        return;
    }

    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(answer, &error);
    if (error.error != QJsonParseError::NoError) {
        // A failed connection, or a body that is no answer: the call failed.
        emit signalProRs(type, 1);
        return;
    }
    const QJsonObject top = doc.object();
    if (!top.contains(QStringLiteral("head")) || !top.contains(QStringLiteral("body"))) {
        qDebug() << "OnProRq_1 error!";
        emit signalProRs(type, 1);
        return;
    }
    const QJsonObject head = top.value(QStringLiteral("head")).toObject();
    const QJsonValue resCode = head.value(QStringLiteral("resCode"));
    // Only an answer with both head and body counts for the watchdog, whatever its code says.
    // After a failed connection the flag stays down, so signalStartClassTimeout may still follow
    // signalProRs(type, 1).
    if (isWatchedType(type))
        startClassAnswered = true;
    qDebug() << "msg:" << cutForLog(head.value(QStringLiteral("resMessage")).toString());
    int result = 1;
    if (resCode.isString() && resCode.toString() == QLatin1String("SUCCESS"))
        result = 0;
    else if (resCode.isString() && resCode.toString() == QLatin1String("LESSON_CLOSED"))
        result = 2;
    emit signalProRs(type, result);
}

// Reports the delay but does not end the request. The reply is still waited for, so signalProRs
// may come after this signal and carries the real outcome.
void KyNetworkRequest::StartClassTimeOut()
{
    if (!startClassAnswered)
        emit signalStartClassTimeout(lastProType);
}

// ---------------------------------------------------------------------------------
// Cloud recording

namespace {

// Both recording services get the same body. The channel name is the room id as text, and type is
// 1 for roomType 2 and 2 for any other value.
QByteArray recordBody()
{
    const KyCourseInfo &course = KyUserInfo::instance()->courseInfo;
    const QJsonObject body{{QStringLiteral("body"), QJsonObject{
        {QStringLiteral("channelName"), QString::number(course.roomId)},
        {QStringLiteral("type"), course.roomType == 2 ? 1 : 2},
    }}};
    return indented(body);
}

} // namespace

// Start and stop share one handler, so the reply carries which of them it was. The time limit is
// lifted by waitForAnswer(), since the service may act on the command however late it answers.
void KyNetworkRequest::agoraServerRecord(bool start)
{
    const QString address = start ? KyServerAddress::instance()->AgoraRecordStartUrl
                                  : KyServerAddress::instance()->AgoraRecordStopUrl;
    qDebug() << "strurl:" << address;
    QNetworkRequest request(QUrl(address, QUrl::TolerantMode));
    request.setSslConfiguration(QSslConfiguration::defaultConfiguration());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    const QByteArray body = recordBody();
    qDebug().noquote() << "***Agora-record bStart:" << (start ? "true" : "false") << " data:"
                       << QString::fromUtf8(body);
    QNetworkReply *reply = send(request, &body, &KyNetworkRequest::onAgoraServerRecord);
    reply->setProperty(kPropBStart, start);
    waitForAnswer(reply, start ? QStringLiteral("the cloud recording start") : QStringLiteral("the cloud recording stop"));
}

void KyNetworkRequest::talServerRecord(bool start)
{
    const QString address = start ? KyServerAddress::instance()->TalRecordStartUrl
                                  : KyServerAddress::instance()->TalRecordStopUrl;
    QNetworkRequest request(QUrl(address, QUrl::TolerantMode));
    request.setSslConfiguration(QSslConfiguration::defaultConfiguration());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    const QByteArray body = recordBody();
    qDebug().noquote() << "***Tal-record bStart:" << (start ? "true" : "false") << " data:"
                       << QString::fromUtf8(body);
    QNetworkReply *reply = send(request, &body, &KyNetworkRequest::onTalServerRecord);
    reply->setProperty(kPropBStart, start);
    waitForAnswer(reply, start ? QStringLiteral("the cloud recording start") : QStringLiteral("the cloud recording stop"));
}

void KyNetworkRequest::onAgoraServerRecord()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply)
        return;
    const QByteArray answer = takeAnswer(reply);
    const bool start = reply->property(kPropBStart).toBool();
    qDebug() << "***Agora-record finished:bstart:" << (start ? "true" : "false") << loggable(answer);
    reply->deleteLater();
    // A stop is reported as done whatever the answer was, even after a network failure, so the
    // steps waiting for it are not held up.
    if (!start) {
        emit signalStopRecord();
        return;
    }
    // Tells that the start request has ended, well or badly, and comes before the checks below.
    // signalStartRecord follows only if the service accepted the start.
    emit sigServerRecordRequestReturn();
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(answer, &error);
    if (error.error != QJsonParseError::NoError)
        return;
    const QJsonObject top = doc.object();
    if (!top.contains(QStringLiteral("head")) || !top.contains(QStringLiteral("body"))) {
        qDebug() << "onAgoraServerRecord error!";
        return;
    }
    const QJsonObject head = top.value(QStringLiteral("head")).toObject();
    qDebug() << "msg:" << cutForLog(head.value(QStringLiteral("resMessage")).toString());
    const QString fileName = top.value(QStringLiteral("body")).toObject().value(QStringLiteral("fileName")).toString();
    qDebug() << "fileName:" << cutForLog(fileName);
    // A refused start did not start a recording.
    const QJsonValue resCode = head.value(QStringLiteral("resCode"));
    if (!resCode.isString() || resCode.toString() != QLatin1String("SUCCESS")) {
        qDebug() << "cloud recording refused:" << cutForLog(resCode.toVariant().toString());
        return;
    }
    emit signalStartRecord(fileName, QStringLiteral("AGORA"));
}

// Unlike onAgoraServerRecord(), this reports only that a start request has ended. The answer is
// logged but not examined, no file name is passed on, and a stop emits nothing.
void KyNetworkRequest::onTalServerRecord()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply)
        return;
    const QByteArray answer = takeAnswer(reply);
    const bool start = reply->property(kPropBStart).toBool();
    qDebug() << "***Tal-record finished:bstart:" << (start ? "true" : "false") << loggable(answer);
    reply->deleteLater();
    if (start)
        emit sigServerRecordRequestReturn();
}
