/*
 * Declares a column of tool buttons, the struct holding its widgets, and the state behind it.
 * Choices made in the pen, shape and text panels come in through the private slots, and the
 * signals carry type, width, colour or font. Their arguments fit the onDealTool slots of
 * KyDocumentWidget, which keeps its own copy of the chosen tool.
 */
#pragma once

#include "kywidgets_export.h"

#include <QColor>
#include <QFont>
#include <QWidget>

class KyDocumentToolBar;
class KyDocumentPopupTool;
class PmIconButton;
class QAbstractButton;
class QButtonGroup;
class QHBoxLayout;
class QLabel;
class QSpacerItem;
class QVBoxLayout;

// Plain pointers, null until setupUi has run, so nothing may use them earlier.
struct Ui_KyDocumentToolBar
{
    QHBoxLayout *horizontalLayout_5 = nullptr;
    QWidget *ToolBarDlgPm = nullptr;
    QVBoxLayout *verticalLayout = nullptr;
    QVBoxLayout *verticalLayout_2 = nullptr;
    QLabel *label = nullptr;
    PmIconButton *btnMove = nullptr;
    PmIconButton *btnPage = nullptr;
    PmIconButton *btnPaint = nullptr;
    PmIconButton *btnFluorescent = nullptr;
    PmIconButton *btnFont = nullptr;
    PmIconButton *btnShape = nullptr;
    PmIconButton *btnEraser = nullptr;
    PmIconButton *btnClear = nullptr;
    QSpacerItem *verticalSpacer = nullptr;

    void setupUi(QWidget *form);
};

// The tool state of the bar: the values last chosen in the panels.
class KyDocumentToolBarPrivate
{
public:
    KyDocumentToolBarPrivate(KyDocumentToolBar *owner, bool compact, bool teacher);
    ~KyDocumentToolBarPrivate();

    void setWindowPositionFromButton(QWidget *panel, QAbstractButton *button);

    KyDocumentToolBar *owner = nullptr;
    bool compact = false;
    bool teacher = false;
    QButtonGroup *buttonGroup = nullptr;
    QColor penColor;
    QColor textColor;
    QColor shapeColor;
    int shapeKind = 0;
    // Pen, shape and eraser each have a width of their own, so setting one leaves the other two as
    // they were.
    int penThickness = 3;
    int shapeThickness = 3;
    int eraserThickness = 3;
    QFont textFont;
    KyDocumentPopupTool *penPanel = nullptr;
    KyDocumentPopupTool *shapePanel = nullptr;
    KyDocumentPopupTool *textPanel = nullptr;
};

// The narrow bar beside the document area from which the user picks the drawing
// tool; every choice goes out as a signal for the document area.
class KYWIDGETS_EXPORT KyDocumentToolBar : public QWidget
{
    Q_OBJECT
public:
    // compact and teacher are given here only; the class declares no setter for either.
    KyDocumentToolBar(bool compact, bool teacher, QWidget *parent = nullptr);
    ~KyDocumentToolBar() override;

    void setBtnSize(const QSize &size);
    KyDocumentPopupTool *penPanel() const;
    KyDocumentPopupTool *shapePanel() const;
    KyDocumentPopupTool *textPanel() const;

signals:
    void penChanged(int type, int width, QColor color);
    void shapeChanged(int type, int width, QColor color);
    void penEraser(int width);
    void penWipe();
    void penDelete();
    void penRevoke();
    void sceneNormal();
    void penEdit();
    void fontChanged(QFont font, QColor color);

private slots:
    void onButtonClicked(int id);
    void onPenChanged(int thickness, QColor color);
    // The shape kind comes last here but first in shapeChanged. Kind and thickness are both int,
    // so passing them on in the wrong order would still compile.
    void onGraphChanged(int thickness, QColor color, int graph);
    void onTextChanged(QFont font, QColor color);
    void onEraserChanged(int thickness);

protected:
    // Sees only events of objects on which the bar was installed as a filter; returning true stops
    // the event there.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void openPanel(QWidget *panel, QAbstractButton *button);

    KyDocumentToolBarPrivate *d = nullptr;
    Ui_KyDocumentToolBar *form = nullptr;
};
