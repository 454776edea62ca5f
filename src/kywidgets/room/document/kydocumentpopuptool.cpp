/*
 * Builds a small floating panel of checkable buttons and reports the values chosen on it. The
 * constructor creates only the rows that the painting type needs, and each button carries its
 * value in a dynamic property. A click goes to a slot that copies that value, or the checked
 * state, into a member, after which sendSignal emits the one signal that belongs to the type with
 * its current values. The buttons checked at the start must agree with the members' starting
 * values, because checking them in code sends nothing. The panel hides itself when its window
 * loses activation.
 */
#include "kydocumentpopuptool.h"
#include "uicommon/kycompositing.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QEvent>
#include <QLabel>
#include <QPushButton>

namespace {

// Name of the dynamic property in which rowButton stores a button's value and from which the
// onGroup slots read it back.
const char kValue[] = "kyproperty";
// Both colours must also stand, spelt the same, in the list in createColorRow, which compares
// strings to find the swatch to check.
const QString kTeacherColor = QStringLiteral("#FF0000");
const QString kOtherColor = QStringLiteral("#37D9F0");

const QString kColorStyle = QStringLiteral(
    "QPushButton{border-style:solid;background-color:%1;}"
    "QPushButton:checked{background-image:url(:/image/painting/correct.svg);background-repeat:no-repeat;"
    "background-position:center;}");
const QString kThicknessStyle = QStringLiteral(
    "QPushButton{border: 0px solid #98A5B7;font-size:14px;font-weight:%1;color:#757575;}"
    "QPushButton:hover{color:#02C386;}QPushButton:checked{color:#02C386;}");
const QString kSizeStyle = QStringLiteral(
    "QPushButton{border: 0px solid #98A5B7;font-size:%1px;color:#757575;}"
    "QPushButton:hover{color:#02C386;}QPushButton:checked{color:#02C386;}");
// %1 is the picture at rest, %2 the one under the pointer and %3 the one while checked.
const QString kPictureStyle = QStringLiteral(
    "QPushButton{border:none;border-image:url(:/image/painting/%1);}"
    "QPushButton:hover{border-image:url(:/image/painting/%2);}"
    "QPushButton:checked{border-image:url(:/image/painting/%3);}");
const QString kCircleStyle = QStringLiteral(
    "QPushButton{border: 1px solid #757575;border-radius:10px;}"
    "QPushButton:hover{border-color:#03C386;}QPushButton:checked{border-color:#03C386;}");
const QString kRectStyle = QStringLiteral(
    "QPushButton{border: 1px solid #757575;}"
    "QPushButton:hover{border-color:#03C386;}QPushButton:checked{border-color:#03C386;}");

} // namespace

// The starting colour depends on the role and equals the swatch that createColorRow checks: red
// for a teacher, #37D9F0 for others.
KyDocumentPopupTool::KyDocumentPopupTool(bool teacher, PaintingType type, QWidget *parent)
    : QWidget(parent)
    , m_teacher(teacher)
    , m_type(type)
    , m_color(teacher ? QColor(Qt::red) : QColor(kOtherColor))
{
    // Same size as the value of the "Normal" button that createTextRow checks.
    m_font.setPointSize(24);
    setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
    KyCompositing::setTranslucentWindow(this);

    // The picture sits on a background child so that its rule does not reach the buttons.
    auto *background = new QWidget(this);
    background->setObjectName(QStringLiteral("popupBackground"));
    auto place = [](QWidget *w, int x, int y) { w->move(x, y); };

    // Positions are fixed to fit each background picture. For the pen, the colours run from x 25
    // to 195, the separator stands at 205 and the thickness row runs from 211 to 291, within the
    // width of 320. Rows not created here leave their member pointers null.
    switch (type) {
    case PaintingPen:
        setFixedSize(320, 73);
        background->setStyleSheet(
            QStringLiteral("QWidget{border-image:url(:/image/painting/pen_background.png);}"));
        place(createColorRow(), 25, 27);
        separator(this, 205, 32);
        place(createThicknessRow(), 211, 27);
        break;
    case PaintingText:
        setFixedSize(230, 109);
        background->setStyleSheet(
            QStringLiteral("QWidget{border-image:url(:/image/painting/graph_background.png);}"));
        place(createTextRow(), 28, 27);
        place(createColorRow(), 28, 60);
        break;
    case PaintingGraph:
        setFixedSize(230, 109);
        background->setStyleSheet(
            QStringLiteral("QWidget{border-image:url(:/image/painting/graph_background.png);}"));
        // The thickness row ends at 105, the separator is at 115 and the shapes run from 126 to
        // 226, just inside the width of 230.
        place(createThicknessRow(), 25, 27);
        separator(this, 115, 32);
        place(createShapeRow(), 126, 27);
        place(createColorRow(), 28, 60);
        break;
    }
    // Done after the switch, because only there does the panel get its size.
    background->setGeometry(rect());
    // The rows are siblings of the background, so it has to lie beneath them to leave them visible
    // and clickable.
    background->lower();
}

