/*
 * Checks the meta-object surface of the abstract service interfaces and the behaviour their base
 * classes bring themselves. Signature texts go through hasMethod as one data row each, so a
 * renamed or retyped method fails under its own name. Small stub subclasses answer the virtual
 * calls with nothing or fixed values, which leaves the base code to do the work under test: volume
 * and mute state, a default signal argument, role names, a property and calls by name. Tests that
 * need an object build their own on the stack, so no state passes from one test to the next.
 */
#include <QtTest>

#include "kycore.h"

// Every signal and slot other libraries connect by signature text must resolve.
static bool hasMethod(const QMetaObject *mo, const char *signature)
{
    // Normalizing drops spacing and the const and & of by-value-like arguments, since the lookup
    // compares plain text. The meta-object of a base class is enough; no instance is needed.
    return mo->indexOfMethod(QMetaObject::normalizedSignature(signature).constData()) >= 0;
}

// A model with a single row whose data is the name of the role asked for, so a test can see which
// role number reached it. The role names come from the base class.
class ListModel : public KyUserListModel
{
public:
    int rowCount(const QModelIndex &) const override { return 1; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid())
            return {};
        // An unknown role gives an empty byte array, which is still a valid QVariant; only an
        // invalid index gives an invalid one.
        return roleNames().value(role);
    }
};

// Start and stop do no more than record the state that mediaTestState hands back, which shows
// whether a call made by name arrived here.
class NetworkManager : public KYNetworkManager
{
    Q_OBJECT
public:
    void startMediaTest() override { state = MediaNetworkStart; }
    void stopMediaTest() override { state = MediaNetworkEnd; }
    MediaNetworkTestState mediaTestState() override { return state; }
    bool isNetworkConnected() override { return true; }
    NetworkState currentNetworkState() override { return NetworkFine; }
    void setTestServer(const QString &) override {}
    MediaNetworkTestState state = MediaNetworkNoStart;
};

// Owns its model as a member, so userListModel returns the same address for the whole life of the
// service and the caller must not delete it.
class SignalService : public KySignalService
{
    Q_OBJECT
public:
    QAbstractItemModel *userListModel() override { return &model; }
    void login(const QString &) override {}
    bool isLogin() override { return false; }
    bool isJoinedRoom() override { return false; }
    void logout() override {}
    void joinRoom(const QString &, const QString &, const QString &, const QString &, int) override {}
    void leaveRoom() override {}
    void sendBroadcastRpc(int, const QString &, const QString &) override {}
    void removeSnapshot(const QString &) override {}
    void getSelfProfile(int &, QString &, QString &) override {}
    void reconnectTcp() override {}
    void destroy() override {}
    bool isDestorying() override { return false; }
    void clearUserList() override {}
    ListModel model;
};

// Leaves the volume and mute functions alone on purpose of the test: deviceManager calls them on
// this object and so runs the base class's own versions.
class DeviceManager : public KyDeviceManager
{
public:
    QList<KyDeviceInfo> getCameraList() override { return {}; }
    QList<KyDeviceInfo> getMicrophoneList() override { return {}; }
    QList<KyDeviceInfo> getLoudspeakerList() override { return {}; }
    std::string getLoudspeaker() override { return {}; }
    std::string getMicrophone() override { return {}; }
    std::string getCamera() override { return {}; }
    void setLoudspeaker(const std::string &) override {}
    void setMicrophone(const std::string &) override {}
    void setCamera(const std::string &) override {}
    void restoreLoudspeakerVolume() override {}
    void restoreMicrophoneVolume() override {}
};

// Makes KyMediaManager an object that can be created and whose signals can be emitted; the
// overrides do nothing or answer false or null.
class Emitter : public KyMediaManager
{
public:
    void initMedia() override {}
    void releaseMedia() override {}
    void initOBS() override {}
    KyDeviceManager *getDeviceManager() override { return nullptr; }
    bool startLoudspeakerTest(const std::string &, const std::string &) override { return false; }
    void stopLoudspeakerTest() override {}
    bool startMicrophoneTest(const std::string &) override { return false; }
    void stopMicrophoneTest() override {}
    bool startCameraTest(const std::string &) override { return false; }
    void stopCameraTest() override {}
    void startLocalPublish() override {}
    void stopPublish() override {}
    void stopPlay() override {}
    bool isPublishing() override { return false; }
    bool isPlaying() override { return false; }
    void cameraChanged(const std::string &, bool) override {}
    void startRecord() override {}
    void stopRecord() override {}
    void playAv(const std::string &, int, bool) override {}
    void closeAv() override {}
    void pauseAv(bool) override {}
    void avSeekChanged(int) override {}
    void setAvVolume(int) override {}
    void startNetworkTest() override {}
    void stopNetworkTest() override {}
};

