/*
 * Builds the window from nested widgets: a main widget set in by the shadow margin, holding a
 * title strip above a centre area meant for a derived class's contents. The constructor fixes the
 * flags and creates the children, then hands all their geometry to placeChildren(), which
 * changeSize() runs again. Widths and heights passed in are those of the main widget; the margin
 * is added on top. Mouse events go to the drag helper first and then to QWidget.
 */
#include "kybasewindow.h"
#include "kycompositing.h"
#include "kymacwindow.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>

KyBaseWindow::KyBaseWindow(int width, int height, QWidget *parent, bool nativeTitle)
    : QWidget(parent)
    , m_nativeTitle(nativeTitle)
{
    // Needed before any size is worked out. Asked for 800 x 600, the frameless window becomes 820
    // x 620; the native one stays 800 x 600, since it gets no shadow.
    m_shadowMargin = nativeTitle ? 0 : 10;
    setWindowTitle(tr("Teko teaching platform"));
    // One template for both title buttons: %1 takes the icon path when each button is made.
    m_buttonStyle = QStringLiteral(
        "QPushButton{border-style:solid;border-width:0px;border-radius:0px;background-image:url(%1);"
        "background-repeat:no-repeat;background-position:center;}QPushButton:hover{background-color:#41D2A4;}");
    const int m = m_shadowMargin;
    setFixedSize(width + 2 * m, height + 2 * m);

    if (parent) {
        // Global coordinates, because this becomes a top-level window even with a parent, and
        // move() then counts from the screen.
        const QPoint origin = parent->mapToGlobal(QPoint(0, 0));
        move(origin.x() + parent->width() / 2 - width / 2, origin.y() + parent->height() / 2 - height / 2);
    } else if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        move(available.width() / 2 - width / 2, available.height() / 2 - height / 2);
    }

    if (nativeTitle) {
        setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint);
        // Must follow setWindowFlags(), which replaces the whole set of flags and would drop a
        // frameless hint added earlier.
        macFramelessWindowHint(this);
    } else {
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    }
    setWindowModality(Qt::ApplicationModal);
    KyCompositing::setTranslucentWindow(this);

    m_mainWidget = new QWidget(this);
    m_mainWidget->setObjectName(QStringLiteral("MainWidget"));
    m_mainWidget->setStyleSheet(QStringLiteral("QWidget#MainWidget{background-color:transparent;}"));
    if (!nativeTitle) {
        KyMsgBoxParts::addShadow(m_mainWidget);
    }
    m_titleWidget = new QWidget(m_mainWidget);
    m_titleWidget->setStyleSheet(QStringLiteral(
        "QWidget{border-style:solid;border-width:0px;border-top-left-radius: 6px;"
        "border-top-right-radius:4px;background:#03C386;}"));
    auto *logo = new QLabel(m_titleWidget);
    logo->setGeometry(17, 12, 26, 25);
    logo->setStyleSheet(QStringLiteral("QLabel{background-image:url(:/image/logo.png);}"));
    m_titleLabel = new QLabel(m_titleWidget);
    m_titleLabel->setAlignment(Qt::AlignVCenter);
    m_titleLabel->setStyleSheet(KyMsgBoxParts::titleLabelStyle(18));
    m_closeButton = new QPushButton(m_titleWidget);
    m_closeButton->setStyleSheet(m_buttonStyle.arg(QStringLiteral(":/image/close.png")));
    m_closeButton->setCursor(Qt::PointingHandCursor);
    connect(m_closeButton, &QPushButton::clicked, this, &KyBaseWindow::onCloseWindow);
    m_minimizeButton = new QPushButton(m_titleWidget);
    m_minimizeButton->setStyleSheet(m_buttonStyle.arg(QStringLiteral(":/image/minimized.png")));
    m_minimizeButton->setCursor(Qt::PointingHandCursor);
    connect(m_minimizeButton, &QPushButton::clicked, this, &KyBaseWindow::onMinimizedWindow);
    m_centreWidget = new QWidget(m_mainWidget);
    // The name ties the style to this one widget; a plain QWidget rule would pass the white
    // background and corners on to the widgets placed inside.
    m_centreWidget->setObjectName(QStringLiteral("WidgetCentre"));
    m_centreWidget->setStyleSheet(QStringLiteral(
        "QWidget#WidgetCentre{border-style:solid;border-width:0px;border-bottom-left-radius:4px;"
        "border-bottom-right-radius:4px;background-color:#ffffff;}"));
    placeChildren(width, height);
}

// Lays out everything from the inner size, without the margin. For a width of 800 the title label
// spans 50 to 730, the minimise button starts at 740 and the close button at 770.
void KyBaseWindow::placeChildren(int width, int height)
{
    const int m = m_shadowMargin;
    // Centres the 20-pixel buttons in the strip: 50 / 2 - 10 = 15, leaving 15 pixels above and
    // below.
    const int buttonY = m_titleHeight / 2 - 10;
    m_mainWidget->setGeometry(m, m, width, height);
    m_titleWidget->setGeometry(0, 0, width, m_titleHeight);
    // The title may use all the room up to the two buttons at the right.
    m_titleLabel->setGeometry(50, 0, width - 120, m_titleHeight);
    m_closeButton->setGeometry(width - 30, buttonY, 20, 20);
    m_minimizeButton->setGeometry(width - 60, buttonY, 20, 20);
    m_centreWidget->setGeometry(0, m_titleHeight, width, height - m_titleHeight);
}

// Changes only the label in the strip; the window title set in the constructor stays.
void KyBaseWindow::setTitle(QString title)
{
    m_titleLabel->setText(title);
}

void KyBaseWindow::changeSize(int width, int height)
{
    // The main widget has the size without margins, so it compares directly with the arguments.
    if (m_mainWidget->size() == QSize(width, height))
        return;
    setFixedSize(width + 2 * m_shadowMargin, height + 2 * m_shadowMargin);
    placeChildren(width, height);
}

void KyBaseWindow::onCloseWindow()
{
    // Without WA_DeleteOnClose, which this class does not set, closing only hides the window; it
    // lives until its parent or owner deletes it.
    close();
}

void KyBaseWindow::onMinimizedWindow()
{
    if (m_nativeTitle)
        macShowMinimized(this);
    else
        showMinimized();
}

void KyBaseWindow::mousePressEvent(QMouseEvent *event)
{
    m_drag.press(this, event, m_titleHeight);
    QWidget::mousePressEvent(event);
}

void KyBaseWindow::mouseMoveEvent(QMouseEvent *event)
{
    m_drag.move(this, event, m_titleHeight);
    QWidget::mouseMoveEvent(event);
}

void KyBaseWindow::mouseReleaseEvent(QMouseEvent *event)
{
    m_drag.release(event);
    QWidget::mouseReleaseEvent(event);
}
