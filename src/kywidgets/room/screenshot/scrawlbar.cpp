/*
 * Builds the tool bar from a table and turns button clicks into one signal that carries the
 * button's id. The constructor walks the table, putting each button into an exclusive group and
 * giving it a tip and a style sheet cut from a picture strip. A click travels from the group's
 * idClicked through onDealScrawlClicked to scrawlType; Cancel and Confirm take the same path, so
 * receivers tell them apart by id. Both setBorderImage overloads read a strip as equally wide
 * states from left to right.
 */
#include "scrawlbar.h"
#include "ui_scrawlbar.h"
#include "scrawlview.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QPixmap>

namespace {

struct ToolButton
{
    // A pointer to member names the form's field, so the table can exist before any bar does.
    QPushButton *Ui_ScrawlBar::*button;
    int id;
    // Source text only; the constructor translates it, under the same context that the table's
    // macro marks it with.
    const char *tip;
    const char *picture;
};

const ToolButton kButtons[] = {
    {&Ui_ScrawlBar::btnMove, SCRAWL_MOVE, QT_TRANSLATE_NOOP("ScrawlBar", "Move"), ":/screenshot/move.png"},
    {&Ui_ScrawlBar::btnRect, SCRAWL_RECT, QT_TRANSLATE_NOOP("ScrawlBar", "Rect"), ":/screenshot/rectangle.png"},
    {&Ui_ScrawlBar::btnRound, SCRAWL_ELLIPSE, QT_TRANSLATE_NOOP("ScrawlBar", "Ellipse"), ":/screenshot/circle.png"},
    {&Ui_ScrawlBar::btnArrow, SCRAWL_ARROW, QT_TRANSLATE_NOOP("ScrawlBar", "Arrow"), ":/screenshot/arrow.png"},
    {&Ui_ScrawlBar::btnMosaic, SCRAWL_MOSAIC, QT_TRANSLATE_NOOP("ScrawlBar", "Mosaic"), ":/screenshot/mosaic.png"},
    {&Ui_ScrawlBar::btnText, SCRAWL_TEXT, QT_TRANSLATE_NOOP("ScrawlBar", "Text"), ":/screenshot/text.png"},
    {&Ui_ScrawlBar::btnCancel, ScrawlBar::CancelId, QT_TRANSLATE_NOOP("ScrawlBar", "Cancel"), ":/screenshot/cancel.png"},
    {&Ui_ScrawlBar::btnConfirm, ScrawlBar::ConfirmId, QT_TRANSLATE_NOOP("ScrawlBar", "Confirm"),
     ":/screenshot/confirm.png"},
};

} // namespace

ScrawlBar::ScrawlBar(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::ScrawlBar)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_TranslucentBackground);
    m_group = new QButtonGroup(this);
    m_group->setExclusive(true);
    for (const ToolButton &b : kButtons) {
        QAbstractButton *button = ui->*(b.button);
        m_group->addButton(button, b.id);
        button->setToolTip(QCoreApplication::translate("ScrawlBar", b.tip));
        setBorderImage(button, QString::fromLatin1(b.picture), 3);
    }
    // Hidden, yet still in the group under its id, so restore() covers it too.
    ui->btnMosaic->hide();
    connect(m_group, &QButtonGroup::idClicked, this, &ScrawlBar::onDealScrawlClicked);
}

ScrawlBar::~ScrawlBar()
{
    // The form object is not a QObject, so no parent frees it.
    delete ui;
}

void ScrawlBar::onDealScrawlClicked(int id)
{
    emit scrawlType(id);
}

void ScrawlBar::restore()
{
    // An exclusive group refuses to uncheck its checked button, so exclusivity is lifted while all
    // are cleared. No scrawlType follows, as idClicked reports clicks only.
    m_group->setExclusive(false);
    const QList<QAbstractButton *> buttons = m_group->buttons();
    for (QAbstractButton *button : buttons)
        button->setChecked(false);
    m_group->setExclusive(true);
}

namespace {

// Insets that pick the k-th of the states laid side by side.
QString stateRule(const QString &templ, const QString &cls, const QString &file, int pictureWidth, int w, int k)
{
    // The first call fills %1 and %2, the next two the lowest places left: %3, the right inset,
    // and %4, the left one. A 90 pixel strip with w 30 and k 1 gives 30 and 30, leaving the middle
    // third.
    return templ.arg(cls, file).arg(pictureWidth - (k + 1) * w).arg(k * w);
}

} // namespace