// Records what the two forms of one signal deliver. lastMax starts at -1, a value the test never
// expects, so a slot that was not called cannot pass for one that was.
class Receiver : public QObject
{
    Q_OBJECT
public:
    QList<int> lastList;
    int lastMax = -1;
    int oneArgCalls = 0;
public slots:
    // The meta-object stores this as onList(QList<int>,int), without const and &, and that is the
    // text the SLOT macro uses.
    void onList(const QList<int> &list, int max)
    {
        lastList = list;
        lastMax = max;
    }
    void onListOnly(const QList<int> &) { ++oneArgCalls; }
};

class TestCoreInterfaces : public QObject
{
    Q_OBJECT
private slots:
    void mediaManagerSignals_data()
    {
        QTest::addColumn<QByteArray>("signature");
        // Type names must be spelled as the class declares them, scope included: the lookup
        // compares text and does not know that Global::Role and Role may be one type. The volume
        // list signal stands here with two arguments and with one, because a default argument
        // gives a second entry in the method table.
        for (const char *s : {"publishStart()", "publishAlreadyStart()", "playStart()", "stopFinished()",
                              "publishImageChanged(QImage)", "playImageChanged(QImage)",
                              "assistantPlayImageChanged(QImage,Global::Role)", "errors(QString,QString,int)",
                              "mediaReconnect(QString)", "mediaDisconnect(QString)", "cameraStateChange(bool,bool)",
                              "mediaLocalPcm(QByteArray,int,int)", "mediaRemotePcm(QByteArray,int,int)",
                              "localRecordAudioVolumeChanged(int)", "localRecordAudioVolumeListChanged(QList<int>,int)",
                              "localRecordAudioVolumeListChanged(QList<int>)", "remotePlayAudioVolumeChanged(int)",
                              "cameraYUVData(bool,QByteArray,int,int)", "meidaNetworkState(Global::NetworkState)",
                              "mediaBandwidth(long,long)", "testNetworkFinished(Global::NetworkState)",
                              "playAvValueChanged(int,int)", "signalStartRecord(QString,QString)", "signalStopRecord()"})
            QTest::addRow("%s", s) << QByteArray(s);
    }
    void mediaManagerSignals()
    {
        QFETCH(QByteArray, signature);
        QVERIFY2(hasMethod(&KyMediaManager::staticMetaObject, signature.constData()), signature.constData());
    }

    void vendorMethods_data()
    {
        QTest::addColumn<QByteArray>("signature");
        // addRow takes a printf format, so the signature goes in as an argument to "%s" and
        // becomes the row's name in the test output.
        for (const char *s : {"onStopFinished()", "onPublishStart()", "onPlayStart()", "startOrStopFinished()",
                              "enableChangeVendor(int)"})
            QTest::addRow("%s", s) << QByteArray(s);
    }
    void vendorMethods()
    {
        QFETCH(QByteArray, signature);
        QVERIFY(hasMethod(&Vendor::staticMetaObject, signature.constData()));
    }

    void deviceManager()
    {
        // Looked up on the base class, as DeviceManager has no Q_OBJECT and adds nothing to the
        // method table.
        QVERIFY(hasMethod(&KyDeviceManager::staticMetaObject, "sigMicrophoneMuteStatusChange(bool)"));
        DeviceManager dm;
        QCOMPARE(dm.loudspeakerVolume(), 0);
        QCOMPARE(dm.microphoneVolume(), 0);
        QVERIFY(!dm.loudspeakerMute());
        QVERIFY(!dm.microphoneMute());
        QSignalSpy spy(&dm, SIGNAL(sigMicrophoneMuteStatusChange(bool)));
        // Setting the same value twice must signal twice: the setter reports each call, not only a
        // change. A setter that returns early on an equal value would leave the count at 1.
        dm.setMicrophoneMute(true);
        dm.setMicrophoneMute(true);
        QCOMPARE(spy.count(), 2);
        // Each spy entry is the argument list of one emission, so at(1).at(0) is the first
        // argument of the second signal.
        QVERIFY(spy.at(0).at(0).toBool() && spy.at(1).at(0).toBool());
        dm.setLoudspeakerVolume(40);
        dm.setMicrophoneVolume(60);
        dm.setLoudspeakerMute(true);
        QCOMPARE(dm.loudspeakerVolume(), 40);
        QCOMPARE(dm.microphoneVolume(), 60);
        QVERIFY(dm.loudspeakerMute());
    }

