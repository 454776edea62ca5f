/*
 * Shows a window of page numbers on a fixed set of reusable buttons and runs a two-step page
 * change. A click, previous, next or a typed number ends in setPagenator with lock set, which
 * renumbers the buttons, checks the chosen one, disables the rest and emits currentPageChanged.
 * The owner then calls setPagenator again with the same page and no lock, which enables the
 * buttons again. The button group's ids are the page numbers, so checkedId tells the selected
 * page, while current remembers the last one chosen and so tells a new choice from a confirmation.
 */
#include "pagenatorwidget.h"
#include "basestylewidget.h"
#include "pagenatorwidget_form.h"

#include <QButtonGroup>
#include <QIntValidator>
#include <QLabel>
#include <QPushButton>

namespace {

// Page numbers 1..top. Unlike a plain QIntValidator it refuses, as it is typed,
// any number above the top of the range, so "60" cannot stand for a total of 50.
class PageNumberValidator : public QIntValidator
{
public:
    PageNumberValidator(int bottom, int top, QObject *parent)
        : QIntValidator(bottom, top, parent)
    {
    }

    State validate(QString &input, int &) const override
    {
        if (input.isEmpty())
            return Intermediate;
        for (const QChar c : qAsConst(input)) {
            if (!c.isDigit() || c.unicode() > '9')
                return Invalid;
        }
        // Nine digits at most fit an int (999999999), so toInt below cannot overflow.
        if (input.size() > 9)
            return Invalid;
        const int value = input.toInt();
        if (value > top())
            return Invalid;
        // With bottom 1 a lone 0 is Intermediate: it may stay in the edit, since 05 counts as 5,
        // but cannot be jumped to.
        if (value < bottom())
            return Intermediate;
        return Acceptable;
    }
};

QLabel *makeGapMark(QWidget *parent)
{
    auto *label = new QLabel(QStringLiteral("..."), parent);
    label->setAlignment(Qt::AlignCenter);
    label->hide();
    return label;
}

} // namespace

PagenatorWidget::PagenatorWidget(QWidget *parent)
    : QWidget(parent)
    , form(new Ui_PagenatorWidget)
{
    form->setupUi(this);
    // Needed before the first text change, because on_pageEdit_textChanged, already connected by
    // setupUi, goes through validator.
    validator = new PageNumberValidator(1, total, this);
    form->pageEdit->setValidator(validator);
    buttonGroup = new QButtonGroup(this);
    buttonGroup->setExclusive(true);
    gapAfterFirst = makeGapMark(this);
    gapBeforeLast = makeGapMark(this);
    buildButtons(9);

    QString text = form->pageEdit->text();
    form->pushButtonGoto->setEnabled(pageValid(text));
    form->pushButtonZoomOut->hide();
    form->pushButtonZoomIn->hide();

    connect(buttonGroup, &QButtonGroup::idClicked, this, &PagenatorWidget::onButtonClicked);
    connect(form->pushButtonPre, &QPushButton::clicked, this, &PagenatorWidget::previous);
    connect(form->pushButtonNext, &QPushButton::clicked, this, &PagenatorWidget::next);
    connect(form->pushButtonZoomOut, &QPushButton::clicked, this, &PagenatorWidget::zoomBig);
    connect(form->pushButtonZoomIn, &QPushButton::clicked, this, &PagenatorWidget::zoomSmall);
}

PagenatorWidget::~PagenatorWidget()
{
    // The form is no QObject and has no parent; its widgets are children of this one and go with
    // it.
    delete form;
}

// Deleting a button also takes it out of the group and the layout, but the gap marks survive and
// are removed and put back by hand. For 9 buttons they land after index 0 and after index 7, just
// before the last. updateUI reads index 1 and n - 2, so count must be at least 2.
void PagenatorWidget::buildButtons(int count)
{
    if (count == pageButtons.size())
        return;
    qDeleteAll(pageButtons);
    pageButtons.clear();
    form->layoutButtons->removeWidget(gapAfterFirst);
    form->layoutButtons->removeWidget(gapBeforeLast);
    for (int i = 0; i < count; ++i) {
        auto *button = new QPushButton(this);
        button->setCheckable(true);
        button->setCursor(Qt::PointingHandCursor);
        buttonGroup->addButton(button, i);
        pageButtons.append(button);
        form->layoutButtons->addWidget(button);
        if (i == 0)
            form->layoutButtons->addWidget(gapAfterFirst);
        if (i == count - 2)
            form->layoutButtons->addWidget(gapBeforeLast);
    }
}

