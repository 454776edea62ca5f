#pragma once

#include "kywidgets_export.h"

#include <QDialog>
#include <QPixmap>

// A dimming overlay: a snapshot of its parent darkened by black at alpha 220,
// resized and refreshed with the parent.
class KYWIDGETS_EXPORT QLightBoxWidget : public QDialog
{
    Q_OBJECT
public:
    explicit QLightBoxWidget(QWidget *parent, bool folowToHeadWidget = false);

    bool eventFilter(QObject *watched, QEvent *event) override;
    QPixmap grabParentWidgetPixmap() const;

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    bool m_refreshing = false;
    QPixmap m_snapshot;
};
