#pragma once

#include "kywidgets_export.h"

#include <QTimer>
#include <QWidget>

class QLabel;

// The break overlay over the document area: dimmed background and a card that
// counts the break down in minutes and seconds.
class KYWIDGETS_EXPORT KyBreakWidget : public QWidget
{
    Q_OBJECT
public:
    KyBreakWidget(int width, int height, int seconds, QWidget *parent = nullptr);

    void changeSize(int width, int height);

signals:
    // The countdown has shown 00:00, or the close button was clicked.
    void sigClose();

protected slots:
    void onTimeout();

private:
    QWidget *m_background = nullptr;
    QWidget *m_card = nullptr;
    QLabel *m_minutesLabel = nullptr;
    QLabel *m_secondsLabel = nullptr;
    int m_minutesLeft = 0;
    int m_secondsLeft = 0;
    QTimer m_timer;
};
