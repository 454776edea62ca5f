/*
 * Covers the desktop with a dimmed still of itself and lets the user drag out, adjust and annotate
 * a rectangle of it. The constructor captures once, and later pictures are copied from that
 * capture. Mouse and key handlers feed points to ScreenJudge and ask for a repaint; paintEvent
 * reads the state flags, draws, and also stores the rectangle and pixmap that getCapturePix and
 * the double click use. The states run from selecting to selected to scrawling, and a right click
 * goes back to the start or, with nothing selected, closes. The result is reported by sig_close,
 * with 0 for accepted and -1 for cancelled.
 */
#include "screenshot.h"
#include "scrawlbar.h"
#include "scrawlview.h"
#include "screenjudge.h"

#include <QApplication>
#include <QClipboard>
#include <QDebug>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

namespace {

const QColor kAccent(QStringLiteral("#02c386"));
// These share m_dragType with the ScreenJudge drag codes 0 to 7 and must stay different from them.
const int kWholeMove = 8;
const int kNoDrag = 9;

ScreenShot::CaptureFunction &captureFunction()
{
    // Created at first use and shared by all ScreenShot objects; it is returned by reference so
    // that the setter can replace it.
    static ScreenShot::CaptureFunction function;
    return function;
}

QFont labelFont()
{
    QFont font(QStringLiteral("Microsoft YaHei"));
    font.setPointSize(8);
    return font;
}

} // namespace

void ScreenShot::setCaptureFunction(CaptureFunction capture)
{
    // Has to be set before a ScreenShot is constructed, as the constructor does the capturing. An
    // empty function brings back the real screen grab.
    captureFunction() = std::move(capture);
}

QPixmap ScreenShot::captureDesktop(const QRect &desktop)
{
    if (captureFunction())
        return captureFunction()(desktop);
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return QPixmap();
    // Window 0 stands for the whole desktop, and the negative sizes extend the grab to its right
    // and bottom borders.
    return screen->grabWindow(0, desktop.x(), desktop.y(), -1, -1);
}

ScreenShot::ScreenShot(QWidget *parent)
    : QWidget(parent)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    const QRect desktop = screen ? screen->virtualGeometry() : QRect();
    m_deskWidth = desktop.width();
    m_deskHeight = desktop.height();

    // Fits the capture to the desktop's size, so that a mouse position in this widget is also a
    // pixel position in m_fullPixmap and m_dimImage.
    m_fullPixmap = captureDesktop(desktop).scaled(m_deskWidth, m_deskHeight, Qt::IgnoreAspectRatio,
                                                  Qt::FastTransformation);
    // The loop below treats a scan line as an array of QRgb, which requires this 32 bit format.
    m_dimImage = m_fullPixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < m_dimImage.height(); ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(m_dimImage.scanLine(y));
        for (int x = 0; x < m_dimImage.width(); ++x) {
            const QRgb c = line[x];
            // Keeps 60 percent of each channel and cuts off the fraction: 255 becomes 153, and 101
            // becomes 60.
            line[x] = qRgba(int(qRed(c) * 0.6), int(qGreen(c) * 0.6), int(qBlue(c) * 0.6), 255);
        }
    }

    QPalette pal = palette();
    // With autoFillBackground the dimmed picture is painted before paintEvent runs, which then has
    // to add just the bright selection and the decorations.
    pal.setBrush(QPalette::All, QPalette::Window, QBrush(m_dimImage));
    setPalette(pal);
    setAutoFillBackground(true);
    setWindowFlags(Qt::FramelessWindowHint);
    // Without tracking, moves with no button down would not arrive, and both the magnifier and the
    // cursor shape depend on them.
    setMouseTracking(true);

    m_isFirstPress = true;
    m_isSelecting = false;
    m_showZoom = true;
    m_zoomPoint = QCursor::pos();
    m_isSelected = false;
    m_isScrawling = false;

    // The selection's end point is just past its last pixel: it may reach the desktop's edge.
    m_judge = new ScreenJudge(m_deskWidth, m_deskHeight, QCursor::pos());

    m_scrawlBar = new ScrawlBar(this);
    connect(m_scrawlBar, &ScrawlBar::scrawlType, this, &ScreenShot::onDealScrawl);
    m_scrawlBar->hide();
    m_scrawlView = new ScrawlView(this);
    m_scrawlView->hide();

    setGeometry(desktop);
}

