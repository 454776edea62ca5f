#pragma once

#include <QString>

// One update offer, carried from the update check to the update dialog. An offer
// without a macSetupPackage address is no offer.
struct UpdateInfo
{
    bool silentInstall = false;
    bool forcedToUpdate = false;
    bool updateAll = true;
    QString currentVersion;
    QString latestVersion;
    QString updateContent;
    QString packageName;
    QString macSetupPackage;
    QString setupPackage;
    QString packageHash;
    qint32 packageSize = 0;
};
