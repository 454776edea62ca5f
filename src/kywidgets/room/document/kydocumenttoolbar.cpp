/*
 * Implements the vertical tool bar and the settings behind its drawing tools. A click reaches
 * onButtonClicked by its group id, which emits the signal for that tool and, for pen, text and
 * shape, also opens a popup panel beside the button. A change in a panel comes back through
 * onPenChanged, onGraphChanged or onTextChanged, which store the values in the private object and
 * announce them. The next click on the tool sends those stored values again, so the starting
 * values have to match those of the panels.
 */
#include "kydocumenttoolbar.h"

#include "kydocumentpopuptool.h"
#include "uicommon/pmiconbutton.h"

#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Must give the same colours as the panels start with: the bar sends its own copy on a click,
// before anything has been changed in a panel.
QColor initialColor(bool teacher)
{
    return teacher ? QColor(Qt::red) : QColor(QStringLiteral("#37D9F0"));
}

// The caller places the button in a layout. A button that is not checkable acts as a one-off
// command and does not become the selected tool.
PmIconButton *toolButton(QWidget *parent, const char *name, bool checkable)
{
    auto *button = new PmIconButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setFixedSize(60, 60);
    if (checkable)
        button->setProperty("checkable", true);
    return button;
}

} // namespace

void Ui_KyDocumentToolBar::setupUi(QWidget *form)
{
    if (form->objectName().isEmpty())
        form->setObjectName(QStringLiteral("KyDocumentToolBar"));
    form->setEnabled(true);
    form->resize(60, 643);
    form->setFixedWidth(60);
    form->setWindowTitle(QStringLiteral("Form"));
    form->setStyleSheet(QStringLiteral("#ToolBarDlgPm{background:#02c386;}"
                                       "#ToolBarDlgPm:disabled{background:#bebebe;}"
                                       "#label{border-image:url(:/res/img_mobile.png);}"));
    horizontalLayout_5 = new QHBoxLayout(form);
    horizontalLayout_5->setObjectName(QStringLiteral("horizontalLayout_5"));
    horizontalLayout_5->setSpacing(0);
    horizontalLayout_5->setContentsMargins(0, 0, 0, 0);
    ToolBarDlgPm = new QWidget(form);
    ToolBarDlgPm->setObjectName(QStringLiteral("ToolBarDlgPm"));
    ToolBarDlgPm->setAttribute(Qt::WA_StyledBackground);
    horizontalLayout_5->addWidget(ToolBarDlgPm);
    verticalLayout = new QVBoxLayout(ToolBarDlgPm);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(10);
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    verticalLayout_2 = new QVBoxLayout;
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    verticalLayout_2->setSpacing(0);
    // -1 leaves the left and right margins unset, which comes to 0 for a layout nested in another
    // layout.
    verticalLayout_2->setContentsMargins(-1, 5, -1, 0);
    label = new QLabel(ToolBarDlgPm);
    label->setObjectName(QStringLiteral("label"));
    label->setFixedHeight(11);
    verticalLayout_2->addWidget(label);
    btnMove = toolButton(ToolBarDlgPm, "btnMove", true);
    btnPage = toolButton(ToolBarDlgPm, "btnPage", true);
    btnPaint = toolButton(ToolBarDlgPm, "btnPaint", true);
    btnFluorescent = toolButton(ToolBarDlgPm, "btnFluorescent", true);
    btnFont = toolButton(ToolBarDlgPm, "btnFont", true);
    btnShape = toolButton(ToolBarDlgPm, "btnShape", true);
    btnEraser = toolButton(ToolBarDlgPm, "btnEraser", true);
    btnClear = toolButton(ToolBarDlgPm, "btnClear", false);
    for (PmIconButton *b : {btnMove, btnPage, btnPaint, btnFluorescent, btnFont, btnShape, btnEraser, btnClear})
        verticalLayout_2->addWidget(b);
    verticalLayout->addLayout(verticalLayout_2);
    // Takes up the height left over, so the buttons stay together at the top.
    verticalSpacer = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
    verticalLayout->addItem(verticalSpacer);
}