ScreenShot::~ScreenShot()
{
    // The judge is no QObject and has no parent to delete it, unlike the bar and the view.
    delete m_judge;
    m_judge = nullptr;
}

QPixmap ScreenShot::getCapturePix()
{
    // Uses the rectangle stored by the last paint, not the judge's current one. QPixmap::copy
    // takes an empty rectangle to mean the whole pixmap.
    QPixmap picture = m_fullPixmap.copy(m_selectRect);
    if (m_isScrawling && !picture.isNull()) {
        // The drawings lie on the inside of the rectangle, a pixel in from its border;
        // the picture keeps the size of the rectangle, as its label gives it.
        QPainter painter(&picture);
        // For a selection of 500 x 400 at (100, 100) the view sits at (101, 101) and measures 498
        // x 398, so it is drawn at (1, 1).
        painter.drawPixmap(m_scrawlView->pos() - m_selectRect.topLeft(), m_scrawlView->getScrawlImg());
    }
    return picture;
}

void ScreenShot::mousePressEvent(QMouseEvent *event)
{
    // While annotating, the selection is locked against the mouse.
    if (m_isScrawling) {
        QWidget::mousePressEvent(event);
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint p = event->pos();
    if (m_isFirstPress) {
        m_isFirstPress = false;
        m_isSelecting = true;
    }
    // Only the start is recorded; the judge's rectangle changes when the first move or the release
    // supplies the end.
    if (m_isSelecting)
        m_judge->setstartPoint(p);
    if (!m_isSelected)
        return;
    if (m_judge->isIndrawArea(p)) {
        setCursor(Qt::SizeAllCursor);
        m_dragType = kWholeMove;
        // Holds the mouse position the next move is measured from.
        m_movingPoint = p;
        return;
    }
    if (!m_judge->isIndragLine(p)) {
        setCursor(Qt::ArrowCursor);
        m_dragType = kNoDrag;
        return;
    }
    const int w = m_judge->getdrawWidth();
    const int h = m_judge->getdrawHeight();
    const int code = m_judge->getdragJudge(p);
    // The anchor is the point that stays put while the opposite end follows the mouse. It becomes
    // the judge's start point, and the moves then supply the end point.
    QPoint anchor;
    switch (code) {
    case ScreenJudge::East:
        setCursor(Qt::SizeHorCursor);
        anchor = m_judge->getWestNorthPoint();
        // For an edge, the moving point is the corner opposite the anchor. Later moves change one
        // of its coordinates, so the other dimension is kept.
        m_movingPoint = m_judge->getEastSouthPoint();
        break;
    case ScreenJudge::West:
        setCursor(Qt::SizeHorCursor);
        anchor = m_judge->getEastNorthPoint();
        m_movingPoint = m_judge->getWestSouthPoint();
        break;
    case ScreenJudge::South:
        setCursor(Qt::SizeVerCursor);
        anchor = m_judge->getWestNorthPoint();
        m_movingPoint = m_judge->getEastSouthPoint();
        break;
    case ScreenJudge::North:
        setCursor(Qt::SizeVerCursor);
        anchor = m_judge->getWestSouthPoint();
        m_movingPoint = m_judge->getEastNorthPoint();
        break;
    case ScreenJudge::EastSouth:
        setCursor(Qt::SizeFDiagCursor);
        // The press may miss the corner by a few pixels, so the anchor is set back from the press
        // by the full size to stop the size from jumping. With corners (100, 100) and (600, 500),
        // a press at (602, 499) gives the anchor (102, 99), and the first move starts from 500 x
        // 400 again.
        anchor = QPoint(p.x() - w, p.y() - h);
        m_movingPoint = anchor;
        break;
    case ScreenJudge::EastNorth:
        setCursor(Qt::SizeBDiagCursor);
        anchor = QPoint(p.x() - w, p.y() + h);
        m_movingPoint = anchor;
        break;
    case ScreenJudge::WestSouth:
        setCursor(Qt::SizeBDiagCursor);
        anchor = QPoint(p.x() + w, p.y() - h);
        m_movingPoint = anchor;
        break;
    case ScreenJudge::WestNorth:
        setCursor(Qt::SizeFDiagCursor);
        anchor = QPoint(p.x() + w, p.y() + h);
        m_movingPoint = anchor;
        break;
    default:
        return;
    }
    m_dragType = code;
    // Nothing changes on screen yet, since the derived points wait for the next setendPoint.
    m_judge->setstartPoint(anchor);
}

void ScreenShot::mouseMoveEvent(QMouseEvent *event)
{
    if (m_isScrawling) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    const QPoint p = event->pos();
    if (m_isSelecting && (event->buttons() & Qt::LeftButton))
        m_judge->setendPoint(p);
    if (m_showZoom) {
        m_judge->setMousePoint(p);
        m_zoomPoint = p;
    }
    // Two steps: the cursor is first chosen by what lies under the mouse, then a running drag
    // overrides it, because the mouse can leave the border while dragging.
    if (m_isSelected) {
        if (m_judge->isIndrawArea(p)) {
            setCursor(Qt::SizeAllCursor);
        } else if (!m_judge->isIndragLine(p)) {
            setCursor(Qt::ArrowCursor);
        } else {
            switch (m_judge->getdragJudge(p)) {
            case ScreenJudge::East:
            case ScreenJudge::West: setCursor(Qt::SizeHorCursor); break;
            case ScreenJudge::South:
            case ScreenJudge::North: setCursor(Qt::SizeVerCursor); break;
            case ScreenJudge::EastSouth:
            case ScreenJudge::WestNorth: setCursor(Qt::SizeFDiagCursor); break;
            case ScreenJudge::EastNorth:
            case ScreenJudge::WestSouth: setCursor(Qt::SizeBDiagCursor); break;
            default: break;
            }
        }
        switch (m_dragType) {
        case ScreenJudge::East:
        case ScreenJudge::West:
            setCursor(Qt::SizeHorCursor);
            // Dragging past the anchor is allowed, as setendPoint sorts the points: with the left
            // edge at 100, pulling the east edge to 50 gives 50 to 100.
            m_movingPoint.setX(p.x());
            m_judge->setendPoint(m_movingPoint);
            break;
        case ScreenJudge::South:
        case ScreenJudge::North:
            setCursor(Qt::SizeVerCursor);
            m_movingPoint.setY(p.y());
            m_judge->setendPoint(m_movingPoint);
            break;
        case ScreenJudge::EastSouth:
        case ScreenJudge::WestNorth:
            setCursor(Qt::SizeFDiagCursor);
            m_judge->setendPoint(p);
            break;
        case ScreenJudge::EastNorth:
        case ScreenJudge::WestSouth:
            setCursor(Qt::SizeBDiagCursor);
            m_judge->setendPoint(p);
            break;
        case kWholeMove:
            m_judge->Move(p - m_movingPoint);
            // Move takes the distance since the last event. Mouse positions 10, 15 and 18 give
            // steps of 5 and 3; without this update the second step would be 8.
            m_movingPoint = p;
            break;
        default:
            break;
        }
    }
    update();
}

void ScreenShot::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        // With no finished selection a right click closes the tool; otherwise it discards the
        // selection and starts over.
        if (!m_isSelected) {
            emit sig_close(-1);
            return;
        }
        if (m_isScrawling) {
            // Drops the held picture too; otherwise the view would refuse the one for the next
            // selection.
            m_scrawlView->clearScrawl();
            m_scrawlView->hide();
            m_isScrawling = false;
        }
        m_isSelected = false;
        m_isSelecting = false;
        m_showZoom = true;
        m_isFirstPress = true;
        // Start before end, because setting the end recomputes the rectangle, here to zero size.
        m_judge->setstartPoint(QPoint(0, 0));
        m_judge->setendPoint(QPoint(0, 0));
        m_scrawlBar->restore();
        m_scrawlBar->hide();
        update();
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    if (m_isScrawling) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_showZoom = false;
    if (m_isSelecting) {
        // A click without a drag leaves width and height at 0, which paintEvent turns into a full
        // screen selection.
        m_judge->setendPoint(event->pos());
        m_isSelecting = false;
    }
    m_isSelected = true;
    // Ends the drag, so that later moves change nothing but the cursor.
    m_dragType = kNoDrag;
    update();
}

