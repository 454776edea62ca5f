/*
 * Builds and runs message boxes with an icon, a text and a row of buttons. The static information,
 * warning and critical calls go through runStandard or runCustom, which create a box, fill it, run
 * it with exec and delete it. Both kinds of button end in onButtonClicked, which turns the sender
 * into the result: the flag of a standard button or the index of a custom one. Escape and closing
 * the window give ClosedResult instead. Buttons must be added before a default is chosen, since
 * the default is looked up among them.
 */
#include "pmmessagebox.h"
#include "kycompositing.h"

#include <QCloseEvent>
#include <QFont>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The texts stay untranslated here; QT_TRANSLATE_NOOP only marks them for extraction, and
// createButton translates them when a button is made, in the language then installed.
struct StandardButtonText
{
    PmMessageBox::PmStandardButton button;
    const char *text; // empty: the button has no text
};

// In ascending flag order, which is also the order of the buttons in the row.
const StandardButtonText standardButtonTexts[] = {
    {PmMessageBox::Ok, QT_TRANSLATE_NOOP("PmMessageBox", "OK")},
    {PmMessageBox::Save, QT_TRANSLATE_NOOP("PmMessageBox", "Save")},
    {PmMessageBox::SaveAll, ""},
    {PmMessageBox::Open, QT_TRANSLATE_NOOP("PmMessageBox", "Open")},
    {PmMessageBox::Yes, QT_TRANSLATE_NOOP("PmMessageBox", "Yes")},
    {PmMessageBox::YesToAll, ""},
    {PmMessageBox::No, QT_TRANSLATE_NOOP("PmMessageBox", "No")},
    {PmMessageBox::NoToAll, ""},
    {PmMessageBox::Abort, ""},
    {PmMessageBox::Retry, ""},
    {PmMessageBox::Ignore, ""},
    {PmMessageBox::Close, QT_TRANSLATE_NOOP("PmMessageBox", "Close")},
    {PmMessageBox::Cancel, QT_TRANSLATE_NOOP("PmMessageBox", "Cancel")},
    {PmMessageBox::Discard, QT_TRANSLATE_NOOP("PmMessageBox", "Discard")},
    {PmMessageBox::Help, QT_TRANSLATE_NOOP("PmMessageBox", "Help")},
    {PmMessageBox::Apply, QT_TRANSLATE_NOOP("PmMessageBox", "Apply")},
    {PmMessageBox::Reset, QT_TRANSLATE_NOOP("PmMessageBox", "Reset")},
    {PmMessageBox::RestoreDefaults, ""},
};

QString iconPath(int icon)
{
    switch (icon) {
    case PmMessageBox::Information:
    case PmMessageBox::Question:
        return QStringLiteral(":/uicommon/resources/img/icon_info.png");
    case PmMessageBox::Warning:
        return QStringLiteral(":/uicommon/resources/img/icon_warning.png");
    case PmMessageBox::Critical:
        return QStringLiteral(":/uicommon/resources/img/icon_error.png");
    // Other values give an empty path, which setIcon turns into a null pixmap.
    default:
        return QString();
    }
}

} // namespace

PmMessageBox::PmMessageBox(QWidget *parent)
    : BaseDialog(parent)
{
    initUI();
}

PmMessageBox::PmMessageBox(Icon icon, const QString &title, const QString &text, QWidget *parent)
    : BaseDialog(parent)
{
    setTitleText(title);
    // initUI creates the message label, so it has to run before setText.
    initUI();
    setIcon(icon);
    setText(text);
}

void PmMessageBox::initUI()
{
    KyCompositing::setTranslucentWindow(this);
    setBottomLineVisible(false);
    setTitleIconVisible(false);
    setTitleTextVisible(false);
    setFixedSize(400, 200);
    setButtonWidgetHeight(50);
    auto *center = new QWidget(this);
    auto *layout = new QVBoxLayout(center);
    m_messageLabel = new QLabel(center);
    m_messageLabel->setObjectName(QStringLiteral("messageboxLabel"));
    layout->addWidget(m_messageLabel, 0, Qt::AlignCenter);
    setCenterWidget(center);
}

