/*
 * Shows small pop-up windows that delete themselves on closing, so they must be created with new
 * and not be used afterwards. The base class builds the translucent window, the white body and the
 * triangle. The message class adds a text and either a button or a timer, places itself under the
 * anchor and shows itself at the end of its constructor; the text follows through SetText.
 */
#include "cwidgettoppopup.h"
#include "kycompositing.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

CWidgetTopPopup::CWidgetTopPopup(int w, int h, QWidget *parent)
    : QWidget(parent)
{
    // The extra 20 pixels leave a margin of 10 around the body, as wide as the shadow's blur
    // radius.
    setFixedSize(w + 20, h + 20);
    setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_DeleteOnClose);
    KyCompositing::setTranslucentWindow(this);

    m_body = new QWidget(this);
    m_body->setGeometry(10, 10, w, h);
    m_body->setStyleSheet(QStringLiteral("QWidget{background-color:rgb(255,255,255);border-radius:2px;}"));
    auto *shadow = new QGraphicsDropShadowEffect(m_body);
    shadow->setBlurRadius(10);
    shadow->setColor(Qt::black);
    shadow->setOffset(0, 0);
    m_body->setGraphicsEffect(shadow);

    m_triangle = new QLabel(this);
    // The triangle ends at y = 10, where the body begins. For w = 200 the window is 220 wide and
    // the triangle starts at x = 104.
    m_triangle->setGeometry(width() / 2 - 6, 4, 12, 6);
    m_triangle->setStyleSheet(QStringLiteral(
        "QLabel{background-color:rgba(0,0,0,0);background-image:url(:/widgetsimage/top_triangle.png);"
        "background-repeat:no-repeat;}"));
}

bool CWidgetTopPopup::event(QEvent *event)
{
    if (event->type() == QEvent::WindowDeactivate)
        close();
    return QWidget::event(event);
}

CWidgetTopPopupMessage::CWidgetTopPopupMessage(int w, int h, QWidget *anchor, bool withButton,
                                               QWidget *parent)
    : CWidgetTopPopup(w, h, parent)
{
    m_textLabel = new QLabel(m_body);
    m_textLabel->setGeometry(0, 0, w, h);
    m_textLabel->setStyleSheet(QStringLiteral(
        "QLabel{border-style:solid;border-width:0px;background:transparent;font-size:16px;color:#424242;}"));
    m_textLabel->setAlignment(Qt::AlignCenter);
    if (withButton) {
        m_textLabel->setGeometry(0, 0, w, h - 35);
        m_button = new QPushButton(m_body);
        m_button->setGeometry(w / 2 - 50, h - 35, 100, 30);
        m_button->setStyleSheet(
            QStringLiteral("QPushButton{border-style:solid;border-width:0px;border-radius:2px;"
                           "background-color:#03C386;background-repeat:no-repeat;")
            + QString(33, QLatin1Char(' ')) + QStringLiteral("font-size:14px;color:#ffffff;}")
            + QString(23, QLatin1Char(' ')) + QStringLiteral("QPushButton:hover{background-color:#29D49E;}"));
        m_button->setText(tr("I know"));
        connect(m_button, &QPushButton::clicked, this, &CWidgetTopPopupMessage::OnBtIknowClicked);
    } else {
        // With this as context object, the timer does nothing if the pop-up is destroyed earlier.
        QTimer::singleShot(3000, this, &CWidgetTopPopupMessage::OnBtIknowClicked);
    }
    QPoint position;
    // Centres the whole window, margin included, below the anchor: an anchor 100 wide and a window
    // 220 wide give x = -60 relative to the anchor. Without an anchor the position stays (0, 0).
    if (anchor)
        position = anchor->mapToGlobal(QPoint(anchor->width() / 2 - width() / 2, anchor->height()));
    move(position);
    show();
    activateWindow();
}

void CWidgetTopPopupMessage::SetText(QString text)
{
    m_textLabel->setText(text);
}

void CWidgetTopPopupMessage::OnBtIknowClicked()
{
    close();
}

bool CWidgetTopPopupMessage::event(QEvent *event)
{
    // Calls QWidget::event below, not the base pop-up's, so a pop-up with a button stays open when
    // it loses activation.
    if (!m_button && event->type() == QEvent::WindowDeactivate)
        close();
    return QWidget::event(event);
}