// Makes one 20 by 20 button at the given x in a row. With a group the button takes part in an
// exclusive choice; with a null group it toggles on its own. The value is only needed by slots
// that read it back, so an empty QVariant will do for the others.
QPushButton *KyDocumentPopupTool::rowButton(QWidget *row, QButtonGroup *group, int x, const QVariant &value,
                                            const QString &style, const QString &text)
{
    auto *button = new QPushButton(text, row);
    button->setCheckable(true);
    button->setFixedSize(20, 20);
    button->move(x, 0);
    button->setStyleSheet(style);
    button->setProperty(kValue, value);
    if (group)
        group->addButton(button);
    return button;
}

void KyDocumentPopupTool::separator(QWidget *parent, int x, int y)
{
    auto *line = new QLabel(parent);
    line->setFixedSize(1, 10);
    line->move(x, y);
    line->setStyleSheet(QStringLiteral("QLabel{background:#D7D7D7;}"));
}

// Six swatches, 30 pixels apart: the last starts at 150 and ends at 170, the width of the row. A
// further colour needs a wider row.
QWidget *KyDocumentPopupTool::createColorRow()
{
    m_colorRow = new QWidget(this);
    m_colorRow->setObjectName(QStringLiteral("colorRow"));
    m_colorRow->setFixedSize(170, 20);
    auto *group = new QButtonGroup(m_colorRow);
    group->setExclusive(true);
    const QStringList colors = {QStringLiteral("#FF0000"), QStringLiteral("#FF7800"), QStringLiteral("#FFD900"),
                                QStringLiteral("#A3E043"), QStringLiteral("#37D9F0"), QStringLiteral("#19439C")};
    const QString initial = m_teacher ? kTeacherColor : kOtherColor;
    for (int i = 0; i < colors.size(); ++i) {
        QPushButton *b = rowButton(m_colorRow, group, i * 30, colors.at(i), kColorStyle.arg(colors.at(i)));
        // Checks just one swatch: for a non-teacher #37D9F0, at index 4 and x 120. No click is
        // involved, so no signal goes out.
        b->setChecked(colors.at(i) == initial);
    }
    // The overload that passes the button is chosen, since the slot reads the value from the
    // button's property.
    connect(group, QOverload<QAbstractButton *>::of(&QButtonGroup::buttonClicked), this,
            &KyDocumentPopupTool::onGroupColorChange);
    return m_colorRow;
}

// The stored values 5, 3 and 1 are the thicknesses that are sent; the font weight only styles the
// caption. "Normal" is checked to agree with m_thickness starting at 3.
QWidget *KyDocumentPopupTool::createThicknessRow()
{
    m_thicknessRow = new QWidget(this);
    m_thicknessRow->setObjectName(QStringLiteral("thicknessRow"));
    m_thicknessRow->setFixedSize(80, 20);
    auto *group = new QButtonGroup(m_thicknessRow);
    rowButton(m_thicknessRow, group, 0, 5, kThicknessStyle.arg(QStringLiteral("bold")), tr("Bold"));
    rowButton(m_thicknessRow, group, 30, 3, kThicknessStyle.arg(QStringLiteral("normal")), tr("Normal"))
        ->setChecked(true);
    rowButton(m_thicknessRow, group, 60, 1, kThicknessStyle.arg(QStringLiteral("lighter")), tr("Lighter"));
    connect(group, QOverload<QAbstractButton *>::of(&QButtonGroup::buttonClicked), this,
            &KyDocumentPopupTool::onGroupThicknessChange);
    return m_thicknessRow;
}