void ScreenShot::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (m_isScrawling) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    if (m_isSelected && event->button() == Qt::LeftButton) {
        // This pixmap was cut out by the last paint and shows the bare desktop, without drawings;
        // the scrawling state has returned above.
        QApplication::clipboard()->setPixmap(m_selectPixmap, QClipboard::Clipboard);
        emit sig_close(0);
    }
}

void ScreenShot::keyPressEvent(QKeyEvent *event)
{
    // Escape closes in every state, so it comes before the test for a selection.
    if (event->key() == Qt::Key_Escape) {
        showNormal();
        emit sig_close(-1);
        return;
    }
    if (!m_isSelected)
        return;
    const QPoint wn = m_judge->getWestNorthPoint();
    const QPoint es = m_judge->getEastSouthPoint();
    QPoint step;
    switch (event->key()) {
    case Qt::Key_Left:
        if (wn.x() > 0)
            step = QPoint(-1, 0);
        break;
    case Qt::Key_Right:
        // The east-south point lies just past the last pixel, so it may equal the desktop's width:
        // at 1920, a selection ending at 1919 can still take one step.
        if (es.x() < m_deskWidth)
            step = QPoint(1, 0);
        break;
    case Qt::Key_Up:
        if (wn.y() > 0)
            step = QPoint(0, -1);
        break;
    case Qt::Key_Down:
        if (es.y() < m_deskHeight)
            step = QPoint(0, 1);
        break;
    default:
        return;
    }
    // A zero step means the selection already touches that edge.
    if (step.isNull())
        return;
    // Both corners move by the same step, so the size is kept. The start goes first, as setting
    // the end triggers the recomputation.
    m_judge->setstartPoint(wn + step);
    m_judge->setendPoint(es + step);
    update();
}

