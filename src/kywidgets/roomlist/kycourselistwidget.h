#pragma once

#include "kywidgets_export.h"
#include "uicommon/framelessdialog.h"

#include <kyuserinfo.h>
#include <tekoresult.h>

#include <QList>
#include <QVariantMap>

class QLabel;
class QMovie;
class QTimer;
class Ui_KyCourseListWidget;

// The lesson list after a login: four lessons per request from the API client, one
// row per lesson still to come or running. Entering a lesson copies it into
// KyUserInfo and accepts the dialog; a confirmed close rejects it.
class KYWIDGETS_EXPORT KyCourseListWidget : public FramelessDialog
{
    Q_OBJECT
public:
    explicit KyCourseListWidget(bool isTeacher, QWidget *parent = nullptr);
    ~KyCourseListWidget() override;

    void getPageRoomList(int page);
    void setTitleVersion(const QString &version);
    void failedToLoadCourse(const QString &text);

    // The more-courses address (base, "?secret=" and the encrypted credentials).
    QString moreCourseAddress() const { return m_moreCourseUrl; }

signals:
    void getPage(int page);
    void courseClicked();
    void detectionClicked();
    void help();

private slots:
    void onTimeout();
    void onCourseClicked(KyCourseInfo courseInfo);
    void onRefreshPage();
    void openMoreCourse();
    void onCloseWidget();
    void onRoomlistReady(TekoResult result, QVariantMap info);

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum Page { WaitPage = 0, ListPage = 1, LoadProblemPage = 2, ScheduleProblemPage = 3, NoCoursePage = 4 };

    void computeMoreCourseAddress();
    void readLineTwo(const QVariantMap &info, bool teacherView);
    // Rows are queued and built a few at a time from the event loop, so that a long
    // answer never holds the window.
    void addRow(const KyCourseInfo &course);
    void buildQueuedRows();
    void buildRow(const KyCourseInfo &course);
    void clearRows();
    void markRefreshShown();
    void placeTip();

    Ui_KyCourseListWidget *ui = nullptr;
    bool m_isTeacher = false;
    bool m_timedOut = false;
    QTimer *m_timer = nullptr;
    QMovie *m_movie = nullptr;
    QString m_moreCourseUrl;
    QLabel *m_tipLabel = nullptr;
    QList<KyCourseInfo> m_queuedRows;
    QTimer *m_rowTimer = nullptr;
};
