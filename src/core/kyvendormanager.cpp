/*
 * Keeps the selectable voice lines in one process-wide object and holds the vendor in use.
 * Construction fills the list with three built-in lines, and an update replaces them with the
 * usable entries it is given. Display names are looked up in that list first and then among the
 * built-in names.
 */
#include "kyvendormanager.h"

KyVendorManager::KyVendorManager()
{
    initVendorInfoList();
}

KyVendorManager::~KyVendorManager() = default;

KyVendorManager *KyVendorManager::instance()
{
    static KyVendorManager manager;
    return &manager;
}

QString KyVendorManager::defaultName(int index)
{
    switch (index) {
    case 1:
        return tr("Voice line ") + QStringLiteral("1");
    case 2:
        return tr("Voice line ") + QStringLiteral("2");
    case 4:
        return tr("Voice line ") + QStringLiteral("3");
    default:
        return QString();
    }
}

void KyVendorManager::initVendorInfoList()
{
    vendorInfoList.clear();
    vendorInfoList.append(VendorInfo{1, defaultName(1), QStringLiteral("pomi"), true});
    vendorInfoList.append(VendorInfo{2, defaultName(2), QStringLiteral("agora"), true});
    vendorInfoList.append(VendorInfo{4, defaultName(4), QStringLiteral("tal"), true});
}

void KyVendorManager::updateVendorInfoList(QList<VendorInfo> list)
{
    if (list.isEmpty())
        return;
    vendorInfoList.clear();
    for (VendorInfo info : list) {
        if (!info.used)
            continue;
        if (info.index != 1 && info.index != 2 && info.index != 4)
            continue;
        if (info.name.isEmpty())
            info.name = defaultName(info.index);
        vendorInfoList.append(info);
    }
    // If every entry was dropped, as with a lone index 3, the built-in lines come back.
    if (vendorInfoList.isEmpty())
        initVendorInfoList();
}

QString KyVendorManager::getVendorDisplayName(int index)
{
    for (const VendorInfo &info : qAsConst(vendorInfoList)) {
        if (info.index == index)
            return info.name;
    }
    // A line filtered out of the list still gets its built-in name, while index 7 ends as "unknown
    // 7".
    const QString name = defaultName(index);
    if (!name.isEmpty())
        return name;
    return tr("unknown") + QLatin1Char(' ') + QString::number(index);
}

QList<VendorInfo> KyVendorManager::getVendorInfoList()
{
    return vendorInfoList;
}

void KyVendorManager::changeVendor(Vendor *vendor)
{
    // Setting the current vendor again must not delete it, or curVendor would be left dangling.
    if (curVendor == vendor)
        return;
    delete curVendor;
    curVendor = vendor;
}

void KyVendorManager::deleteCurVendor()
{
    delete curVendor;
    curVendor = nullptr;
}
