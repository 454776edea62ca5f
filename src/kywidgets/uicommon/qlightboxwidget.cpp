/*
 * Covers a widget with a darkened picture of itself. An event filter on the watched widget
 * triggers refresh() on a resize, and showing the overlay does the same, so the snapshot is taken
 * anew each time.
 */
#include "qlightboxwidget.h"

#include <QChildEvent>
#include <QPainter>

QLightBoxWidget::QLightBoxWidget(QWidget *parent, bool folowToHeadWidget)
    : QDialog(parent)
{
    QWidget *watched = parent;
    if (folowToHeadWidget && parent) {
        QWidget *root = parent;
        while (root->parentWidget())
            root = root->parentWidget();
        setParent(root);
        watched = root;
    }
    if (watched)
        watched->installEventFilter(this);
    setVisible(false);
}

bool QLightBoxWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ChildAdded) {
        auto *childEvent = static_cast<QChildEvent *>(event);
        if (childEvent->child() != this) {
            QWidget *parent = parentWidget();
            // Detaching first is needed because setParent() with the current parent does nothing.
            // Attaching again puts the overlay last among its siblings, above the new child.
            setParent(nullptr);
            setParent(parent);
        }
    }
    if (isVisible() && event->type() == QEvent::Resize)
        refresh();
    return QDialog::eventFilter(watched, event);
}

QPixmap QLightBoxWidget::grabParentWidgetPixmap() const
{
    QWidget *parent = parentWidget();
    return parent ? parent->grab(QRect(QPoint(0, 0), QSize(-1, -1))) : QPixmap();
}

void QLightBoxWidget::refresh()
{
    // show() below leads back here through showEvent(); the flag ends that recursion.
    if (m_refreshing)
        return;
    m_refreshing = true;
    // Hidden first, so that the overlay is not part of its own snapshot.
    hide();
    if (parentWidget())
        resize(parentWidget()->size());
    m_snapshot = grabParentWidgetPixmap();
    show();
    m_refreshing = false;
}

void QLightBoxWidget::showEvent(QShowEvent *event)
{
    refresh();
    QDialog::showEvent(event);
}

void QLightBoxWidget::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.drawPixmap(rect(), m_snapshot);
    // A white pixel (255) comes out at about 35.
    painter.setBrush(QColor(0, 0, 0, 220));
    painter.drawRect(0, 0, width() - 1, height() - 1);
    painter.end();
    QWidget::paintEvent(event);
}
