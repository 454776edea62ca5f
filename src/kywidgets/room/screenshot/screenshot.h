#pragma once

#include "kywidgets_export.h"

#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <functional>

class ScreenJudge;
class ScrawlBar;
class ScrawlView;

// The screenshot tool: a frameless window over the whole desktop showing a frozen,
// dimmed picture of the screen, in which the user chooses a rectangle, adjusts it,
// annotates it and confirms (sig_close(0)) or cancels (sig_close(-1)).
class KYWIDGETS_EXPORT ScreenShot : public QWidget
{
    Q_OBJECT

public:
    // Takes the picture of the desktop area given in global coordinates. The
    // default grabs the screens through Qt; tests hand in a known picture.
    using CaptureFunction = std::function<QPixmap(const QRect &desktop)>;
    static void setCaptureFunction(CaptureFunction capture);
    static QPixmap captureDesktop(const QRect &desktop);

    explicit ScreenShot(QWidget *parent = nullptr);
    ~ScreenShot() override;

    // The chosen part of the screen (with the drawings while annotating): as many
    // pixels across and down as the size label shows.
    QPixmap getCapturePix();

    // State, for the owner and tests.
    ScreenJudge *judge() const { return m_judge; }
    ScrawlBar *scrawlBar() const { return m_scrawlBar; }
    ScrawlView *scrawlView() const { return m_scrawlView; }
    QPixmap fullPixmap() const { return m_fullPixmap; }
    QImage dimImage() const { return m_dimImage; }
    QRect selectRect() const { return m_selectRect; }
    bool isSelecting() const { return m_isSelecting; }
    bool isSelected() const { return m_isSelected; }
    bool isScrawling() const { return m_isScrawling; }
    bool isShowingZoom() const { return m_showZoom; }
    int dragType() const { return m_dragType; }

signals:
    void sig_close(int type);

private slots:
    void onDealScrawl(int type);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void drawHandles(QPainter &painter);
    void drawSizeLabel(QPainter &painter);

    ScreenJudge *m_judge = nullptr;
    int m_deskWidth = 0;
    int m_deskHeight = 0;
    QPixmap m_fullPixmap;
    QImage m_dimImage;
    bool m_isSelecting = false;
    QPixmap m_selectingPixmap;
    QRect m_selectRect;
    bool m_showZoom = true;
    QPoint m_zoomPoint;
    QPixmap m_selectPixmap;
    QRect m_zoomRect;
    QRect m_zoomSizeRect;
    QRect m_zoomRgbRect;
    QRect m_infoRect;
    bool m_isSelected = false;
    QPoint m_movingPoint;
    int m_dragType = 9;
    bool m_isScrawling = false;
    bool m_isFirstPress = true;
    ScrawlBar *m_scrawlBar = nullptr;
    ScrawlView *m_scrawlView = nullptr;
};
