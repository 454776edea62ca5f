/*
 * Shows the phases of a media line switch in one non-modal box that the process shares through
 * g_messbox. GetSwitchMessBox creates the box on demand, and SetSwitchState then moves it from
 * phase to phase: it goes back to a common baseline and shows only what the new phase needs. After
 * a success a one-second timer counts down and closes the box. The buttons for retrying and for
 * the original line only emit signals, so the phase stays as it is until SetSwitchState is called
 * again. Closing runs through closeBox, which gives up the shared pointer before the window
 * closes.
 */
#include "vendorswitchmessagebox.h"

#include "kyvendormanager.h"

#include <QLabel>
#include <QMovie>
#include <QPushButton>

namespace {
// The box that GetSwitchMessBox hands out, or null. Both closeBox and the destructor clear it; a
// box constructed directly is not recorded here.
VendorSwitchMessageBox *g_messbox = nullptr;

const int kButtonWidth = 121;
const int kButtonHeight = 40;
const QPoint kOldLinePlace(59, 190);
const char kFilledButton[] =
    "QPushButton{border:none;border-radius:2px;background:#03C386;font-size:16px;color:#FFFFFF;}"
    "QPushButton:hover{background:#29D49E;}";
const char kOutlinedButton[] =
    "QPushButton{border:1px solid #03C386;border-radius:2px;background:#FFFFFF;font-size:16px;color:#03C386;}"
    "QPushButton:hover{background:#03C386;color:#FFFFFF;}";

// Makes a label that belongs to parent. The style is read as Latin-1, so it has to stay plain
// ASCII text.
QLabel *textLabel(QWidget *parent, const QRect &geometry, Qt::Alignment alignment, const char *style)
{
    auto *label = new QLabel(parent);
    label->setGeometry(geometry);
    label->setAlignment(alignment);
    label->setStyleSheet(QString::fromLatin1(style));
    return label;
}

QPushButton *button(QWidget *parent, const QString &text, const QPoint &place, const char *style)
{
    auto *b = new QPushButton(text, parent);
    b->setGeometry(QRect(place, QSize(kButtonWidth, kButtonHeight)));
    b->setStyleSheet(QString::fromLatin1(style));
    b->setCursor(Qt::PointingHandCursor);
    // Without focus a button cannot be triggered by a stray Space key, and a click on it leaves
    // the keyboard focus where it was.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}
} // namespace

// Creates the widgets of all phases once, with the phase-dependent ones hidden, and lets
// SetSwitchState choose among them at the end. Later phases move, show or refill these widgets but
// create no new ones.
VendorSwitchMessageBox::VendorSwitchMessageBox(VendorSwitchState state, int line, QWidget *parent)
    : KYBaseMessBox(400, 238, parent)
{
    // Non-modal, so the other windows stay usable while the switch runs.
    setWindowModality(Qt::NonModal);
    SetTitle(tr("Voice line setting"));
    QWidget *content = m_centreWidget;
    const int w = content->width();

    m_loadingLabel = new QLabel(content);
    m_loadingLabel->setObjectName(QStringLiteral("switchLoading"));
    m_loadingLabel->setGeometry(w / 2 - 40, 25, 80, 69);
    m_loadingMovie = new QMovie(QStringLiteral(":/widgetsimage/loading.gif"), QByteArray(), this);
    m_loadingMovie->setScaledSize(QSize(80, 69));
    m_loadingLabel->setMovie(m_loadingMovie);
    m_loadingLabel->hide();

    m_resultIcon = new QLabel(content);
    m_resultIcon->setObjectName(QStringLiteral("switchResultIcon"));
    m_resultIcon->setScaledContents(true);
    m_resultIcon->hide();

    // Heading and detail share this panel, so a phase can shift both texts with a single move.
    m_textPanel = new QWidget(content);
    m_textPanel->setObjectName(QStringLiteral("switchTextPanel"));
    m_textPanel->setGeometry(0, 95, w, 85);
    m_heading = textLabel(m_textPanel, QRect(0, 0, w, 25), Qt::AlignCenter,
                          "QLabel{font-size:20px;color:#494949;background:transparent;}");
    m_heading->setObjectName(QStringLiteral("switchHeading"));
    // The line name is coloured with a font tag, which needs rich text. Whatever goes into this
    // label from outside must therefore be escaped first, as SetSwitchState does with the name.
    m_heading->setTextFormat(Qt::RichText);
    m_detail = textLabel(m_textPanel, QRect(), Qt::AlignHCenter | Qt::AlignTop,
                         "QLabel{font-size:16px;color:#757575;background:transparent;}");
    m_detail->setObjectName(QStringLiteral("switchDetail"));
    m_detail->setWordWrap(true);

    // The failure reasons cover the whole content area of the large size.
    const int panelHeight = m_largeSize.height() - 40;
    m_reasonsPanel = new QWidget(content);
    m_reasonsPanel->setObjectName(QStringLiteral("switchReasonsPanel"));
    m_reasonsPanel->setGeometry(0, 0, m_largeSize.width(), panelHeight);
    const int pw = m_reasonsPanel->width();
    textLabel(m_reasonsPanel, QRect(0, 20, pw, 25), Qt::AlignCenter, "QLabel{font-size:20px;color:#494949;}")
        ->setText(tr("Switch failure"));
    textLabel(m_reasonsPanel, QRect(38, 60, pw - 76, 25), Qt::AlignLeft | Qt::AlignVCenter,
              "QLabel{font-size:16px;color:#494949;}")
        ->setText(tr("Possible reasons for failure:"));
    // panelHeight is 300 - 40 = 260, so this text gets 260 - 60 - 85 = 115 pixels and ends at y
    // 200, just above the buttons at 260 - 55 = 205.
    QLabel *reasons = textLabel(m_reasonsPanel, QRect(38, 85, pw - 76, panelHeight - 60 - 85),
                                Qt::AlignLeft | Qt::AlignTop, "QLabel{font-size:16px;color:#757575;}");
    reasons->setWordWrap(true);
    // The leading paragraph tag makes the label, left at its automatic text format, take the
    // string as rich text. The newline is then mere white space; the end of the paragraph is what
    // separates the two reasons.
    reasons->setText(QStringLiteral("<p style = 'line-height:30px'>")
                     + tr("1.The student version is too low. Please confirm the platform version with the "
                          "students and guide them to update to the latest version after class.")
                     + QStringLiteral("</p>") + QLatin1Char('\n')
                     + tr("2.Network is unstable. Please check the network and switch again."));
    m_reasonsCancelButton = button(m_reasonsPanel, tr("Cancel"), QPoint(59, panelHeight - 55), kFilledButton);
    m_reasonsRetryButton = button(m_reasonsPanel, tr("Reswitch"), QPoint(220, panelHeight - 55), kFilledButton);
    m_reasonsPanel->hide();

    m_oldLineButton = button(content, tr("Switch to original line"), kOldLinePlace, kOutlinedButton);
    m_oldLineButton->setObjectName(QStringLiteral("switchOldLineButton"));
    m_oldLineButton->hide();
    m_retryButton = button(content, tr("Reswitch"), QPoint(220, 190), kFilledButton);
    m_retryButton->setObjectName(QStringLiteral("switchRetryButton"));
    m_retryButton->hide();

    connect(m_oldLineButton, &QPushButton::clicked, this, &VendorSwitchMessageBox::OnBtOldLineClicked);
    connect(m_retryButton, &QPushButton::clicked, this, &VendorSwitchMessageBox::OnBtRetryClicked);
    // The retry button of the reasons panel and the one of the plain failure view share a slot, so
    // receivers of sigRetry cannot tell them apart and need not.
    connect(m_reasonsRetryButton, &QPushButton::clicked, this, &VendorSwitchMessageBox::OnBtRetryClicked);
    connect(m_reasonsCancelButton, &QPushButton::clicked, this, &VendorSwitchMessageBox::OnBtIknowClicked);

    m_countdownTimer.setInterval(1000);
    connect(&m_countdownTimer, &QTimer::timeout, this, &VendorSwitchMessageBox::OnCountdownTimeout);

    // Comes last because it works on the widgets made above. m_state and m_line still hold
    // NoSwitchBox and -1 here, so a real phase is not mistaken for a repeat.
    SetSwitchState(state, line, false);
}

// Covers a box that is destroyed without closeBox, for example together with its parent. The
// comparison matters when an old box dies late: it must not wipe out the pointer to its successor.
VendorSwitchMessageBox::~VendorSwitchMessageBox()
{
    if (g_messbox == this)
        g_messbox = nullptr;
}

QString VendorSwitchMessageBox::lineName(int line) const
{
    return KyVendorManager::instance()->getVendorDisplayName(line);
}

// Sets the baseline for each phase: standard places, both texts visible, and icon, animation,
// reasons and buttons hidden. It undoes the moves of the previous phase, so a branch in
// SetSwitchState only has to state what differs.
void VendorSwitchMessageBox::resetPlaces()
{
    const int w = m_centreWidget->width();
    m_resultIcon->setGeometry(w / 2 - 23, 30, 47, 48);
    m_detail->setGeometry(10, 35, w - 20, 50);
    m_oldLineButton->move(kOldLinePlace);
    m_textPanel->move(0, 95);
    m_heading->show();
    m_textPanel->show();
    m_loadingLabel->hide();
    m_resultIcon->hide();
    m_reasonsPanel->hide();
    m_oldLineButton->hide();
    m_retryButton->hide();
    // Only the two success phases and SwitchNoAnswer show the close button again.
    m_closeButton->hide();
}

// Writes the remaining seconds in colour in front of the closing note, as in "3s Close"; it
// overwrites the detail text.
void VendorSwitchMessageBox::showCountdown()
{
    m_detail->setText(QStringLiteral("<font color = #03C386>%1s</font>").arg(m_countdownSeconds) + tr(" Close"));
}

// Moves the box to a phase. A repeat of the same phase and line is ignored so that the busy
// animation and the texts are left alone, except after a success, where the countdown starts again
// at 3. peerLacksLine has an effect only together with StudentSwitchFailed.
void VendorSwitchMessageBox::SetSwitchState(VendorSwitchState state, int line, bool peerLacksLine)
{
    if (state == m_state && line == m_line && state != SwitchSucceeded && state != StudentSwitched)
        return;
    m_state = state;
    m_line = line;
    if (!isValidSwitchState(state))
        return;
    // A command rather than a view to draw: the box closes and none of the layout work below is
    // needed.
    if (state == NoSwitchBox) {
        closeBox();
        return;
    }

    // Size and places go back to normal before the phase is drawn. From SwitchFailed to
    // SwitchingBySelf, for instance, the height drops from 300 to 238 and both failure buttons
    // disappear.
    ChangeSize(m_normalSize.width(), m_normalSize.height());
    resetPlaces();
    // The line's name comes from the service: text, never markup.
    const QString name = lineName(line).toHtmlEscaped();
    const QString coloured = QStringLiteral("<font color = #03C386>") + name + QStringLiteral("</font>");
    // A countdown left over from an earlier success would otherwise close the box in the middle of
    // the new switch.
    m_countdownTimer.stop();
    switch (state) {
    case SwitchingBySelf:
    case SwitchingByTeacher:
        m_loadingLabel->show();
        m_heading->setText((state == SwitchingBySelf ? tr("We are trying to switch to ")
                                                     : tr("The teacher is trying to switch to "))
                           + coloured);
        m_detail->setText(tr("It takes about a few seconds. Please be patient"));
        break;
    case SwitchSucceeded:
    case StudentSwitched:
        m_resultIcon->setPixmap(QPixmap(QStringLiteral(":/widgetsimage/success.png")));
        m_resultIcon->show();
        m_closeButton->show();
        m_heading->setText(tr("You successfully switch to the line ") + name);
        // Shown at once as 3; the ticks then leave 2, 1, 0 and -1, and the fourth one closes the
        // box, about four seconds after the success.
        m_countdownSeconds = 3;
        showCountdown();
        m_countdownTimer.start();
        break;
    case SwitchNoAnswer:
        // The reasons panel brings its own heading and buttons, so the shared ones are not filled
        // here. raise() puts it on top of the text panel, which resetPlaces has just shown.
        ChangeSize(m_largeSize.width(), m_largeSize.height());
        m_closeButton->show();
        m_textPanel->move(0, 30);
        m_reasonsPanel->show();
        m_reasonsPanel->raise();
        break;
    // This phase has no icon, so the texts move up from y 95 to 59. It shows no button either: the
    // user waits for the next phase.
    case StudentSwitchAccident:
        m_textPanel->move(0, 59);
        m_heading->setText(tr("There was a slight accident in the handover"));
        m_detail->setText(tr("Please wait patiently while the teacher is switching over"));
        break;
    // The three failures share icon, heading and both buttons; only the detail text says which
    // side failed.
    case TeacherSwitchFailed:
    case StudentSwitchFailed:
    case SwitchFailed:
        ChangeSize(m_largeSize.width(), m_largeSize.height());
        m_resultIcon->setPixmap(QPixmap(QStringLiteral(":/widgetsimage/failed.png")));
        m_resultIcon->show();
        m_oldLineButton->show();
        m_retryButton->show();
        m_heading->setText(tr("Switch failure"));
        if (state == TeacherSwitchFailed)
            m_detail->setText(tr("Student switch is successful, but teacher fail to switch,unable to speak "
                                 "normally, please try again"));
        else if (state == StudentSwitchFailed)
            m_detail->setText(tr("Teacher switch is successful, but students fail to switch,unable to speak "
                                 "normally, please try again"));
        else
            m_detail->setText(tr("Unable to speak normally, please try again"));
        if (state == StudentSwitchFailed && peerLacksLine) {
            // The other side cannot build this line at all: only the way back.
            const int w = m_centreWidget->width();
            m_retryButton->hide();
            m_heading->hide();
            m_resultIcon->setPixmap(QPixmap(QStringLiteral(":/widgetsimage/failed_gray.png")));
            m_resultIcon->setGeometry(w / 2 - 23, 40, 48, 48);
            // With one button left, it is centred: at a width of 400 that is (400 - 121) / 2 =
            // 139. resetPlaces takes it back to kOldLinePlace for the next phase.
            m_oldLineButton->move((w - kButtonWidth) / 2, 180);
            // The heading is hidden, so the detail moves up by 10 pixels into its space.
            m_detail->setGeometry(10, 25, w - 20, 50);
            m_detail->setText(tr("The other party’s computer system does not support the line"));
        }
        break;
    default:
        break;
    }
    // The animation runs only in the phases that show its label; elsewhere its frames would be
    // decoded for a hidden widget.
    if (state == SwitchingBySelf || state == SwitchingByTeacher)
        m_loadingMovie->start();
    else
        m_loadingMovie->stop();
}

// Runs once a second after a success. The test is for below zero, so 0 is still displayed for a
// full second before the box closes.
void VendorSwitchMessageBox::OnCountdownTimeout()
{
    --m_countdownSeconds;
    showCountdown();
    if (m_countdownSeconds < 0)
        closeBox();
}

// Only reports the wish; the box keeps its phase until SetSwitchState is called. The button
// returns to its standard place in case the centred single-button view was showing.
void VendorSwitchMessageBox::OnBtOldLineClicked()
{
    emit sigSwitchToOldLine();
    m_oldLineButton->move(kOldLinePlace);
}

void VendorSwitchMessageBox::OnBtRetryClicked()
{
    emit sigRetry();
}

void VendorSwitchMessageBox::OnBtIknowClicked()
{
    closeBox();
}

// Overrides the base class's handler so that this way out also goes through closeBox and clears
// g_messbox.
void VendorSwitchMessageBox::OnCloseWindow()
{
    closeBox();
}

// The common way out for the countdown, the Cancel button, OnCloseWindow and the NoSwitchBox
// command.
void VendorSwitchMessageBox::closeBox()
{
    // A closed box is deleted later; the next switch gets a new box at once.
    if (g_messbox == this)
        g_messbox = nullptr;
    // The timer is a member and lives as long as the box; left running, it would keep ticking on a
    // closed box.
    m_countdownTimer.stop();
    close();
}

// state, line and parent take effect only when a box is created. An existing box is shown with the
// phase it has, so a caller that finds created false must call SetSwitchState itself to change it.
VendorSwitchMessageBox *GetSwitchMessBox(bool &created, VendorSwitchState state, int line, QWidget *parent)
{
    created = false;
    if (!g_messbox) {
        g_messbox = new VendorSwitchMessageBox(state, line, parent);
        created = true;
    }
    g_messbox->show();
    return g_messbox;
}

VendorSwitchState GetSwitchMessBoxState()
{
    return g_messbox ? g_messbox->switchState() : NoSwitchBox;
}

void ShowSwitchMessBox()
{
    if (g_messbox)
        g_messbox->show();
}
