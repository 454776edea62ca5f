/*
 * Declares the lower pane of the update dialog as a view without update logic: its owner calls the
 * slots to pick the state to show and listens to the signals for the user's answer. The widgets
 * are children of the pane or of its pages, so the pointers kept here own nothing.
 */
#pragma once

#include "kywidgets_export.h"

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTextBrowser;

// Lower pane of the update windows: texts and buttons of each state.
class KYWIDGETS_EXPORT PmUpdateBottom : public QWidget
{
    Q_OBJECT
public:
    explicit PmUpdateBottom(QWidget *parent = nullptr);

    void setVersionInfo(const QString &version);
    // 0 up to date, 1 checking, 2 new version, 3 downloading; the upper pane numbers the first two
    // the other way round.
    int currentPage() const;

signals:
    void closeWidget();
    void startDown();
    void cancelDown();
    void cancelCheck();
    void finishedDown();

public slots:
    void checkUpdate();
    void noUpdate();
    void findUpdate(QString versionName, QString versionContent, bool must = false, uint packageSize = 0);
    void downUpdate(bool must = false);
    void finishedDownUpdate();
    void onProgress(qlonglong bytesReceived, qlonglong bytesTotal);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void initUI();
    void initConnects();
    QWidget *createNoUpdate();
    QWidget *createCheckUpdate();
    QWidget *createFindUpdate();
    QWidget *createDownUpdate();
    QWidget *createFinishedUpdate();

    QStackedWidget *m_stack = nullptr;
    QPushButton *m_noUpdateOk = nullptr;
    QPushButton *m_checkCancel = nullptr;
    QPushButton *m_updateNow = nullptr;
    QPushButton *m_doNotUpdate = nullptr;
    QPushButton *m_downCancel = nullptr;
    QLabel *m_versionLabel = nullptr;
    QLabel *m_sizeLabel = nullptr;
    QLabel *m_mustLabel = nullptr;
    QTextBrowser *m_contentLabel = nullptr;
    QLabel *m_progressLabel = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_currentVersion = nullptr;
};
