#pragma once

#include "kywidgets_export.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

// Host of one document page: keeps the hosted widget at the aspect of its scene,
// as large as the parent allows and centred in it.
class KYWIDGETS_EXPORT KyDocumentAdaptWidget : public QWidget
{
    Q_OBJECT
public:
    explicit KyDocumentAdaptWidget(QWidget *parent = nullptr);

    // The widget the host shows; a later one takes the place of the first (a page's
    // browser made again); none: the host shows nothing (its browser is on its way out).
    void setNormalWidget(QWidget *widget);
    void setSceneSize(int w, int h);
    void setBackgroundColor(const QColor &color);
    void setIsMax(bool isMax);
    QWidget *getWidget() const;

public slots:
    void onUpdateSize();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void scheduleUpdate();

    QColor m_backgroundColor = QColor(QStringLiteral("#1b1c1e"));
    int m_sceneWidth = 1;
    int m_sceneHeight = 1;
    QPointer<QWidget> m_widget;
    bool m_isMax = false;
    bool m_updatePending = false;
};
