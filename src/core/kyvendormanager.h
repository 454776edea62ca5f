#pragma once

#include <QList>
#include <QObject>

#include "kycore_export.h"
#include "vendor.h"

// Owns the current media vendor and the list of lines the user may choose from.
class KYCORE_EXPORT KyVendorManager : public QObject
{
    Q_OBJECT
public:
    static KyVendorManager *instance();
    ~KyVendorManager() override;

    void initVendorInfoList();
    void updateVendorInfoList(QList<VendorInfo> list);
    QString getVendorDisplayName(int index);
    QList<VendorInfo> getVendorInfoList();

    // Deletes the current vendor (if any) and takes ownership of the given one.
    void changeVendor(Vendor *vendor);
    void deleteCurVendor();

    Vendor *curVendor = nullptr;
    QList<VendorInfo> vendorInfoList;

private:
    KyVendorManager();
    static QString defaultName(int index);
};
