#pragma once

#include "kywidgets_export.h"

#include <kyuserinfo.h>

#include <QWidget>

class QLabel;
class QTimer;
class Ui_KyCourseItemWidget;

// One lesson of the course list: name, date, time span, state, the other party and
// the enter button, refreshed every 30 s against the server clock.
class KYWIDGETS_EXPORT KyCourseItemWidget : public QWidget
{
    Q_OBJECT
public:
    explicit KyCourseItemWidget(QWidget *parent = nullptr);
    ~KyCourseItemWidget() override;

    void setCourseInfo(const KyCourseInfo &info);
    void setCourseType(int type);
    void displayTypeLogo(bool show);

    // The clock the rows and the list go by: the server time, or the local time
    // while the server clock has not been set yet.
    static QDateTime serverNow();

signals:
    void courseClicked(KyCourseInfo courseInfo);

private slots:
    void onSetTime();
    void onStartClicked();

private:
    Ui_KyCourseItemWidget *ui = nullptr;
    KyCourseInfo m_courseInfo;
    // Start time the row shows: a lesson that began on an earlier day shows today's
    // 00:00 (the lesson record itself keeps its real start).
    QDateTime m_shownStart;
    QTimer *m_timer = nullptr;
    QLabel *m_logoLabel = nullptr;
    bool m_showLogo = true;
};