void ScreenShot::onDealScrawl(int type)
{
    switch (type) {
    case SCRAWL_MOVE:
    case SCRAWL_RECT:
    case SCRAWL_ELLIPSE:
    case SCRAWL_ARROW:
    case SCRAWL_MOSAIC:
    case SCRAWL_TEXT: {
        // Leaves the outermost pixel ring uncovered, so a selection of 500 x 400 gives a drawing
        // surface of 498 x 398.
        const QRect inner = m_judge->getdrawRect().adjusted(1, 1, -1, -1);
        // Passed along at each tool choice, but the view ignores it while it holds a picture, so
        // earlier mosaic work survives a change of tool.
        m_scrawlView->setSourceImg(m_fullPixmap.copy(inner).toImage());
        m_scrawlView->move(inner.topLeft());
        m_scrawlView->show();
        m_scrawlView->setScrawlType(SCRAWL_TYPE(type));
        // The view was created after the bar and so lies above it; without raising, the view would
        // cover the bar when that is placed inside the selection.
        m_scrawlBar->raise();
        m_scrawlBar->show();
        // From here on the mouse handlers leave the selection alone.
        m_isScrawling = true;
        update();
        break;
    }
    case ScrawlBar::CancelId:
        showNormal();
        emit sig_close(-1);
        break;
    case ScrawlBar::ConfirmId:
        showNormal();
        // Only the signal goes out here; unlike the double click, this does not touch the
        // clipboard.
        emit sig_close(0);
        break;
    default:
        break;
    }
}