    void volumeListDefaultMaximum()
    {
        Emitter e;
        Receiver r;
        // One signal with a default argument has two entries in the method table, and a receiver
        // may connect to either. Both connections must be served by a single emission.
        QVERIFY(QObject::connect(&e, SIGNAL(localRecordAudioVolumeListChanged(QList<int>,int)), &r, SLOT(onList(QList<int>,int))));
        QVERIFY(QObject::connect(&e, SIGNAL(localRecordAudioVolumeListChanged(QList<int>)), &r, SLOT(onListOnly(QList<int>))));
        // The maximum is left out, so the compiler fills in the default, and onList gets ({1, 2,
        // 3}, 32768). Sender and receiver share a thread, so both slots have run when this line
        // returns.
        emit e.localRecordAudioVolumeListChanged({1, 2, 3});
        // The extra parentheses keep the commas inside the braces from being read as separate
        // macro arguments.
        QCOMPARE(r.lastList, (QList<int>{1, 2, 3}));
        QCOMPARE(r.lastMax, 32768);
        QCOMPARE(r.oneArgCalls, 1);
    }

    void signalServiceSurface_data()
    {
        QTest::addColumn<QByteArray>("signature");
        for (const char *s : {"loginSucceeded()", "loginFailed()", "loginConflict()", "sessionConnected()",
                              "sessionDisconnected()", "sendSnapshotSucceeded()", "sendSnapshotFailed()",
                              "rpcReceive(int,QString,QString)", "startClass(int,QString,int)",
                              "joinRoomResult(bool,QString)", "otherUserIn(QString)", "selfSignalConnect()",
                              "selfSignalDisconnect()", "leaveRoomResult(bool)", "logoutSucceeded()",
                              "removeSnapshotSucceeded()", "removeSnapshotFailed()", "userListModelChanged()"})
            QTest::addRow("%s", s) << QByteArray(s);
    }
    void signalServiceSurface()
    {
        QFETCH(QByteArray, signature);
        QVERIFY(hasMethod(&KySignalService::staticMetaObject, signature.constData()));
    }

    void signalServiceProperty()
    {
        SignalService s;
        // Reading by name goes through the meta-object; an undeclared property would give an
        // invalid QVariant.
        const QVariant v = s.property("userListModel");
        QVERIFY(v.isValid());
        QCOMPARE(v.value<QAbstractItemModel *>(), s.userListModel());
    }

    void userListRoles()
    {
        ListModel m;
        const QHash<int, QByteArray> roles = m.roleNames();
        // Exactly five, so the standard Qt roles such as display are not mixed in. The numbers run
        // from 257, one above Qt::UserRole, which is 256; views may rely on the names and other
        // code on the numbers, so neither may shift.
        QCOMPARE(roles.size(), 5);
        QCOMPARE(roles.value(257), QByteArray("username"));
        QCOMPARE(roles.value(258), QByteArray("userid"));
        QCOMPARE(roles.value(259), QByteArray("platform"));
        QCOMPARE(roles.value(260), QByteArray("userRole"));
        QCOMPARE(roles.value(261), QByteArray("myself"));
        // The index is valid only because the stub reports one row. With role 261 the stub returns
        // the base class's name for it, "myself".
        QCOMPARE(m.data(m.index(0), 261).toByteArray(), QByteArray("myself"));
    }

    void networkManagerInvokable()
    {
        NetworkManager n;
        // invokeMethod finds only methods registered with the meta-object and returns false
        // otherwise. The stub's overrides are plain functions, so the registration comes from the
        // base class and the virtual call then lands in the stub.
        QVERIFY(QMetaObject::invokeMethod(&n, "startMediaTest"));
        // Begins as a value other than the expected one, so the comparison passes only if the call
        // really wrote its result here.
        KYNetworkManager::MediaNetworkTestState state = KYNetworkManager::MediaNetworkNoStart;
        QVERIFY(QMetaObject::invokeMethod(&n, "mediaTestState", Q_RETURN_ARG(KYNetworkManager::MediaNetworkTestState, state)));
        QCOMPARE(state, KYNetworkManager::MediaNetworkStart);
        // NetworkState has no scope in these texts, unlike Global::NetworkState in the media
        // manager's signals: each follows its own class's declaration.
        for (const char *s : {"mediaSpeedState(NetworkState)", "mediaSpeedResult(int,int)", "networkConnectChanged(bool)",
                              "networkState(NetworkState)", "meidiaUploadSpeed(long)", "mediaDownloadSpeed(long)"})
            QVERIFY2(hasMethod(&KYNetworkManager::staticMetaObject, s), s);
        QVERIFY(hasMethod(&KYDetection::staticMetaObject, "speedSituation(int)"));
    }
};

QTEST_GUILESS_MAIN(TestCoreInterfaces)
#include "tst_coreinterfaces.moc"
