#pragma once

#include "kywidgets_export.h"
#include "uicommon/framelessdialog.h"
#include "updateinfo.h"

class PmUpdateBottom;
class PmUpdateTop;

// Tells the user that a newer client exists. It answers only through its two
// signals and never closes or deletes itself on a button.
class KYWIDGETS_EXPORT KYUpdateDialog : public FramelessDialog
{
    Q_OBJECT
public:
    explicit KYUpdateDialog(QWidget *parent = nullptr);

    void showUpdate(UpdateInfo &info);
    void startUpdate(UpdateInfo &info);
    void downloadProgress(qint64 bytesReceived, qint64 bytesTotal);

    static void initTranslation();

    PmUpdateTop *topPane() const { return m_top; }
    PmUpdateBottom *bottomPane() const { return m_bottom; }

signals:
    void sigStartUpdate();
    void sigCancelUpdate();

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void initUI();
    void initConnects();

    PmUpdateTop *m_top = nullptr;
    PmUpdateBottom *m_bottom = nullptr;
};
