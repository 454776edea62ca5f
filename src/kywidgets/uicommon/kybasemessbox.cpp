/*
 * Provides the shell of a message box: a shadowed body with a green title bar, a close button and
 * an empty centre. The constructor creates the children, lets placeChildren lay them out, and then
 * positions the window over its parent or on the primary screen. ChangeSize uses the same layout
 * method later, so both give the same arrangement. Mouse events go to m_drag together with the
 * title height. Closing deletes the box, so it must be created with new.
 */
#include "kybasemessbox.h"
#include "kycompositing.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

namespace {
constexpr int kTitleHeight = 40;
constexpr int kMargin = 10;
}

KYBaseMessBox::KYBaseMessBox(int width, int height, QWidget *parent)
    : QWidget(parent)
{
    // width and height mean the body; the window is larger by kMargin on each side, which leaves
    // room for the shadow.
    setFixedSize(width + 2 * kMargin, height + 2 * kMargin);
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    setWindowModality(Qt::WindowModal);
    KyCompositing::setTranslucentWindow(this);
    setAttribute(Qt::WA_DeleteOnClose);

    m_mainWidget = new QWidget(this);
    m_mainWidget->setObjectName(QStringLiteral("MainWidget"));
    // The selector names the object, so the transparent background does not spread to the child
    // widgets.
    m_mainWidget->setStyleSheet(QStringLiteral("QWidget#MainWidget{background-color:transparent;}"));
    KyMsgBoxParts::addShadow(m_mainWidget);
    m_titleWidget = new QWidget(m_mainWidget);
    m_titleWidget->setStyleSheet(QStringLiteral(
        "QWidget{border-style:solid;border-width:0px;border-top-left-radius: 4px;"
        "border-top-right-radius:4px;background:#03C386;}"));
    m_titleLabel = new QLabel(m_titleWidget);
    m_titleLabel->setAlignment(Qt::AlignVCenter);
    m_titleLabel->setStyleSheet(KyMsgBoxParts::titleLabelStyle(17));
    m_closeButton = new QPushButton(m_titleWidget);
    m_closeButton->setStyleSheet(KyMsgBoxParts::closeButtonStyle());
    connect(m_closeButton, &QPushButton::clicked, this, &KYBaseMessBox::OnCloseWindow);
    m_centreWidget = new QWidget(m_mainWidget);
    m_centreWidget->setStyleSheet(QStringLiteral(
        "QWidget{border-style:solid;border-width:0px;border-bottom-left-radius:4px;"
        "border-bottom-right-radius:4px;background-color:#ffffff;}"));
    placeChildren(width, height);

    if (parent) {
        const QPoint origin = parent->mapToGlobal(QPoint(0, 0));
        move(origin.x() + parent->width() / 2 - width / 2, origin.y() + parent->height() / 2 - height / 2);
    } else if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        move(available.width() / 2 - width / 2, available.height() / 2 - height / 2);
    }
}

// For a body of 300 x 200, the title label runs from x = 15 to 255, the close button from 272 to
// 290, and the centre gets the 160 pixels below the title. The height has to exceed kTitleHeight
// to leave any centre.
void KYBaseMessBox::placeChildren(int width, int height)
{
    m_mainWidget->setGeometry(kMargin, kMargin, width, height);
    m_titleWidget->setGeometry(0, 0, width, kTitleHeight);
    m_titleLabel->setGeometry(15, 0, width - 60, kTitleHeight);
    m_closeButton->setGeometry(width - 28, kTitleHeight / 2 - 9, 18, 18);
    m_centreWidget->setGeometry(0, kTitleHeight, width, height - kTitleHeight);
}

void KYBaseMessBox::SetTitle(QString title)
{
    m_titleLabel->setText(title);
}

void KYBaseMessBox::ChangeSize(int width, int height)
{
    if (m_mainWidget->size() == QSize(width, height))
        return;
    // The window is resized but not moved, so its top left corner stays and it grows to the right
    // and downwards.
    setFixedSize(width + 2 * kMargin, height + 2 * kMargin);
    placeChildren(width, height);
}

void KYBaseMessBox::OnCloseWindow()
{
    close();
}

void KYBaseMessBox::mousePressEvent(QMouseEvent *event)
{
    m_drag.press(this, event, kTitleHeight);
    QWidget::mousePressEvent(event);
}

void KYBaseMessBox::mouseMoveEvent(QMouseEvent *event)
{
    m_drag.move(this, event, kTitleHeight);
    QWidget::mouseMoveEvent(event);
}

void KYBaseMessBox::mouseReleaseEvent(QMouseEvent *event)
{
    m_drag.release(event);
    QWidget::mouseReleaseEvent(event);
}
