/*
 * Shows the name of the current line on a button of fixed size and swaps it for a loading
 * animation while a switch is under way. SetCurrentLine stores the number and looks up the name in
 * KyVendorManager; SetSwitchState builds on it and blocks clicks until a state that is not busy
 * arrives. Clicks and selections are passed on as signals for the owner to act on.
 */
#include "vendorselectbutton.h"

#include "kyvendormanager.h"
#include "uicommon/cwidgettoppopup.h"

#include <QLabel>
#include <QMovie>
#include <QPushButton>

VendorSelectButton::VendorSelectButton(bool withMenu, int currentLine, QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(130, 40);
    m_button = new QPushButton(this);
    m_button->setObjectName(QStringLiteral("vendorSelectPushButton"));
    m_button->setGeometry(0, 0, width(), height());
    m_button->setFocusPolicy(Qt::NoFocus);
    m_button->setStyleSheet(QStringLiteral(
        "QPushButton{border:none;border-radius:2px;background:rgba(255,255,255,0.1);"
        "font-size:16px;color:#FFFFFF;}"));

    m_nameLabel = new QLabel(m_button);
    m_nameLabel->setObjectName(QStringLiteral("vendorNameLabel"));
    // Shows a name literally even if it contains characters that look like markup.
    m_nameLabel->setTextFormat(Qt::PlainText);
    m_nameLabel->setStyleSheet(QStringLiteral(
        "QLabel{background:transparent;font-size:16px;color:#FFFFFF;}"
        "QLabel:disabled{color:#757575;}"));

    m_busyLabel = new QLabel(this);
    m_busyLabel->setObjectName(QStringLiteral("vendorBusyLabel"));
    m_busyLabel->setStyleSheet(QStringLiteral("border:none;"));
    m_movie = new QMovie(QStringLiteral(":/widgetsimage/btloading.gif"), QByteArray(), this);
    m_busyLabel->setMovie(m_movie);
    m_busyLabel->setScaledContents(true);
    m_busyLabel->hide();

    if (withMenu) {
        m_button->setCursor(Qt::PointingHandCursor);
        m_nameLabel->setGeometry(15, 0, width() - 30, height());
        m_arrowLabel = new QLabel(m_button);
        m_arrowLabel->setObjectName(QStringLiteral("vendorArrowLabel"));
        // Starts at 130 - 28 = 102 and is 13 wide, so it ends 15 pixels from the right edge,
        // matching the name's inset on the left.
        m_arrowLabel->setGeometry(width() - 28, 15, 13, 12);
        m_arrowLabel->setStyleSheet(QStringLiteral(
            "QLabel{background-image:url(:/widgetsimage/downarrow.png);background-repeat:no-repeat;}"
            "QLabel:disabled{background-image:url(:/widgetsimage/downarrow_disabled.png);}"));
        connect(m_button, &QPushButton::clicked, this, &VendorSelectButton::OnBtSelectClicked);
        // Centred in the part left of the arrow: x = 51 - 11 = 40 and y = 20 - 11 = 9.
        m_busyLabel->setGeometry((width() - 28) / 2 - 23 / 2, height() / 2 - 23 / 2, 23, 23);
    } else {
        m_nameLabel->setGeometry(0, 0, width(), height());
        m_nameLabel->setAlignment(Qt::AlignCenter);
        m_busyLabel->setGeometry(width() / 2 - 15, 5, 35, 30);
    }
    m_busyLabel->raise();
    // Comes last because it writes to m_nameLabel.
    SetCurrentLine(currentLine);
}

void VendorSelectButton::showLineName(int line)
{
    m_nameLabel->setText(KyVendorManager::instance()->getVendorDisplayName(line));
}

void VendorSelectButton::SetCurrentLine(int line)
{
    m_currentLine = line;
    showLineName(line);
}

// The line is taken over even when the state is not valid; only the busy look then stays as it
// was.
void VendorSelectButton::SetSwitchState(VendorSwitchState state, int line)
{
    SetCurrentLine(line);
    if (!isValidSwitchState(state))
        return;
    const bool busy = isBusySwitchState(state);
    setEnabled(!busy);
    m_nameLabel->setVisible(!busy);
    m_busyLabel->setVisible(busy);
    if (busy)
        m_movie->start();
    else
        m_movie->stop();
}

// QWidget::setEnabled is not virtual, so a call through a QWidget pointer does not come here. The
// arrow exists only with a menu.
void VendorSelectButton::setEnabled(bool enabled)
{
    m_button->setEnabled(enabled);
    m_nameLabel->setEnabled(enabled);
    if (m_arrowLabel)
        m_arrowLabel->setEnabled(enabled);
}

void VendorSelectButton::ShowVendorSelectMenu(bool, bool)
{
    auto *message = new CWidgetTopPopupMessage(324, 50, this, false, this);
    message->SetText(tr("This device does not currently support switching lines"));
}

void VendorSelectButton::OnBtSelectClicked()
{
    emit SigVendorSelectBtClicked();
}

// The new line is stored before the signal, so receivers already find it current. Selecting the
// same line again emits too.
void VendorSelectButton::OnSelectChange(int nSelectLine)
{
    SetCurrentLine(nSelectLine);
    emit SigVendorSelectChange(nSelectLine);
}
