/*
 * Shows one video picture at a 4:3 ratio in the middle of whatever space the widget gets, with an
 * optional small video and button laid over it. Resize, move and show events only start a timer;
 * when it fires, updateSize fits the stack into the widget and starts a second timer, which runs
 * onChangeSmallVideo to place the overlays. Frames go straight to the display object and do not
 * change the visible page, which the caller picks with setCurrentIndex.
 */
#include "kycamerawidget.h"
#include "kyvideowidget.h"

#include "uicommon/basestylewidget.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QSvgWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {
const int kLayoutDelayMs = 10;
}

KyCameraWidget::KyCameraWidget(QWidget *parent)
    : QWidget(parent)
{
    initUI();
    // Bursts of resize and move events collapse into one layout pass.
    m_sizeTimer.setSingleShot(true);
    m_sizeTimer.setInterval(kLayoutDelayMs);
    connect(&m_sizeTimer, &QTimer::timeout, this, &KyCameraWidget::updateSize);
    m_smallVideoTimer.setSingleShot(true);
    m_smallVideoTimer.setInterval(kLayoutDelayMs);
    connect(&m_smallVideoTimer, &QTimer::timeout, this, &KyCameraWidget::onChangeSmallVideo);
}

void KyCameraWidget::initUI()
{
    m_stack = new QStackedWidget(this);

    m_placeholder = new BaseStyleWidget(m_stack);
    m_placeholder->setObjectName(QStringLiteral("cameraBack"));
    m_placeholder->setStyleSheet(QStringLiteral("#cameraBack{background:#858585}"));
    m_logo = new QSvgWidget(QStringLiteral(":/res/logo_camera.svg"), m_placeholder);
    m_logo->hide();
    auto *logoLayout = new QVBoxLayout(m_placeholder);
    logoLayout->addWidget(m_logo, 0, Qt::AlignCenter);
    m_stack->addWidget(m_placeholder);

    auto *video = new KyVideoWidget(m_stack);
    m_display = video;
    // The order of the addWidget calls fixes the page numbers: placeholder 0, video 1.
    m_stack->addWidget(m_display->widget());
    m_stack->setCurrentIndex(0);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack, 0, Qt::AlignCenter);
}

void KyCameraWidget::setBackgroundColor(const QString &color)
{
    m_placeholder->setStyleSheet(QStringLiteral("#cameraBack{background:%1;}").arg(color));
}

// The widget is neither reparented nor placed here; it moves at the next overlay pass. It is held
// as a plain pointer, so it must outlive its use here or be replaced with nullptr first.
void KyCameraWidget::setSmallVideo(QWidget *video)
{
    m_smallVideo = video;
}

void KyCameraWidget::setChangeBtn(QPushButton *button)
{
    m_changeButton = button;
}

void KyCameraWidget::setCurrentIndex(int page)
{
    m_stack->setCurrentIndex(page);
}

int KyCameraWidget::currentIndex() const
{
    return m_stack->currentIndex();
}

QWidget *KyCameraWidget::stack() const
{
    return m_stack;
}

void KyCameraWidget::updateSize()
{
    int w = width();
    int h = height();
    // Cross-multiplying compares the two ratios without fractions. For 800 x 450, 450 * 640 =
    // 288000 is less than 800 * 480 = 384000, so the height limits and the width becomes 600. For
    // 300 x 400 the width limits and the height becomes 225.
    if (h * m_aspect.width() < w * m_aspect.height())
        w = h * m_aspect.width() / m_aspect.height();
    else
        h = w * m_aspect.height() / m_aspect.width();
    const QSize size(w, h);
    m_placeholder->setFixedSize(size);
    m_display->widget()->setFixedSize(size);
    m_stack->setFixedSize(size);
    // The layout centres the resized stack only once control is back in the event loop, so the
    // overlays wait for that before reading its geometry.
    m_smallVideoTimer.start();
}

void KyCameraWidget::onImageChanged(QImage image)
{
    m_display->setImage(image);
}

void KyCameraWidget::onChangeSmallVideo()
{
    const QRect stack = m_stack->geometry();
    if (m_smallVideo) {
        // A stack of 600 x 450 gives a small video of 200 x 150, with its upper left corner 400
        // right of and 300 below the stack's corner. The coordinates are this widget's, so the
        // overlays are expected to be its children.
        const int side = stack.width() / 3;
        const int sideHeight = side * 3 / 4;
        m_smallVideo->resize(side, sideHeight);
        m_smallVideo->move(stack.x() + stack.width() - side, stack.y() + stack.height() - sideHeight);
        m_smallVideo->raise();
        m_smallVideo->show();
    }
    if (m_changeButton) {
        m_changeButton->move(stack.x() + 10, stack.y() + 10);
        m_changeButton->show();
        m_changeButton->raise();
    }
    // Based on the full widget height, not the stack's. The division comes first and drops the
    // remainder: 452 gives 90 * 3 = 270.
    const int logoSide = (height() / 5) * 3;
    m_logo->setFixedSize(logoSide, logoSide);
    m_logo->show();
}

void KyCameraWidget::paintEvent(QPaintEvent *)
{
    // Fills the whole widget; the grey stays visible as bars where the centred stack does not
    // reach.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), QColor(0xb7, 0xb7, 0xb7));
}

void KyCameraWidget::scheduleUpdateSize()
{
    // Starting a running timer sets it back to the full delay, so the pass comes after the last
    // event of a burst.
    m_sizeTimer.start();
}

void KyCameraWidget::moveEvent(QMoveEvent *event)
{
    scheduleUpdateSize();
    QWidget::moveEvent(event);
}

void KyCameraWidget::resizeEvent(QResizeEvent *event)
{
    scheduleUpdateSize();
    QWidget::resizeEvent(event);
}

void KyCameraWidget::showEvent(QShowEvent *event)
{
    scheduleUpdateSize();
    QWidget::showEvent(event);
}
