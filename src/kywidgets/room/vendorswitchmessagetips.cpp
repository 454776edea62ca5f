/*
 * Builds a non-modal notice with one fixed message and an ok button. The constructor leaves the
 * text empty and its panel hidden; ShowTips fills and shows it before opening the box, so it is
 * ShowTips and not a bare show() that brings up the message.
 */
#include "vendorswitchmessagetips.h"

#include <QLabel>
#include <QPushButton>

VendorSwitchMessageTips::VendorSwitchMessageTips(QWidget *parent)
    : KYBaseMessBox(400, 238, parent)
{
    setWindowModality(Qt::NonModal);
    SetTitle(tr("Prompt information"));
    QWidget *content = m_centreWidget;
    const int w = content->width();
    m_textPanel = new QWidget(content);
    m_textPanel->setGeometry(0, 20, w, 85);
    m_text = new QLabel(m_textPanel);
    m_text->setObjectName(QStringLiteral("tipsText"));
    m_text->setGeometry(10, 10, w - 20, 50);
    m_text->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_text->setWordWrap(true);
    m_text->setStyleSheet(QStringLiteral("QLabel{font-size:16px;color:#757575;}"));
    m_textPanel->hide();

    auto *buttons = new QWidget(content);
    buttons->setGeometry(0, 120, 400, 50);
    auto *ok = new QPushButton(tr("ok"), buttons);
    ok->setObjectName(QStringLiteral("tipsOkButton"));
    // Centres the 121 pixel button in the 400 pixel strip: (400 - 121) / 2 = 139.
    ok->setGeometry((400 - 121) / 2, 0, 121, 40);
    ok->setCursor(Qt::PointingHandCursor);
    ok->setStyleSheet(QStringLiteral(
        "QPushButton{border:none;border-radius:2px;background:#03C386;font-size:16px;color:#FFFFFF;}"
        "QPushButton:hover{background:#29D49E;}"));
    connect(ok, &QPushButton::clicked, this, &VendorSwitchMessageTips::OnBtIknowClicked);
}

void VendorSwitchMessageTips::ShowTips()
{
    m_text->setText(tr("The student computer system does not support this line, please switch to line 2"));
    m_textPanel->show();
    show();
}

void VendorSwitchMessageTips::OnBtIknowClicked()
{
    close();
}