void PagenatorWidget::setPagenator(int totalPages, int page, bool lock)
{
    if (totalPages < 2) {
        hide();
        return;
    }
    total = totalPages;
    const int n = pageButtons.size();
    auto number = [this](int index, int id) {
        QPushButton *button = pageButtons.at(index);
        button->setText(QString::number(id));
        buttonGroup->setId(button, id);
        button->show();
    };
    if (n < total) {
        number(0, 1);
        number(n - 1, total);
        // The middle slots hold n - 2 consecutive pages. With 9 buttons and 50 pages, page 7 gives
        // 2..8, page 44 gives 43..49, and page 20 gives 20 - 3 = 17 and so 17..23, with the page
        // in the centre. An even n has no centre, so the window starts one later.
        int start;
        if (page < n - 1)
            start = 2;
        else if (total + 2 - page < n)
            start = total + 2 - n;
        else
            start = page - (n - 2) / 2 + (n % 2 == 0 ? 1 : 0);
        for (int k = 1; k <= n - 2; ++k)
            number(k, start + k - 1);
    } else {
        for (int k = 1; k <= n; ++k) {
            if (k <= total) {
                number(k - 1, k);
            } else {
                QPushButton *button = pageButtons.at(k - 1);
                // A hidden button stands for no page (ids below -1 are never pages).
                buttonGroup->setId(button, -1 - k);
                button->hide();
            }
        }
    }
    validator->setRange(1, total);
    changePage(page, lock);
    updateUI();
}

QPushButton *PagenatorWidget::shownButton(int page) const
{
    // isHidden reports the button's own flag, so this also works before the bar is on screen, when
    // isVisible would be false.
    for (QPushButton *button : pageButtons) {
        if (!button->isHidden() && buttonGroup->id(button) == page)
            return button;
    }
    return nullptr;
}

int PagenatorWidget::checkedId() const
{
    return buttonGroup->checkedId();
}

void PagenatorWidget::changePage(int page, bool lock)
{
    QPushButton *target = shownButton(page);
    if (!target)
        return;
    const QString pageText = QString::number(page);
    // The owner's confirmation or a click on the current page ends here: the lock is released and
    // nothing is emitted.
    if (page == current) {
        form->pushButtonPre->setEnabled(true);
        form->pushButtonNext->setEnabled(true);
        for (QPushButton *button : qAsConst(pageButtons)) {
            if (button->text() != pageText)
                button->setEnabled(true);
        }
        return;
    }
    current = page;
    target->setChecked(true);
    if (!lock)
        return;
    for (QPushButton *button : qAsConst(pageButtons)) {
        if (button->text() != pageText)
            button->setEnabled(false);
    }
    form->pushButtonPre->setEnabled(false);
    form->pushButtonNext->setEnabled(false);
    // Emitted last: an owner that confirms directly from its slot unlocks the bar, and nothing
    // after this locks it again.
    emit currentPageChanged(checkedId());
}

void PagenatorWidget::updateUI()
{
    const int n = pageButtons.size();
    // A gap mark shows where numbers are skipped: 1 then 17 needs one, 1 then 2 does not.
    gapAfterFirst->setVisible(buttonGroup->id(pageButtons.at(1)) != 2);
    gapBeforeLast->setVisible(n < total && buttonGroup->id(pageButtons.at(n - 2)) != total - 1);
    const int checked = checkedId();
    form->pushButtonPre->setVisible(checked != 1);
    form->pushButtonNext->setVisible(checked != total);
}

void PagenatorWidget::setZoomVisible(bool visible)
{
    form->pushButtonZoomOut->setVisible(visible);
    form->pushButtonZoomIn->setVisible(visible);
}

bool PagenatorWidget::pageValid(QString &text)
{
    int pos = 0;
    return validator->validate(text, pos) == QValidator::Acceptable;
}

void PagenatorWidget::onButtonClicked(int page)
{
    setPagenator(total, page, true);
}

void PagenatorWidget::previous()
{
    setPagenator(total, checkedId() - 1, true);
}

void PagenatorWidget::next()
{
    setPagenator(total, checkedId() + 1, true);
}

void PagenatorWidget::jumpToEdited()
{
    QString text = form->pageEdit->text();
    if (!pageValid(text))
        return;
    bool ok = false;
    const int number = text.toInt(&ok, 10);
    if (ok)
        setPagenator(total, number, true);
}

void PagenatorWidget::on_pageEdit_returnPressed()
{
    jumpToEdited();
}

void PagenatorWidget::on_pushButtonGoto_clicked()
{
    jumpToEdited();
}

void PagenatorWidget::on_pageEdit_textChanged(const QString &text)
{
    // validate takes a non-const reference, so the signal's const text needs a copy.
    QString copy = text;
    form->pushButtonGoto->setEnabled(pageValid(copy));
}

void PagenatorWidget::paintEvent(QPaintEvent *)
{
    BaseStyleWidget::paintStyleSheet(this);
}
