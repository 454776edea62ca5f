/*
 * Draws annotations over an image in a plain widget, with one list of records per kind of mark. A
 * press starts a drag, moves update the end point or add pen segments, and the release stores the
 * finished shape; paintEvent redraws the image, the lists and a preview of the current drag. Text
 * goes through a floating editor placed at the press, whose content becomes a record when
 * committed.
 */
#include "scrawlimg.h"
#include "core/ink_graphics_shape_item.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTextEdit>

ScrawlImg::ScrawlImg(QWidget *parent)
    : QWidget(parent)
{
    // Moves then arrive without a button held as well, which is why mouseMoveEvent tests pressed.
    setMouseTracking(true);
    setCursor(Qt::CrossCursor);
    textEdit = new QTextEdit(this);
    textEdit->hide();
    textEdit->resize(60, 40);
    QPalette pal = textEdit->palette();
    pal.setColor(QPalette::All, QPalette::Base, QColor(255, 0, 0, 0));
    textEdit->setPalette(pal);
    connect(textEdit, &QTextEdit::textChanged, this, &ScrawlImg::ontextchanged);
    textEdit->setStyleSheet(QStringLiteral("QTextEdit{ border: 1px solid #dadada; }"
                                           "QTextEdit{font-family:'Microsoft YaHei'; font-size:14px;color:#ff0000;}"));
}

ScrawlImg::~ScrawlImg()
{
    // The lists own their records; the editor is a child widget and is freed by Qt.
    qDeleteAll(lines);
    qDeleteAll(rects);
    qDeleteAll(rounds);
    qDeleteAll(texts);
    qDeleteAll(arrows);
}

void ScrawlImg::setSourceImg(const QImage &image)
{
    sourceImg = image;
    startPoint = QPoint(0, 0);
    endPoint = QPoint(0, 0);
}

QPixmap ScrawlImg::getScrawlImg()
{
    // grab() renders child widgets too, so an editor still shown becomes part of the picture.
    return grab();
}

void ScrawlImg::commitText()
{
    // Read before the clear below: clearing fires ontextchanged, which shrinks the editor to 50 by
    // 40.
    const QRect g = textEdit->geometry();
    texts.append(new Text{textEdit->toPlainText(), QRect(QPoint(g.left(), g.top()), QPoint(g.right(), g.bottom()))});
    // Once committed the text belongs to the record: the editor starts empty, so
    // the same text is never committed twice.
    textEdit->clear();
    update();
}

void ScrawlImg::setScrawlType(SCRAWL_TYPE type)
{
    currentType = type;
    textEdit->hide();
    setTextToVector();
}

void ScrawlImg::setTextToVector()
{
    if (currentType == SCRAWL_TEXT && !textEdit->toPlainText().isEmpty())
        commitText();
}

void ScrawlImg::ontextchanged()
{
    // The width grows with the character count: 9 characters give 140 pixels, 10 give 170.
    const int n = textEdit->toPlainText().size();
    if (n > 9)
        textEdit->resize(n * 15 + 20, int(textEdit->document()->size().height()) + 10);
    else
        textEdit->resize(n * 10 + 50, 40);
}

void ScrawlImg::mousePressEvent(QMouseEvent *event)
{
    startPoint = endPoint = event->pos();
    pressed = true;
    if (currentType == SCRAWL_TEXT) {
        // Must precede the move, since commitText takes the text's place from the editor's current
        // geometry.
        if (!textEdit->toPlainText().isEmpty())
            commitText();
        textEdit->move(event->pos());
        textEdit->show();
        textEdit->clear();
    }
}

void ScrawlImg::mouseMoveEvent(QMouseEvent *event)
{
    if (!pressed)
        return;
    switch (currentType) {
    case SCRAWL_RECT:
    case SCRAWL_ELLIPSE:
    case SCRAWL_ARROW:
        endPoint = event->pos();
        break;
    case SCRAWL_PEN:
        endPoint = event->pos();
        // Each move stores one segment and the next starts where it ended, so a stroke is a chain
        // of short lines and the release has nothing to add.
        lines.append(new Line{startPoint, endPoint});
        startPoint = endPoint;
        break;
    default:
        break;
    }
    update();
}

void ScrawlImg::mouseReleaseEvent(QMouseEvent *event)
{
    pressed = false;
    switch (currentType) {
    case SCRAWL_RECT:
        endPoint = event->pos();
        // A click without a drag is stored too, with start equal to end.
        rects.append(new Rectangle_{startPoint, endPoint});
        update();
        break;
    case SCRAWL_ELLIPSE:
        endPoint = event->pos();
        rounds.append(new Round{startPoint, endPoint});
        update();
        break;
    case SCRAWL_ARROW:
        endPoint = event->pos();
        arrows.append(new Arrow{startPoint, endPoint});
        update();
        break;
    default:
        break;
    }
}

QRect ScrawlImg::shapeRect(QPoint a, QPoint b)
{
    // Drags may run in any direction: (30,40) and (10,20) give the corner (10,20) and the size 20
    // by 20.
    return QRect(qMin(a.x(), b.x()), qMin(a.y(), b.y()), qAbs(a.x() - b.x()), qAbs(a.y() - b.y()));
}

void ScrawlImg::drawarrow(QPoint start, QPoint end, QPainter &painter)
{
    const ARROW_POINTS p = ink_graphics_arrow_item::arrowPoints(QPointF(start), QPointF(end));
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(Qt::red, 1));
    const QPoint head[3] = {end, p.a.toPoint(), p.b.toPoint()};
    painter.drawPolygon(head, 3);
    // The shaft is a triangle as well, with its tip at the start and its base between c and d.
    const QPoint shaft[3] = {start, p.c.toPoint(), p.d.toPoint()};
    painter.drawPolygon(shaft, 3);
}

void ScrawlImg::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawImage(0, 0, sourceImg);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(Qt::red, 2));
    // Marks are layered by kind, not by time: an arrow covers a rectangle even if the rectangle
    // was drawn later.
    for (const Line *l : qAsConst(lines))
        painter.drawLine(l->start, l->end);
    for (const Rectangle_ *r : qAsConst(rects))
        painter.drawRect(shapeRect(r->start, r->end));
    for (const Round *r : qAsConst(rounds))
        painter.drawEllipse(shapeRect(r->start, r->end));
    for (const Arrow *a : qAsConst(arrows))
        drawarrow(a->start, a->end, painter);
    for (const Text *t : qAsConst(texts))
        painter.drawText(t->rect, Qt::TextWrapAnywhere, t->text);
    // Shapes being dragged are not in the lists until the release, so they are drawn here; pen
    // segments already are.
    if (pressed) {
        switch (currentType) {
        case SCRAWL_RECT: painter.drawRect(shapeRect(startPoint, endPoint)); break;
        case SCRAWL_ELLIPSE: painter.drawEllipse(shapeRect(startPoint, endPoint)); break;
        case SCRAWL_ARROW: drawarrow(startPoint, endPoint, painter); break;
        default: break;
        }
    }
}