// Combines three independent toggles with an exclusive choice of size.
QWidget *KyDocumentPopupTool::createTextRow()
{
    m_textRow = new QWidget(this);
    m_textRow->setObjectName(QStringLiteral("textRow"));
    m_textRow->setFixedSize(200, 20);
    // Without a group, so bold, italic and underline can be on in any combination; their slots use
    // the checked state instead of a stored value.
    QPushButton *bold = rowButton(m_textRow, nullptr, 0, QVariant(),
                                  kPictureStyle.arg(QStringLiteral("bold.svg"), QStringLiteral("bold_checked.svg"),
                                                    QStringLiteral("bold_checked.svg")));
    bold->setObjectName(QStringLiteral("btBold"));
    QPushButton *italic = rowButton(m_textRow, nullptr, 28, QVariant(),
                                    kPictureStyle.arg(QStringLiteral("italic.svg"),
                                                      QStringLiteral("italic_checked.svg"),
                                                      QStringLiteral("italic_checked.svg")));
    italic->setObjectName(QStringLiteral("btItalic"));
    QPushButton *underline = rowButton(m_textRow, nullptr, 56, QVariant(),
                                       kPictureStyle.arg(QStringLiteral("underline.svg"),
                                                         QStringLiteral("underline_checked.svg"),
                                                         QStringLiteral("underline_checked.svg")));
    underline->setObjectName(QStringLiteral("btUnderline"));
    connect(bold, &QPushButton::clicked, this, &KyDocumentPopupTool::onBtBoldClicked);
    connect(italic, &QPushButton::clicked, this, &KyDocumentPopupTool::onBtItalicClicked);
    connect(underline, &QPushButton::clicked, this, &KyDocumentPopupTool::onBtUnderlineClicked);
    separator(m_textRow, 84, 5);

    auto *group = new QButtonGroup(m_textRow);
    // The stored value is the point size that is sent (30, 24 or 18), while the number given to
    // kSizeStyle is just the pixel size of the caption.
    rowButton(m_textRow, group, 93, 30, kSizeStyle.arg(18), tr("Big"));
    rowButton(m_textRow, group, 121, 24, kSizeStyle.arg(16), tr("Normal"))->setChecked(true);
    rowButton(m_textRow, group, 149, 18, kSizeStyle.arg(14), tr("Small"));
    connect(group, QOverload<QAbstractButton *>::of(&QButtonGroup::buttonClicked), this,
            &KyDocumentPopupTool::onGroupFontSizeChange);
    return m_textRow;
}

QWidget *KyDocumentPopupTool::createShapeRow()
{
    m_shapeRow = new QWidget(this);
    m_shapeRow->setObjectName(QStringLiteral("shapeRow"));
    m_shapeRow->setFixedSize(100, 20);
    auto *group = new QButtonGroup(m_shapeRow);
    // The values 2, 1 and 0 stand for circle, rectangle and line;
    // KyDocumentToolBar::onGraphChanged picks its icon by the same numbers, so change both
    // together.
    rowButton(m_shapeRow, group, 0, 2, kCircleStyle)->setObjectName(QStringLiteral("btCircle"));
    rowButton(m_shapeRow, group, 30, 1, kRectStyle)->setObjectName(QStringLiteral("btRect"));
    QPushButton *line = rowButton(m_shapeRow, group, 60, 0,
                                  kPictureStyle.arg(QStringLiteral("line.png"), QStringLiteral("line_checked.png"),
                                                    QStringLiteral("line_checked.png")));
    line->setObjectName(QStringLiteral("btLine"));
    // Agrees with m_graph starting at 0.
    line->setChecked(true);
    connect(group, QOverload<QAbstractButton *>::of(&QButtonGroup::buttonClicked), this,
            &KyDocumentPopupTool::onGroupGraphChange);
    return m_shapeRow;
}

// Sends the full set of values for this panel's type, not only the changed one, so a receiver can
// replace its settings as a whole.
void KyDocumentPopupTool::sendSignal()
{
    switch (m_type) {
    case PaintingPen: emit sigPenChanged(m_thickness, m_color); break;
    case PaintingText: emit sigTextChanged(m_font, m_color); break;
    case PaintingGraph: emit sigGraphChanged(m_thickness, m_color, m_graph); break;
    }
}

// Also called when the swatch already checked is clicked again; the same values are then sent once
// more.
void KyDocumentPopupTool::onGroupColorChange(QAbstractButton *bt)
{
    m_color = QColor(bt->property(kValue).toString());
    sendSignal();
}

void KyDocumentPopupTool::onGroupThicknessChange(QAbstractButton *bt)
{
    m_thickness = bt->property(kValue).toInt();
    sendSignal();
}

void KyDocumentPopupTool::onGroupFontSizeChange(QAbstractButton *bt)
{
    m_font.setPointSize(bt->property(kValue).toInt());
    sendSignal();
}

void KyDocumentPopupTool::onGroupGraphChange(QAbstractButton *bt)
{
    m_graph = bt->property(kValue).toInt();
    sendSignal();
}

void KyDocumentPopupTool::onBtBoldClicked(bool checked)
{
    // Only these two weights are sent; KyDocumentToolBar::onTextChanged tells them apart with a
    // threshold between 50 and 75.
    m_font.setWeight(checked ? 75 : 50);
    sendSignal();
}

void KyDocumentPopupTool::onBtItalicClicked(bool checked)
{
    m_font.setStyle(checked ? QFont::StyleItalic : QFont::StyleNormal);
    sendSignal();
}

void KyDocumentPopupTool::onBtUnderlineClicked(bool checked)
{
    m_font.setUnderline(checked);
    sendSignal();
}

// Clicking elsewhere takes activation away and so closes the panel. It is hidden, not destroyed,
// so its choices are still there next time; the event then goes on to the base class.
bool KyDocumentPopupTool::event(QEvent *event)
{
    if (event->type() == QEvent::WindowDeactivate)
        hide();
    return QWidget::event(event);
}
