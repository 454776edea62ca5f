/*
 * Shows a picture as the background of a graphics view and lets the user annotate it. Shapes and
 * text are left to the scene, which setScrawlType puts into the matching mode. The mosaic bypasses
 * the scene: the event filter turns mouse moves with a button down into calls of drawMosaic, which
 * rewrites pixels of m_picture. A held picture blocks a new one, so clearScrawl has to run before
 * setSourceImg can load the next.
 */
#include "scrawlview.h"
#include "ui_scrawlview.h"
#include "core/ink_graphics_scene.h"

#include <QGraphicsSceneMouseEvent>
#include <QtMath>

namespace {

const QColor kInkColor(QStringLiteral("#CD3131"));
const int kShapePenWidth = 2;

QFont textFont()
{
    QFont font(QStringLiteral("微软雅黑"));
    font.setPixelSize(14);
    return font;
}

} // namespace

ScrawlView::ScrawlView(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::ScrawlView)
{
    ui->setupUi(this);
    initUI();
}

ScrawlView::~ScrawlView()
{
    delete ui;
}

QGraphicsView *ScrawlView::graphicsView() const
{
    return ui->graphicsView;
}

void ScrawlView::initUI()
{
    m_scene = new ink_graphics_scene(this);
    m_scene->setSceneRect(0, 0, ui->graphicsView->width(), ui->graphicsView->height());
    // Lets eventFilter see the scene's mouse events, which the mosaic tool is built on.
    m_scene->installEventFilter(this);
    QGraphicsView *view = ui->graphicsView;
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    view->setViewportUpdateMode(QGraphicsView::BoundingRectViewportUpdate);
    view->setStyleSheet(QStringLiteral("QGraphicsView{border:0px}"));
    view->setScene(m_scene);
    view->setCursor(Qt::CrossCursor);
}

void ScrawlView::setSourceImg(const QImage &image)
{
    // ScreenShot calls this at every tool choice; keeping the first picture preserves the mosaic
    // already painted into it.
    if (!m_picture.isNull())
        return;
    m_picture = image;
    setFixedSize(image.width(), image.height());
    // With the scene's origin at the picture's corner, scene coordinates equal picture pixels, as
    // drawMosaic expects.
    m_scene->setSceneRect(0, 0, image.width(), image.height());
    ui->graphicsView->setBackgroundBrush(QBrush(m_picture));
}

QPixmap ScrawlView::getScrawlImg()
{
    // Renders the widget with its child view, so background, mosaic and scene items end up in one
    // pixmap.
    return grab(rect());
}

void ScrawlView::clearScrawl()
{
    // The null picture is what lets the next setSourceImg through.
    m_picture = QImage();
    m_scene->clear();
}

void ScrawlView::setScrawlType(SCRAWL_TYPE type)
{
    switch (type) {
    case SCRAWL_MOVE:
        m_scene->setNormalMode();
        m_mosaic = false;
        break;
    case SCRAWL_RECT:
        m_scene->setShapeInfo(ink_graphics_scene::ShapeRect, kShapePenWidth, kInkColor);
        m_mosaic = false;
        break;
    case SCRAWL_ELLIPSE:
        m_scene->setShapeInfo(ink_graphics_scene::ShapeEllipse, kShapePenWidth, kInkColor);
        m_mosaic = false;
        break;
    case SCRAWL_ARROW:
        m_scene->setShapeInfo(ink_graphics_scene::ShapeArrow, kShapePenWidth, kInkColor);
        m_mosaic = false;
        break;
    case SCRAWL_MOSAIC:
        m_scene->setNoMode();
        m_mosaic = true;
        break;
    case SCRAWL_TEXT:
        m_scene->setTextFont(textFont(), kInkColor);
        m_mosaic = false;
        break;
    // SCRAWL_PEN ends up here and leaves both the scene's mode and the mosaic flag as they were.
    default:
        break;
    }
}

bool ScrawlView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_scene) {
        switch (event->type()) {
        case QEvent::GraphicsSceneMousePress:
            m_buttonDown = true;
            break;
        case QEvent::GraphicsSceneMouseRelease:
            m_buttonDown = false;
            break;
        case QEvent::GraphicsSceneMouseMove:
            if (m_mosaic && m_buttonDown) {
                const QPointF sp = static_cast<QGraphicsSceneMouseEvent *>(event)->scenePos();
                // Rounds to the nearest pixel, halves upward: 20.5 becomes 21.
                int x = qFloor(sp.x() + 0.5);
                int y = qFloor(sp.y() + 0.5);
                // Centres the 16 pixel block on the mouse: x = 20 gives columns 12 to 27. Closer
                // than 8 to the left or top edge the block starts at the mouse instead, so x = 5
                // gives 5 to 20.
                if (x >= 8)
                    x -= 8;
                if (y >= 8)
                    y -= 8;
                drawMosaic(QPoint(x, y));
            }
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ScrawlView::drawMosaic(QPoint pos)
{
    struct Pixel
    {
        QPoint point;
        QColor color;
    };
    auto colorAt = [this](QPoint p) { return m_picture.valid(p) ? m_picture.pixelColor(p) : QColor(0, 0, 0); };
    const QRect area = rect();
    QVector<Pixel> pixels;
    // Added without a check, so the list has at least one entry and the division by n below cannot
    // be by zero.
    pixels.append({pos, colorAt(pos)});
    for (int i = 0; i < 16; ++i) {
        if (!area.contains(QPoint(pos.x() + i, pos.y())))
            break;
        for (int j = 0; j < 16; ++j) {
            // This pixel is already in the list; a second entry would count it twice in the mean.
            if (i == 0 && j == 0)
                continue;
            const QPoint p(pos.x() + i, pos.y() + j);
            if (area.contains(p))
                pixels.append({p, colorAt(p)});
        }
    }
    int red = 0, green = 0, blue = 0;
    for (const Pixel &px : pixels) {
        red += px.color.red();
        green += px.color.green();
        blue += px.color.blue();
    }
    const int n = pixels.size();
    const QColor mean(red / n, green / n, blue / n, 255);
    for (const Pixel &px : pixels) {
        // Colours were gathered first, so writing the mean here does not feed back into it.
        if (m_picture.valid(px.point))
            m_picture.setPixelColor(px.point, mean);
    }
    // The brush holds the picture as it was when the brush was made, so the new pixels show up
    // only once it is set again.
    ui->graphicsView->setBackgroundBrush(QBrush(m_picture));
}