void PmMessageBox::setIcon(Icon icon)
{
    const QString path = iconPath(icon);
    setTitlePixmap(path.isEmpty() ? QPixmap() : QPixmap(path));
}

void PmMessageBox::setText(const QString &text)
{
    m_messageLabel->setText(text);
    const QFontMetrics metrics{QFont(QStringLiteral("STXihei"))};
    // Text wider than 280 px wraps. The width is measured in STXihei at the default size, not in
    // the label's own font, and boundingRect counts line breaks as ordinary characters, so several
    // short lines are measured as one long one.
    m_messageLabel->setWordWrap(metrics.boundingRect(text).width() > 280);
}

void PmMessageBox::setLabelWidth(int width)
{
    m_messageLabel->setFixedWidth(width);
}

QString PmMessageBox::cancelRoleName(const QString &text) const
{
    // Compares with the translated words, so a custom button labelled the same gets the cancel
    // name too, while Close counts as messageOk. The name lets a style sheet tell the two kinds
    // apart.
    if (text == tr("No") || text == tr("Cancel") || text == tr("Discard"))
        return QStringLiteral("messageCancel");
    return QStringLiteral("messageOk");
}

void PmMessageBox::addStandardButton(PmStandardButtons buttons)
{
    // Walks the table and not the flags, so the row has a fixed order: No | Yes still adds Yes
    // first.
    for (const StandardButtonText &entry : standardButtonTexts) {
        if (buttons.testFlag(entry.button))
            createButton(entry.button);
    }
}

void PmMessageBox::createButton(PmStandardButton which)
{
    if (which == NoButton)
        return;
    QString text;
    // Entries with an empty text, such as YesToAll, and flags outside the table leave the button
    // without text.
    for (const StandardButtonText &entry : standardButtonTexts) {
        if (entry.button == which && entry.text[0] != '\0')
            text = tr(entry.text);
    }
    auto *button = new QPushButton(text, this);
    button->setObjectName(cancelRoleName(text));
    button->setStyleSheet(QStringLiteral("QPushButton:default { color: white }"));
    button->setFocusPolicy(Qt::NoFocus);
    connect(button, &QPushButton::clicked, this, &PmMessageBox::onButtonClicked);
    m_standardButtons.insert(which, button);
    addButton(button);
}

void PmMessageBox::addCustomButton(const QString &text)
{
    // An empty text adds no button and takes up no index.
    if (text.isEmpty())
        return;
    auto *button = new QPushButton(text, this);
    button->setObjectName(cancelRoleName(text));
    button->setFocusPolicy(Qt::NoFocus);
    connect(button, &QPushButton::clicked, this, &PmMessageBox::onButtonClicked);
    m_customButtons.append(button);
    addButton(button);
}

void PmMessageBox::setDefaultButton(PmStandardButton which)
{
    // A button that was not added yields null, which the overload below ignores, so no default is
    // set.
    setDefaultButton(m_standardButtons.value(which));
}

void PmMessageBox::setDefaultButton(QPushButton *button)
{
    if (!button)
        return;
    button->setDefault(true);
    button->setFocus();
}

void PmMessageBox::setDefaultButton(int index)
{
    if (index >= 0 && index < m_customButtons.size())
        setDefaultButton(m_customButtons.at(index));
}

void PmMessageBox::onButtonClicked()
{
    auto *clicked = qobject_cast<QPushButton *>(sender());
    // A custom button is not in the map, so key returns NoButton and the index in m_customButtons
    // becomes the result. Index 0 equals QDialog::Rejected, so callers have to compare numbers and
    // not test for acceptance.
    const PmStandardButton which = m_standardButtons.key(clicked, NoButton);
    if (which != NoButton && m_standardButtons.contains(which)) {
        done(which);
        return;
    }
    done(m_customButtons.indexOf(clicked));
}

