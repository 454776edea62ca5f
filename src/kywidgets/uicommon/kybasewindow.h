#pragma once

#include "kywidgets_export.h"
#include "msgboxparts.h"

#include <QWidget>

class QLabel;
class QPushButton;

// A fixed-size, application-modal window with a 50-pixel green title area (logo,
// title, minimise, close) above a white centre area; frameless with a 10-pixel
// shadow margin, or under the system title bar made transparent.
class KYWIDGETS_EXPORT KyBaseWindow : public QWidget
{
    Q_OBJECT
public:
    KyBaseWindow(int width, int height, QWidget *parent = nullptr, bool nativeTitle = false);

    void setTitle(QString title);
    void changeSize(int width, int height);

protected slots:
    virtual void onCloseWindow();
    virtual void onMinimizedWindow();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

    QWidget *m_mainWidget = nullptr;
    QWidget *m_titleWidget = nullptr;
    QWidget *m_centreWidget = nullptr;
    QLabel *m_titleLabel = nullptr;
    QPushButton *m_closeButton = nullptr;
    QPushButton *m_minimizeButton = nullptr;
    int m_titleHeight = 50;
    QString m_buttonStyle;
    KyMsgBoxParts::TitleDrag m_drag;
    int m_shadowMargin = 10;
    bool m_nativeTitle = false;

private:
    void placeChildren(int width, int height);
};
