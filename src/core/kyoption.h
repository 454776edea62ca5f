#pragma once

#include <QString>
#include <QVariant>

#include "kycore_export.h"

class QSettings;

// INI settings access and the client's file locations.
//
// The resource folder is the application folder followed by "/../Resources"; the
// writable data folder is Qt's standard local application data location.
class KYCORE_EXPORT KyOption
{
public:
    explicit KyOption(const QString &filePath);
    ~KyOption();

    void setOption(const QString &group, const QString &key, const QVariant &value);
    QVariant getOption(const QString &group, const QString &key, const QVariant &defaultValue = QVariant());
    bool isExistKey(const QString &group, const QString &key);

    // The process-wide holders of setting.ini, info.ini (the user's copy) and video.ini.
    static KyOption *settings();
    static KyOption *userInfo();
    static KyOption *videoSettings();

    static QString getSettingFile();
    static QString getUserInfoFile();
    static QString getVideoSettingFile();
    static QString getUploadPath();
    static QString getDocDirPath();
    static QString getDataPath();
    static QString getAppDataPath();

    static bool settingsFileExist();
    static bool videoSettingsFileExist();

    static bool copyFileToPath(QString source, QString destination, bool overwrite);
    static bool copyDirectoryFiles(const QString &source, const QString &destination, bool overwrite);
    static void mkFilePath(const QString &filePath);
    static void mkPath(const QString &path);

    // Waits while processing the GUI thread's events (timers fire, slots run).
    static void mSleep(int ms);

private:
    Q_DISABLE_COPY(KyOption)
    QSettings *m_settings = nullptr;
};