void ScrawlBar::setBorderImage(QWidget *widget, const QString &picture, int count)
{
    if (picture.contains(QLatin1Char(';'))) {
        const QStringList names = picture.split(QLatin1Char(';'));
        // More than two names leave the widget unstyled.
        if (names.size() == 2)
            setBorderImage(widget, names.at(0), names.at(1), count);
        return;
    }
    const QPixmap pixmap(picture);
    if (pixmap.isNull())
        return;
    if (count < 1 || count > 4)
        count = 4;
    const int pw = pixmap.width();
    // Whole pixels only: 100 columns for 3 states give 33 each, and the last column goes unused. A
    // strip with fewer columns than states gives 0 and is rejected below.
    const int w = pw / count;
    const int h = pixmap.height();
    if (w <= 0 || h <= 0)
        return;
    widget->setFixedSize(w, h);
    const QString cls = QString::fromLatin1(widget->metaObject()->className());
    const QString size = QStringLiteral("%1 { min-width: %2px; max-width: %2px; min-height: %3px; max-height: %3px; }")
                             .arg(cls)
                             .arg(w)
                             .arg(h);
    const QString normal = stateRule(QStringLiteral("%1 {border-image: url(%2) 0 %3 0 %4} \n"), cls, picture, pw, w, 0);
    QString sheet;
    // Among equally specific selectors the last one wins, so hover has to come before pressed. The
    // plain rule may follow hover, because a selector with a state is more specific.
    if (count >= 2)
        sheet += stateRule(QStringLiteral("%1:hover, %1:checked:hover {border-image: url(%2) 0 %3 0 %4} \n"), cls,
                           picture, pw, w, 1);
    sheet += size + normal;
    // With fewer than four states a disabled button has no picture of its own and can fall back to
    // the normal one.
    if (count == 4)
        sheet += stateRule(QStringLiteral("%1:disabled {border-image: url(%2) 0 %3 0 %4} \n"), cls, picture, pw, w, 3);
    if (count >= 3)
        sheet += stateRule(
            QStringLiteral("%1:pressed, %1:checked:pressed, %1:checked {border-image: url(%2) 0 %3 0 %4} \n"), cls,
            picture, pw, w, 2);
    widget->setStyleSheet(sheet);
}

void ScrawlBar::setBorderImage(QWidget *widget, const QString &picture, const QString &checkedPicture, int count)
{
    const QPixmap pixmap(picture);
    if (pixmap.isNull())
        return;
    if (count < 1 || count > 4)
        count = 4;
    // Size and insets come from the first picture alone, so the checked picture needs the same
    // strip layout.
    const int pw = pixmap.width();
    const int w = pw / count;
    const int h = pixmap.height();
    if (w <= 0 || h <= 0)
        return;
    widget->setFixedSize(w, h);
    const QString cls = QString::fromLatin1(widget->metaObject()->className());
    // A single arg call fills the lowest place left, so the checked picture, %5, must come after
    // both insets.
    auto rule = [&](const QString &templ, int k) {
        return templ.arg(cls, picture).arg(pw - (k + 1) * w).arg(k * w).arg(checkedPicture);
    };
    const QString size = QStringLiteral("%1 { min-width: %2px; max-width: %2px; min-height: %3px; max-height: %3px; }")
                             .arg(cls)
                             .arg(w)
                             .arg(h);
    QString sheet;
    if (count >= 2)
        sheet += rule(QStringLiteral("%1:hover {border-image: url(%2) 0 %3 0 %4;} \n"
                                     "%1:checked:hover {border-image: url(%5) 0 %3 0 %4;} \n"),
                      1);
    sheet += size;
    sheet += rule(QStringLiteral("%1 {border-image: url(%2) 0 %3 0 %4;background:rgba(51,53,66,25);} \n"
                                 "%1:checked {border-image: url(%5) 0 %3 0 %4;} \n"),
                  0);
    if (count == 4)
        sheet += rule(QStringLiteral("%1:disabled {border-image: url(%2) 0 %3 0 %4;} \n"
                                     "%1:checked:disabled {border-image: url(%5) 0 %3 0 %4;} \n"),
                      3);
    if (count >= 3)
        sheet += rule(QStringLiteral("%1:pressed {border-image: url(%2) 0 %3 0 %4;} \n"
                                     "%1:checked:pressed {border-image: url(%5) 0 %3 0 %4;} \n"),
                      2);
    widget->setStyleSheet(sheet);
}
