#pragma once

#include "kywidgets_export.h"

#include <QColor>
#include <QFont>
#include <QVariant>
#include <QWidget>

class QAbstractButton;
class QButtonGroup;
class QPushButton;

// A pop-up panel of the document tool bar: colour and thickness of the pen, size,
// weight, italics, underline and colour of the text, or kind, thickness and colour
// of a shape. Every change sends the panel's values.
class KYWIDGETS_EXPORT KyDocumentPopupTool : public QWidget
{
    Q_OBJECT
public:
    enum PaintingType { PaintingPen = 0, PaintingText = 1, PaintingGraph = 2 };
    Q_ENUM(PaintingType)

    KyDocumentPopupTool(bool teacher, PaintingType type, QWidget *parent = nullptr);

    void sendSignal();
    PaintingType paintingType() const { return m_type; }

signals:
    void sigPenChanged(int thickness, QColor color);
    void sigGraphChanged(int thickness, QColor color, int graph);
    void sigTextChanged(QFont font, QColor color);

protected slots:
    void onGroupColorChange(QAbstractButton *bt);
    void onGroupThicknessChange(QAbstractButton *bt);
    void onGroupFontSizeChange(QAbstractButton *bt);
    void onGroupGraphChange(QAbstractButton *bt);
    void onBtBoldClicked(bool checked);
    void onBtItalicClicked(bool checked);
    void onBtUnderlineClicked(bool checked);

protected:
    bool event(QEvent *event) override;

private:
    QWidget *createColorRow();
    QWidget *createThicknessRow();
    QWidget *createTextRow();
    QWidget *createShapeRow();
    QPushButton *rowButton(QWidget *row, QButtonGroup *group, int x, const QVariant &value,
                           const QString &style, const QString &text = QString());
    void separator(QWidget *parent, int x, int y);

    bool m_teacher = false;
    PaintingType m_type = PaintingPen;
    int m_thickness = 3;
    int m_graph = 0;
    QColor m_color;
    QFont m_font;
    QWidget *m_colorRow = nullptr;
    QWidget *m_thicknessRow = nullptr;
    QWidget *m_textRow = nullptr;
    QWidget *m_shapeRow = nullptr;
};
