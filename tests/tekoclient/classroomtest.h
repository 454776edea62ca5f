#pragma once

// The classroom window in one process: its settings point at the service double,
// whose signaling server relays rooms as the lesson service does; the process-wide
// signaling client logs in over the simulated Agora line.
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

#include "clientprocess.h"
#include "kyoption.h"
#include "kyservertime.h"
#include "kysignalhandle.h"
#include "kyuserinfo.h"
#include "kyvendormanager.h"
#include "servicedouble.h"
#include "vendoragora.h"

namespace ClassroomTest {

// A test's own watcher of the signaling client's answers: while no classroom window
// takes them, the records that come with some answers are the watcher's to delete.
inline void dropRecord(KySignalEventType type, void *record)
{
    if (type == SIGNAL_STREAM_CHANNEL)
        delete static_cast<StreamChannelInfo *>(record);
    else if (type == SIGNAL_WHITEBOARD_INIT)
        delete static_cast<WhiteboardInitInfo *>(record);
}

// Starts the double and points every address of the client at it; false on failure.
inline bool pointAtRelay(KyTest::ServiceDouble &svc)
{
    if (!svc.start())
        return false;
    svc.trustCa();
    if (!ClientSetup::pointSettingsAt(svc))
        return false;
    svc.control(QStringLiteral("signal/config"), QJsonObject{{QStringLiteral("relay"), true}});
    KyOption::settings()->setOption(QStringLiteral("Url"), QStringLiteral("kYsignalUrl"),
                                    svc.info().value(QStringLiteral("signal")).toString());
    KyOption::settings()->setOption(QStringLiteral("Url"), QStringLiteral("nsp"), QStringLiteral("/teko"));
    return true;
}

// The signaling client connected as the user of the shared state (its id, its role
// as user type, its room) with the room token the double hands out for that user:
// the room takes one identity per connection, so another user connects anew. Returns
// once the room namespace's opening has reached the GUI thread; false on failure.
inline bool connectAs(const KyTest::ServiceDouble &svc)
{
    KyUserInfo *user = KyUserInfo::instance();
    const QString token = svc.roomToken(user->loginInfo.userId, user->loginInfo.userRole + 5,
                                        QString::number(user->courseInfo.roomId));
    if (token.isEmpty())
        return false;
    KySignalHandle *signal = KySignalHandle::instance();
    if (token == user->courseInfo.token2 && signal->isLogin())
        return true;
    if (signal->isLogin()) {
        signal->quit();
        if (!QTest::qWaitFor([signal] { return !signal->isLogin(); }, 20000))
            return false;
    }
    user->courseInfo.token2 = token;
    int opened = 0;
    QObject context;
    QObject::connect(signal, &KySignalHandle::sigSignalResponse, &context,
                     [&opened](KySignalEventType type, const QString &text, int, void *) {
                         opened += type == SIGNAL_NSP_CONNECTED && text == QLatin1String("/teko");
                     },
                     Qt::QueuedConnection);
    signal->connectServer();
    return QTest::qWaitFor([&] { return opened > 0 && signal->isLogin(); }, 20000);
}

// The media line and the server clock set, the signaling client logged in as the
// user of the shared state.
inline bool logIn(const KyTest::ServiceDouble &svc)
{
    KyVendorManager::instance()->changeVendor(new VendorAgora(nullptr));
    KyServerTime::instance()->setServerTime(uint(QDateTime::currentSecsSinceEpoch()));
    return connectAs(svc);
}

// Another member of the room as a raw socket.io client (roompeer.js): it joins as
// `ppId` with the user type `type` in its query and its join, with the room token
// given or else the one the double hands out for that member, sends the events
// ([name, payload] each) and leaves; true once it saw its exit come back.
inline bool runRoomPeer(const KyTest::ServiceDouble &svc, int classId, const QString &ppId, int type,
                        const QJsonArray &events, const QString &token = QString())
{
    QProcess peer;
    peer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const QStringList args{QStringLiteral(SRCDIR "/roompeer.js"), svc.info().value(QStringLiteral("signal")).toString(),
                           svc.caFile(), QString::number(classId), ppId, QString::number(type),
                           QString::fromUtf8(QJsonDocument(events).toJson(QJsonDocument::Compact)),
                           token.isEmpty() ? svc.roomToken(ppId, type, QString::number(classId)) : token};
    peer.start(QStringLiteral("node"), args);
    if (!peer.waitForStarted()
        || !QTest::qWaitFor([&peer] { return peer.state() == QProcess::NotRunning; }, 25000))
        return false;
    return peer.exitCode() == 0 && peer.readAllStandardOutput().contains("done");
}

inline void logOut()
{
    KySignalHandle::instance()->quit();
    KyVendorManager::instance()->deleteCurVendor();
}

} // namespace ClassroomTest
