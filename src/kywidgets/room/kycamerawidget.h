#pragma once

#include "kywidgets_export.h"

#include <QImage>
#include <QSize>
#include <QTimer>
#include <QWidget>

class KyVideoDisplay;
class QPushButton;
class QStackedWidget;
class QSvgWidget;

// One video slot: a grey placeholder with the camera logo (page 0) or the latest
// frame (page 1), letterboxed to 4:3. It may carry a smaller slot in its lower right
// corner and a toggle button in its upper left corner.
class KYWIDGETS_EXPORT KyCameraWidget : public QWidget
{
    Q_OBJECT
public:
    explicit KyCameraWidget(QWidget *parent = nullptr);

    void setBackgroundColor(const QString &color);
    void setSmallVideo(QWidget *video);
    void setChangeBtn(QPushButton *button);
    // 0 the placeholder, 1 the video.
    void setCurrentIndex(int page);
    int currentIndex() const;
    QWidget *stack() const;
    KyVideoDisplay *display() const { return m_display; }

public slots:
    void updateSize();
    void onImageChanged(QImage image);
    void onChangeSmallVideo();

protected:
    void paintEvent(QPaintEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void initUI();
    void scheduleUpdateSize();

    QSize m_aspect = QSize(640, 480);
    QStackedWidget *m_stack = nullptr;
    QWidget *m_smallVideo = nullptr;
    QPushButton *m_changeButton = nullptr;
    QSvgWidget *m_logo = nullptr;
    KyVideoDisplay *m_display = nullptr;
    QWidget *m_placeholder = nullptr;
    QTimer m_sizeTimer;
    QTimer m_smallVideoTimer;
};
