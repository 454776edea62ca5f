#pragma once

#include "kywidgets_export.h"

#include <QObject>
#include <QPointer>

class KyBreakWidget;
class MessageTipBar;
class QTimer;
class QWidget;

// The ten-minute break in the middle of long lessons: counts the seconds since the
// class started, shows a tip over the document area one minute before the break
// and covers the document area with the break overlay at the break.
class KYWIDGETS_EXPORT KyBreakManager : public QObject
{
    Q_OBJECT
public:
    // watched: the document area; parent: the classroom window.
    KyBreakManager(QWidget *watched, QWidget *parent);
    ~KyBreakManager() override;

    // Times in seconds since 1970; now from the server clock.
    void startCountdown(int contractHours, int courseDuration, uint classStartTime, uint now);
    void sizeChanged();
    void posChanged();
    void displayChanged(bool shown);

protected slots:
    void onBreakTimeout();
    void onBreakFinished();

private:
    void placeOverlay();

    QWidget *m_watched = nullptr;
    QWidget *m_parent = nullptr;
    QPointer<MessageTipBar> m_tip;
    QPointer<KyBreakWidget> m_overlay;
    QTimer *m_timer = nullptr;
    int m_elapsed = 0;
    int m_breakSecond = 2400;
};