void ScreenShot::drawHandles(QPainter &painter)
{
    auto at = [](QPoint p, int l, int t, int r, int b) {
        // QRect includes both of its corner points, so offsets 0 to 2 span 3 pixels. Offsets -3 to
        // -1 on the west and north, and 0 to 2 on the east and south, put the handle rectangles
        // just outside the selected pixels.
        return QRect(QPoint(p.x() + l, p.y() + t), QPoint(p.x() + r, p.y() + b));
    };
    const QVector<QRect> handles = {
        at(m_judge->getEastPoint(), 0, 0, 2, 2),
        at(m_judge->getSouthPoint(), 0, 0, 2, 2),
        at(m_judge->getEastSouthPoint(), 0, 0, 2, 2),
        at(m_judge->getWestPoint(), -3, 0, -1, 2),
        at(m_judge->getWestSouthPoint(), -3, 0, -1, 2),
        at(m_judge->getNorthPoint(), 0, -3, 2, -1),
        at(m_judge->getEastNorthPoint(), 0, -3, 2, -1),
        at(m_judge->getWestNorthPoint(), -3, -3, -1, -1),
    };
    painter.setBrush(QBrush(kAccent, Qt::SolidPattern));
    // The outlines use whatever pen the caller has set.
    painter.drawRects(handles);
}

void ScreenShot::drawSizeLabel(QPainter &painter)
{
    const QPoint wn = m_judge->getWestNorthPoint();
    const int x = wn.x(), y = wn.y();
    QRect box;
    if (m_judge->getinfoJudge() == 1) {
        // A box of 60 x 15 pixels that ends 4 rows above the selection's top edge.
        box = QRect(QPoint(x, y - 18), QPoint(x + 59, y - 4));
        m_infoRect = box;
    } else {
        box = QRect(QPoint(x + 3, y + 3), QPoint(x + 62, y + 17));
        m_infoRect = QRect(QPoint(x, y + 3), QPoint(x + 59, y + 17));
    }
    painter.setPen(QPen(QColor(0, 0, 0, 150), 1));
    painter.setBrush(QColor(0, 0, 0, 200));
    painter.drawRect(box);
    painter.setPen(Qt::white);
    painter.setFont(labelFont());
    painter.drawText(m_infoRect, Qt::AlignCenter,
                     QStringLiteral("%1 x %2").arg(m_judge->getdrawWidth()).arg(m_judge->getdrawHeight()));
}

