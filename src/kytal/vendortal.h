#pragma once

#include <vendor.h>

#include "kytal_export.h"

class KyMediaManager;

// Media line 3 (vendor index 4). Constructing one sets the line's SDK up;
// deleting one tears it down.
class KYTAL_EXPORT VendorTal : public Vendor
{
    Q_OBJECT
public:
    explicit VendorTal(QObject *parent = nullptr);
    ~VendorTal() override;

    void initialize() override;
    void start() override;
    void stop() override;
    void setStopType(Global::STOP_TYPE type, int index) override;
    int vendorName() override;
    KyMediaManager *mediaManager() override;

public slots:
    void onStopFinished() override;
    void onPublishStart() override;
    void onPlayStart() override;

private:
    KyMediaManager *m_mediaManager = nullptr;
    int m_vendorId = 4;
};