KyDocumentToolBarPrivate::KyDocumentToolBarPrivate(KyDocumentToolBar *owner, bool compact, bool teacher)
    : owner(owner)
    , compact(compact)
    , teacher(teacher)
    , penColor(initialColor(teacher))
    , textColor(initialColor(teacher))
    , shapeColor(initialColor(teacher))
{
    // Matches the font size with which the text panel starts.
    textFont.setPointSize(24);
    // The panels are created without a parent, as separate windows, so the destructor has to
    // delete them.
    penPanel = new KyDocumentPopupTool(teacher, KyDocumentPopupTool::PaintingPen);
    shapePanel = new KyDocumentPopupTool(teacher, KyDocumentPopupTool::PaintingGraph);
    textPanel = new KyDocumentPopupTool(teacher, KyDocumentPopupTool::PaintingText);
}

KyDocumentToolBarPrivate::~KyDocumentToolBarPrivate()
{
    delete penPanel;
    delete shapePanel;
    delete textPanel;
}

void KyDocumentToolBarPrivate::setWindowPositionFromButton(QWidget *panel, QAbstractButton *button)
{
    // Right edge against the button's left edge, top 16 pixels above the button's.
    panel->move(button->mapToGlobal(QPoint(-panel->width(), -16)));
    panel->show();
    // The panel closes on losing activation, so it is made the active window first.
    panel->activateWindow();
}

// The private object is created before setupUi, panels included, so they exist when the signals
// are connected at the end.
KyDocumentToolBar::KyDocumentToolBar(bool compact, bool teacher, QWidget *parent)
    : QWidget(parent)
    , d(new KyDocumentToolBarPrivate(this, compact, teacher))
    , form(new Ui_KyDocumentToolBar)
{
    form->setupUi(this);
    form->label->hide();

    struct Tool
    {
        PmIconButton *button;
        int id;
        const char *text;
        const char *icon;
        bool forStudents;
    };
    // Order here does not matter for the layout, which setupUi fixes; the ids are what
    // onButtonClicked switches on. QT_TR_NOOP only marks a text for translation, and tr in the
    // loop looks it up.
    const Tool tools[] = {
        {form->btnMove, 0, QT_TR_NOOP("Select"), ":/tool/move.svg", true},
        {form->btnPage, 1, QT_TR_NOOP("Page"), ":/tool/page.svg", false},
        {form->btnPaint, 2, QT_TR_NOOP("Pen"), ":/tool/pen.svg", true},
        {form->btnFluorescent, 3, QT_TR_NOOP("Highlight Pen"), ":/tool/pen_high.svg", true},
        {form->btnFont, 4, QT_TR_NOOP("Font"), ":/tool/text.svg", true},
        {form->btnShape, 7, QT_TR_NOOP("Graph"), ":/tool/line.svg", false},
        {form->btnEraser, 6, QT_TR_NOOP("Eraser"), ":/tool/eraser.svg", false},
        {form->btnClear, 8, QT_TR_NOOP("Clear"), ":/tool/clear.svg", false},
    };
    d->buttonGroup = new QButtonGroup(this);
    for (const Tool &t : tools) {
        t.button->setButtonText(tr(t.text));
        t.button->setButtonIcon(QString::fromLatin1(t.icon));
        d->buttonGroup->addButton(t.button, t.id);
        // Tools not meant for students are hidden, which leaves them Select, Pen, Highlight Pen
        // and Font.
        if (!t.forStudents)
            t.button->setHidden(!teacher);
    }
    // Marks the pen as the current tool without emitting idClicked, so no penChanged is sent and
    // no panel opens.
    form->btnPaint->setChecked(true);
    form->btnClear->setClickedColorChanged(true);

    connect(d->penPanel, &KyDocumentPopupTool::sigPenChanged, this, &KyDocumentToolBar::onPenChanged);
    connect(d->shapePanel, &KyDocumentPopupTool::sigGraphChanged, this, &KyDocumentToolBar::onGraphChanged);
    connect(d->textPanel, &KyDocumentPopupTool::sigTextChanged, this, &KyDocumentToolBar::onTextChanged);
    connect(d->buttonGroup, &QButtonGroup::idClicked, this, &KyDocumentToolBar::onButtonClicked);
}