void PmMessageBox::reject()
{
    // -1 cannot be mistaken for a custom button's index.
    done(-1);
}

void PmMessageBox::keyPressEvent(QKeyEvent *event)
{
    // The modifiers must be exactly Ctrl. Handling Escape here keeps it from the base class, where
    // QDialog would call reject and give -1.
    const bool controlDot = event->key() == Qt::Key_Period && event->modifiers() == Qt::ControlModifier;
    if (event->key() == Qt::Key_Escape || controlDot) {
        done(ClosedResult);
        return;
    }
    BaseDialog::keyPressEvent(event);
}

void PmMessageBox::closeEvent(QCloseEvent *event)
{
    // Comes before the base call: QDialog's close handling calls reject on a visible dialog, and
    // done has hidden it by then, so ClosedResult is not replaced by -1.
    done(ClosedResult);
    BaseDialog::closeEvent(event);
}

void PmMessageBox::paintEvent(QPaintEvent *)
{
    // Only the styled child widgets show on the translucent background.
}

int PmMessageBox::runAndDelete(PmMessageBox *box)
{
    // exec runs a nested event loop in which the parent may be deleted; guard then turns null and
    // the delete does nothing. box must come from new.
    QPointer<PmMessageBox> guard(box);
    const int result = box->exec();
    // The box may already be gone with its parent; otherwise it is not needed any more.
    delete guard.data();
    return result;
}

int PmMessageBox::runStandard(QWidget *parent, Icon icon, const QString &title, const QString &text,
                              PmStandardButtons buttons, PmStandardButton defaultButton)
{
    auto *box = new PmMessageBox(parent);
    box->setTitleText(title);
    box->setIcon(icon);
    box->setText(text);
    box->addStandardButton(buttons);
    box->setDefaultButton(defaultButton);
    box->buttonEnd();
    return runAndDelete(box);
}

int PmMessageBox::runCustom(QWidget *parent, Icon icon, const QString &title, const QString &text,
                            const QString &firstButton, const QString &secondButton, int defaultButton)
{
    auto *box = new PmMessageBox(parent);
    box->setTitleText(title);
    box->setIcon(icon);
    box->setText(text);
    box->addCustomButton(firstButton);
    box->addCustomButton(secondButton);
    // The index counts added buttons: with firstButton empty and secondButton "Skip", 0 means Skip
    // and 1 sets no default.
    box->setDefaultButton(defaultButton);
    box->buttonEnd();
    return runAndDelete(box);
}

int PmMessageBox::information(QWidget *parent, const QString &title, const QString &text,
                              PmStandardButtons buttons, PmStandardButton defaultButton)
{
    return runStandard(parent, Information, title, text, buttons, defaultButton);
}

int PmMessageBox::warning(QWidget *parent, const QString &title, const QString &text,
                          PmStandardButtons buttons, PmStandardButton defaultButton)
{
    return runStandard(parent, Warning, title, text, buttons, defaultButton);
}

int PmMessageBox::critical(QWidget *parent, const QString &title, const QString &text,
                           PmStandardButtons buttons, PmStandardButton defaultButton)
{
    return runStandard(parent, Critical, title, text, buttons, defaultButton);
}

// Chosen over the flag version when the buttons are given as strings; an empty secondButton makes
// a one-button box.
int PmMessageBox::information(QWidget *parent, const QString &title, const QString &text,
                              const QString &firstButton, const QString &secondButton, int defaultButton)
{
    return runCustom(parent, Information, title, text, firstButton, secondButton, defaultButton);
}

int PmMessageBox::warning(QWidget *parent, const QString &title, const QString &text,
                          const QString &firstButton, const QString &secondButton, int defaultButton)
{
    return runCustom(parent, Warning, title, text, firstButton, secondButton, defaultButton);
}

int PmMessageBox::critical(QWidget *parent, const QString &title, const QString &text,
                           const QString &firstButton, const QString &secondButton, int defaultButton)
{
    return runCustom(parent, Critical, title, text, firstButton, secondButton, defaultButton);
}
