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

// The media line and the server clock set, the signaling client logged in.
inline bool logIn()
{
    KyVendorManager::instance()->changeVendor(new VendorAgora(nullptr));
    KyServerTime::instance()->setServerTime(uint(QDateTime::currentSecsSinceEpoch()));
    KySignalHandle *signal = KySignalHandle::instance();
    signal->connectServer();
    return QTest::qWaitFor([signal] { return signal->isLogin(); }, 20000);
}

// Another member of the room as a raw socket.io client (roompeer.js): it joins as
// `ppId` with the user type `type` (and the room token, when given), sends the events
// ([name, payload] each) and leaves; true once it saw its exit come back.
inline bool runRoomPeer(const KyTest::ServiceDouble &svc, int classId, const QString &ppId, int type,
                        const QJsonArray &events, const QString &token = QString())
{
    QProcess peer;
    peer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList args{QStringLiteral(SRCDIR "/roompeer.js"), svc.info().value(QStringLiteral("signal")).toString(),
                     svc.caFile(), QString::number(classId), ppId, QString::number(type),
                     QString::fromUtf8(QJsonDocument(events).toJson(QJsonDocument::Compact))};
    if (!token.isEmpty())
        args << token;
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
