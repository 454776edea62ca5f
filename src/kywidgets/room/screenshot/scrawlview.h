#pragma once

#include "kywidgets_export.h"

#include <QImage>
#include <QPixmap>
#include <QWidget>

class ink_graphics_scene;
class QGraphicsView;
namespace Ui {
class ScrawlView;
}

// The annotation tool number; the annotation bar's button ids use the same values.
enum SCRAWL_TYPE {
    SCRAWL_MOVE = 0,
    SCRAWL_PEN = 1,
    SCRAWL_RECT = 2,
    SCRAWL_ELLIPSE = 3,
    SCRAWL_ARROW = 4,
    SCRAWL_MOSAIC = 5,
    SCRAWL_TEXT = 6,
};

// The annotation surface of the screenshot tool: the chosen region as background
// of an annotation scene, with shapes, arrows and text as items and the mosaic
// painted into the picture itself.
class KYWIDGETS_EXPORT ScrawlView : public QWidget
{
    Q_OBJECT

public:
    explicit ScrawlView(QWidget *parent = nullptr);
    ~ScrawlView() override;

    void setSourceImg(const QImage &image);
    QPixmap getScrawlImg();
    void clearScrawl();
    void setScrawlType(SCRAWL_TYPE type);

    ink_graphics_scene *scene() const { return m_scene; }
    QGraphicsView *graphicsView() const;
    QImage picture() const { return m_picture; }
    bool isMosaic() const { return m_mosaic; }

    bool eventFilter(QObject *watched, QEvent *event) override;
    void drawMosaic(QPoint pos);

private:
    void initUI();

    ink_graphics_scene *m_scene = nullptr;
    QImage m_picture;
    bool m_mosaic = false;
    bool m_buttonDown = false;
    Ui::ScrawlView *ui = nullptr;
};
