/*
 * Declares the Vendor that drives an AgoraMediaManager: calls go down to the manager and its
 * signals come back through the slots.
 */
#pragma once

#include <vendor.h>

#include "kyagora_export.h"

class AgoraMediaManager;

// Media line 2. Constructing one starts the process's engine; deleting one
// releases it.
class KYAGORA_EXPORT VendorAgora : public Vendor
{
    Q_OBJECT
public:
    explicit VendorAgora(QObject *parent = nullptr);
    ~VendorAgora() override;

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
    // Owned: created by initialize(), which takes a non-null value as already done, and deleted by
    // the destructor.
    AgoraMediaManager *m_mediaManager = nullptr;
    int m_vendorId = 2;
};
