#pragma once

#include "kywidgets_export.h"

#include <QList>
#include <QPixmap>
#include <QWidget>

class QTimer;

// A frame-strip animation: the strip is cut into equal frames shown one after the
// other, forwards or backwards.
class KYWIDGETS_EXPORT DynamicWidget : public QWidget
{
    Q_OBJECT
public:
    explicit DynamicWidget(QWidget *parent = nullptr);

    void setInfo(const QPixmap &strip, bool loop, int count, int intervalMs);
    void startClockwise();
    void startCounterclockwise();
    void stopAnim();

    int frameCount() const { return m_frames.size(); }
    int currentIndex() const { return m_index; }

signals:
    void animFinished();

private slots:
    void updateClockwise();
    void updateCounterclockwise();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<QPixmap> m_frames;
    QPixmap m_shown;
    int m_count = 0;
    int m_index = 0;
    bool m_loop = false;
    QTimer *m_forward = nullptr;
    QTimer *m_backward = nullptr;
};
