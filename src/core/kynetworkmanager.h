/*
 * Declares two abstract QObject interfaces for judging the connection, one for network state and
 * media tests and one for a plain speed test. Both pair start and stop calls with a query for the
 * current state, and offer signals for results that arrive later.
 */
#pragma once

#include <QObject>

#include "kycore_export.h"

// Network quality and media speed test interface.
class KYCORE_EXPORT KYNetworkManager : public QObject
{
    Q_OBJECT
public:
    enum NetworkState {
        NetworkUnknown = 0,
        NetworkBad = 1,
        NetworkFine = 2,
        NetworkGreat = 3,
    };
    // Registers the enum with the meta-object system, so its value names are available to QML and
    // to debug output.
    Q_ENUM(NetworkState)

    enum MediaNetworkTestState {
        MediaNetworkNoStart = 0,
        MediaNetworkStart = 1,
        MediaNetworkEnd = 2,
    };
    Q_ENUM(MediaNetworkTestState)

    explicit KYNetworkManager(QObject *parent = nullptr);
    ~KYNetworkManager() override;

    // Q_INVOKABLE lets QML, or QMetaObject::invokeMethod, call this by name; an override is
    // reached as well because the method is virtual.
    Q_INVOKABLE virtual void startMediaTest() = 0;
    Q_INVOKABLE virtual void stopMediaTest() = 0;
    Q_INVOKABLE virtual KYNetworkManager::MediaNetworkTestState mediaTestState() = 0;
    virtual bool isNetworkConnected() = 0;
    virtual NetworkState currentNetworkState() = 0;
    virtual void setTestServer(const QString &address) = 0;

signals:
    void mediaSpeedState(NetworkState state);
    void mediaSpeedResult(int loss, int time);
    void networkConnectChanged(bool isConnect);
    void networkState(NetworkState state);
    void meidiaUploadSpeed(long up);
    void mediaDownloadSpeed(long down);
};

// Speed test interface.
class KYCORE_EXPORT KYDetection : public QObject
{
    Q_OBJECT
public:
    explicit KYDetection(QObject *parent = nullptr);
    ~KYDetection() override;

    virtual void startDetection() = 0;
    virtual void stopDetection() = 0;
    virtual bool isDetecting() = 0;
    virtual int lastSituation() = 0;

signals:
    void speedSituation(int networkSituation);
};
