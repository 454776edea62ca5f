/*
 * Declares a picture annotation widget that works from its own mouse and paint events instead of
 * scene items. What is drawn is kept as small records of two points, or of a text with its
 * rectangle, in a separate vector of pointers for every kind of drawing. Text goes through a
 * QTextEdit and has its own commit step, while the other shapes are bounded by the start and end
 * points held as members.
 */
#pragma once

#include "kywidgets_export.h"
#include "scrawlview.h"

#include <QImage>
#include <QPixmap>
#include <QVector>
#include <QWidget>

class QTextEdit;

// Drawing records of the picture scrawl widget.
struct Line
{
    QPoint start;
    QPoint end;
};
struct Rectangle_
{
    QPoint start;
    QPoint end;
};
struct Round
{
    QPoint start;
    QPoint end;
};
struct Arrow
{
    QPoint start;
    QPoint end;
};
struct Text
{
    QString text;
    QRect rect;
};

// A simple annotation widget without a graphics scene: free-hand lines,
// rectangles, ellipses, arrows and text in red over a picture.
class KYWIDGETS_EXPORT ScrawlImg : public QWidget
{
    Q_OBJECT

public:
    explicit ScrawlImg(QWidget *parent = nullptr);
    ~ScrawlImg() override;

    void setSourceImg(const QImage &image);
    QPixmap getScrawlImg();
    void setScrawlType(SCRAWL_TYPE type);
    void setTextToVector();

    // Records, for the owner and tests.
    const QVector<Line *> &lineList() const { return lines; }
    // The const covers the vector, not the records: a caller can still change a record through its
    // pointer.
    const QVector<Rectangle_ *> &rectList() const { return rects; }
    const QVector<Round *> &roundList() const { return rounds; }
    const QVector<Text *> &textList() const { return texts; }
    const QVector<Arrow *> &arrowList() const { return arrows; }
    QTextEdit *editor() const { return textEdit; }

signals:
    void scrawlType(int type);

public slots:
    void ontextchanged();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void commitText();
    static QRect shapeRect(QPoint a, QPoint b);
    static void drawarrow(QPoint start, QPoint end, QPainter &painter);

    QPoint startPoint = QPoint(0, 0);
    QPoint endPoint = QPoint(0, 0);
    QVector<Line *> lines;
    QVector<Rectangle_ *> rects;
    QVector<Round *> rounds;
    QVector<Text *> texts;
    QVector<Arrow *> arrows;
    QImage sourceImg;
    QTextEdit *textEdit = nullptr;
    bool pressed = false;
    // Matches no SCRAWL_TYPE value, so no tool is chosen at the start.
    int currentType = -1;
};
