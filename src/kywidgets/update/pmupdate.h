#pragma once

#include "kywidgets_export.h"
#include "uicommon/framelessdialog.h"

#include <QMap>
#include <QString>
#include <QVariantMap>

class KyHTTPDownload;
class PmUpdateBottom;
class PmUpdateTop;
class QTimer;

// The older, self-contained update window: a modal dialog that records an update
// offer in its own settings file ("<config folder>/config/update.ini", group
// "update") and shows it with the two panes of the update dialog. Updating opens the
// download address in the browser (an absolute http(s) address only); nothing the
// window downloads or finds on disk is ever started. Dialog results: 2 updating, -1
// not.
class KYWIDGETS_EXPORT PmUpdate : public FramelessDialog
{
    Q_OBJECT
public:
    explicit PmUpdate(QWidget *parent = nullptr);
    ~PmUpdate() override;

    void setConfigDir(const QString &folder);
    void setCurrentVersion(const QString &version);
    bool getIsFailed() const { return m_failed; }

    // Starts the check timers; unless silent, shows the checking pages modally. The
    // two texts are not used.
    void checkUpdate(const QString &unused, int currentVersionCode, bool silent, const QString &unusedToo);
    // Reads the settings file; true when it holds an offer (need 1 or 2).
    bool checkLocale();
    // Shows the recorded offer modally; the dialog's result.
    int showUpdate();

    // "key=value" pairs joined by "&", keys in their (case-sensitive) order, UTF-8,
    // nothing escaped.
    static QByteArray getParams(const QMap<QString, QString> &params);

    int need() const { return m_need; }
    QString downUrl() const { return m_downUrl; }
    QString versionName() const { return m_versionName; }
    QString versionContent() const { return m_versionContent; }
    QString settingsFile() const;
    PmUpdateTop *topPane() const { return m_top; }
    PmUpdateBottom *bottomPane() const { return m_bottom; }

signals:
    void updateFailed();
    void sigCheckUpdateFinished();

private slots:
    void onDownloadProgress(qlonglong bytesReceived, qlonglong bytesTotal);
    void onCheckProgress(qlonglong bytesChecked, qlonglong bytesTotal);
    void onCheckedFinished(bool result);
    void onDownFinished(QByteArray data, QString error);
    void onGetUpdate();
    void onUpdateInfo(bool result, QString message, QVariantMap info);
    void onCloseWidget();
    void onStartDown();
    void onCancelDown();
    void onCancelCheck();
    void onFinishedDown();
    void onDelayTimeout();
    void onGetTimeout();

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void writeSettings();
    // Opens the download address when it is an absolute http(s) address, then ends
    // the dialog with 2.
    void openDownloadAddress();

    KyHTTPDownload *m_download = nullptr;
    int m_need = 0; // 0 none, 1 optional, 2 forced
    int m_versionCode = 0;
    QString m_downUrl;
    QString m_versionTitle;
    QString m_versionContent;
    QString m_versionName;
    PmUpdateTop *m_top = nullptr;
    PmUpdateBottom *m_bottom = nullptr;
    QTimer *m_checkTimer = nullptr;
    QString m_configDir;
    bool m_forced = false;
    QTimer *m_answerTimer = nullptr;
    bool m_failed = false;
};