KyDocumentToolBar::~KyDocumentToolBar()
{
    // Deletes the panels too, through the private object's destructor. The button group is a child
    // of the bar and goes with it.
    delete d;
    delete form;
}

KyDocumentPopupTool *KyDocumentToolBar::penPanel() const { return d->penPanel; }
KyDocumentPopupTool *KyDocumentToolBar::shapePanel() const { return d->shapePanel; }
KyDocumentPopupTool *KyDocumentToolBar::textPanel() const { return d->textPanel; }

// Replaces the 60 by 60 size from toolButton on the listed buttons; btnClear is not among them and
// keeps its size.
void KyDocumentToolBar::setBtnSize(const QSize &size)
{
    for (PmIconButton *b : {form->btnMove, form->btnPage, form->btnPaint, form->btnFluorescent, form->btnFont,
                            form->btnEraser, form->btnShape})
        b->setFixedSize(size);
}

void KyDocumentToolBar::openPanel(QWidget *panel, QAbstractButton *button)
{
    d->setWindowPositionFromButton(panel, button);
}

// Tools with settings send the stored values on each click, so the receiver is brought up to date
// even if nothing is changed in the panel.
void KyDocumentToolBar::onButtonClicked(int id)
{
    switch (id) {
    case 0: emit penEdit(); break;
    case 1: emit sceneNormal(); break;
    case 2:
        openPanel(d->penPanel, form->btnPaint);
        emit penChanged(1, d->penThickness, d->penColor);
        break;
    // Shares thickness and colour with the pen and differs only in the first argument, 2 instead
    // of 1. No panel opens here, so these values are changed through the pen's panel.
    case 3: emit penChanged(2, d->penThickness, d->penColor); break;
    case 4:
        openPanel(d->textPanel, form->btnFont);
        emit fontChanged(d->textFont, d->textColor);
        break;
    case 6: emit penWipe(); break;
    case 7:
        openPanel(d->shapePanel, form->btnShape);
        emit shapeChanged(d->shapeKind, d->shapeThickness, d->shapeColor);
        break;
    case 8: emit penDelete(); break;
    default: break;
    }
}

// Stores the values for later clicks and sends them as pen type 1.
void KyDocumentToolBar::onPenChanged(int thickness, QColor color)
{
    d->penThickness = thickness;
    d->penColor = color;
    emit penChanged(1, thickness, color);
}

// The panel's signal has the kind last, while shapeChanged takes it first. The button's icon
// follows the kind, and a number other than 0, 1 or 2 leaves the icon as it is.
void KyDocumentToolBar::onGraphChanged(int thickness, QColor color, int graph)
{
    d->shapeThickness = thickness;
    d->shapeColor = color;
    d->shapeKind = graph;
    if (graph == 0)
        form->btnShape->setButtonIcon(QStringLiteral(":/tool/line.svg"));
    else if (graph == 1)
        form->btnShape->setButtonIcon(QStringLiteral(":/tool/rect.svg"));
    else if (graph == 2)
        form->btnShape->setButtonIcon(QStringLiteral(":/tool/circle.svg"));
    emit shapeChanged(graph, thickness, color);
}

// Copies size, weight, slant and underline one by one, so the family of the stored font stays.
void KyDocumentToolBar::onTextChanged(QFont font, QColor color)
{
    d->textFont.setPointSize(font.pointSize());
    // Reduces the weight to two steps: the panel's 50 is below 58 and stays 50, and its 75 stays
    // 75.
    d->textFont.setWeight(font.weight() < 58 ? 50 : 75);
    d->textFont.setItalic(font.style() != QFont::StyleNormal);
    d->textFont.setUnderline(font.underline());
    d->textColor = color;
    emit fontChanged(d->textFont, color);
}

void KyDocumentToolBar::onEraserChanged(int thickness)
{
    d->eraserThickness = thickness;
    emit penEraser(thickness);
}

// Hides a watched widget once the pointer leaves it and returns true, so the widget itself does
// not receive that event. Other events, and watched objects that are not widgets, go to the base
// class.
bool KyDocumentToolBar::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Leave) {
        if (auto *w = qobject_cast<QWidget *>(watched)) {
            w->hide();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