void ScreenShot::paintEvent(QPaintEvent *)
{
    if (!m_judge)
        return;
    if (m_isSelecting) {
        // Each stage has a painter of its own that ends with its block, because a widget accepts
        // one active painter at a time.
        QPainter painter(this);
        // Stored as a member because getCapturePix cuts the result from it.
        m_selectRect = m_judge->getdrawRect();
        m_selectingPixmap = m_fullPixmap.copy(m_selectRect);
        painter.drawPixmap(m_selectRect.topLeft(), m_selectingPixmap);
        painter.setPen(QPen(kAccent, 2));
        painter.drawRect(m_selectRect);
        drawHandles(painter);
        drawSizeLabel(painter);
    }
    if (m_showZoom) {
        QPainter painter(this);
        const QPoint m = m_zoomPoint;
        // 20 x 20 pixels, from 10 before the mouse to 9 after it; drawn at 100 x 100 they appear
        // five times enlarged.
        m_zoomRect = QRect(QPoint(m.x() - 10, m.y() - 10), QPoint(m.x() + 9, m.y() + 9));
        m_selectPixmap = m_fullPixmap.copy(m_zoomRect);
        int x0 = m.x() + 10, y0 = m.y() + 10;
        // Picks the side of the mouse with room. The magnifier and its label are 130 high
        // together, so starting at -130 ends them one row above the mouse.
        switch (m_judge->getzoomJudge()) {
        case 1: x0 = m.x() + 10; y0 = m.y() - 130; break;
        case 2: x0 = m.x() - 110; y0 = m.y() + 10; break;
        case 3: x0 = m.x() - 110; y0 = m.y() - 130; break;
        default: break;
        }
        painter.drawPixmap(QRect(x0, y0, 100, 100), m_selectPixmap);
        painter.setPen(QPen(kAccent, 3));
        // The mouse's pixel is the eleventh of the 20, so it begins 50 pixels into the enlarged
        // picture, where the two lines cross.
        painter.drawLine(x0 + 50, y0 + 5, x0 + 50, y0 + 95);
        painter.drawLine(x0 + 5, y0 + 50, x0 + 95, y0 + 50);
        painter.setPen(QPen(Qt::black, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRect(QPoint(x0, y0), QPoint(x0 + 99, y0 + 99)));
        painter.setBrush(QColor(0, 0, 0, 200));
        // Darkens a strip of 30 rows under the magnifier, split below into two lines of 15 for the
        // size and the colour.
        painter.drawRect(QRect(QPoint(x0, y0 + 100), QPoint(x0 + 99, y0 + 129)));
        m_zoomSizeRect = QRect(QPoint(x0, y0 + 100), QPoint(x0 + 99, y0 + 114));
        m_zoomRgbRect = QRect(QPoint(x0, y0 + 115), QPoint(x0 + 99, y0 + 129));
        painter.setPen(Qt::white);
        painter.setFont(labelFont());
        painter.drawText(m_zoomSizeRect, Qt::AlignCenter,
                         QStringLiteral("%1 x %2").arg(m_judge->getdrawWidth()).arg(m_judge->getdrawHeight()));
        const QColor c = m_dimImage.valid(m) ? m_dimImage.pixelColor(m) : QColor(0, 0, 0);
        painter.drawText(m_zoomRgbRect, Qt::AlignCenter,
                         QStringLiteral("RGB(%1,%2,%3)").arg(c.red()).arg(c.green()).arg(c.blue()));
    }
    if (m_isSelected) {
        QPainter painter(this);
        // Both sizes have to be 0, so a drag that is flat in one direction is not taken for a
        // click. The judge itself is updated, so later paints, key steps and drags work on the new
        // selection.
        if (m_judge->getdrawWidth() == 0 && m_judge->getdrawHeight() == 0) {
            // A click without a drag takes the whole usable screen, to its last pixel.
            QScreen *screen = QGuiApplication::primaryScreen();
            const QRect available = screen ? screen->availableGeometry() : rect();
            m_judge->setstartPoint(available.topLeft());
            m_judge->setendPoint(QPoint(m_fullPixmap.width(), m_fullPixmap.height()));
            qDebug() << "desktop rect" << available;
        }
        m_selectRect = m_judge->getdrawRect();
        // Replaces whatever the magnifier stage left in this member; the double click copies it to
        // the clipboard.
        m_selectPixmap = m_fullPixmap.copy(m_selectRect);
        painter.drawPixmap(m_selectRect.topLeft(), m_selectPixmap);
        painter.setPen(QPen(kAccent, 3));
        painter.drawRect(m_selectRect);
        drawHandles(painter);
        drawSizeLabel(painter);

        // Lines up the bar's right end with the selection's east edge.
        const int x = m_judge->getEastNorthPoint().x() - m_scrawlBar->width();
        int y = 0;
        bool place = true;
        switch (m_judge->getbuttonJudge()) {
        // bottom() is the last row inside: a top of 100 and a height of 400 give 499, so the bar
        // starts at 506.
        case 2: y = m_selectRect.bottom() + 7; break;
        case 3: y = m_selectRect.top() - m_scrawlBar->height() - 7; break;
        // Here the bar lies inside the selection, 7 rows below its top.
        case 8: y = m_selectRect.top() + 7; break;
        default: place = false; break;
        }
        if (place) {
            m_scrawlBar->move(x, y);
            m_scrawlBar->show();
        }
    }
}
