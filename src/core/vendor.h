#pragma once

#include <QObject>
#include <QMetaType>
#include <QString>

#include "global.h"
#include "kycore_export.h"

class KyMediaManager;

// One selectable media line.
struct KYCORE_EXPORT VendorInfo
{
    int index = 0;      // 1 in-house "pomi", 2 "agora", 4 "tal"
    QString name;       // display name
    QString alias;      // vendor key
    bool used = false;  // offered to the user
};

Q_DECLARE_METATYPE(VendorInfo)

// One media vendor behind the core interfaces.
class KYCORE_EXPORT Vendor : public QObject
{
    Q_OBJECT
public:
    ~Vendor() override;

    virtual void initialize() = 0;
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual void setStopType(Global::STOP_TYPE type, int index) = 0;
    virtual int vendorName() = 0;
    virtual KyMediaManager *mediaManager() = 0;

public slots:
    virtual void onStopFinished() = 0;
    virtual void onPublishStart() = 0;
    virtual void onPlayStart() = 0;

signals:
    void startOrStopFinished();
    void enableChangeVendor(int stopIndex);

protected:
    explicit Vendor(QObject *parent = nullptr);

    Global::STOP_TYPE stopType : 16;
    int stopIndex = 0;
};
