/*
 * Fits a page widget into its parent at the scene's proportions. Show and resize events go through
 * scheduleUpdate, which starts one short timer, and onUpdateSize then computes the size and
 * centres the host. Its own resize raises another resize event and so one more pass, which finds
 * the same size and ends the cycle.
 */
#include "kydocumentadaptwidget.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QStyleOption>
#include <QTimer>

namespace {
const int kFitDelayMs = 10;
}

KyDocumentAdaptWidget::KyDocumentAdaptWidget(QWidget *parent)
    : QWidget(parent)
{
    setMouseTracking(true);
}

void KyDocumentAdaptWidget::setNormalWidget(QWidget *widget)
{
    m_widget = widget;
    if (!widget)
        return;
    QLayout *hosting = layout();
    if (!hosting) {
        hosting = new QHBoxLayout(this);
        hosting->setContentsMargins(0, 0, 0, 0);
    }
    hosting->addWidget(widget);
}

void KyDocumentAdaptWidget::setSceneSize(int w, int h)
{
    m_sceneWidth = w;
    m_sceneHeight = h;
    if (!m_isMax)
        setMaximumSize(w, h);
    if (m_widget)
        m_widget->move(0, 0);
    // Hiding and showing again raises a show event, which schedules a fit.
    if (w < width() && h < height() && isVisible()) {
        hide();
        show();
    }
}

void KyDocumentAdaptWidget::setBackgroundColor(const QColor &color)
{
    m_backgroundColor = color;
    update();
}

// Only stores the flag. Set it before setSceneSize, because a maximum size applied earlier stays
// in force.
void KyDocumentAdaptWidget::setIsMax(bool isMax) { m_isMax = isMax; }
QWidget *KyDocumentAdaptWidget::getWidget() const { return m_widget; }

void KyDocumentAdaptWidget::scheduleUpdate()
{
    // A burst of resizes costs one fitting.
    if (m_updatePending)
        return;
    m_updatePending = true;
    QTimer::singleShot(kFitDelayMs, this, &KyDocumentAdaptWidget::onUpdateSize);
}

void KyDocumentAdaptWidget::onUpdateSize()
{
    m_updatePending = false;
    QWidget *parent = parentWidget();
    // The sizes are divisors below, so zero must not get through.
    if (!parent || m_sceneWidth <= 0 || m_sceneHeight <= 0)
        return;
    const int W = parent->width();
    const int H = parent->height();
    int w = m_sceneWidth;
    int h = m_sceneHeight;
    // Cross products compare the proportions without integer rounding. Scene 1280x720 in parent
    // 800x600: 768000 is not below 576000, so the width limits, giving 800x450 at (0, 75).
    if (W < w || H < h || m_isMax) {
        if (H * w < W * h) {
            w = H * w / h;
            h = H;
        } else {
            h = W * h / w;
            w = W;
        }
    }
    resize(w, h);
    move((W - w) / 2, (H - h) / 2);
    if (m_widget)
        m_widget->move(0, 0);
}

void KyDocumentAdaptWidget::paintEvent(QPaintEvent *)
{
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

void KyDocumentAdaptWidget::resizeEvent(QResizeEvent *event)
{
    scheduleUpdate();
    QWidget::resizeEvent(event);
}

void KyDocumentAdaptWidget::showEvent(QShowEvent *event)
{
    scheduleUpdate();
    QWidget::showEvent(event);
}

void KyDocumentAdaptWidget::mouseMoveEvent(QMouseEvent *) {}
void KyDocumentAdaptWidget::enterEvent(QEvent *) {}
void KyDocumentAdaptWidget::leaveEvent(QEvent *) {}
