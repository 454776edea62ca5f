#pragma once

#include "kywidgets_export.h"
#include "msgboxparts.h"

#include <QWidget>

class QLabel;
class QPushButton;

// A window-modal frameless box of a given size with a green title strip; derived
// boxes fill its centre widget. Deleted when it closes.
class KYWIDGETS_EXPORT KYBaseMessBox : public QWidget
{
    Q_OBJECT
public:
    KYBaseMessBox(int width, int height, QWidget *parent = nullptr);

    void SetTitle(QString title);
    void ChangeSize(int width, int height);

protected slots:
    virtual void OnCloseWindow();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

    QWidget *m_mainWidget = nullptr;
    QWidget *m_titleWidget = nullptr;
    QWidget *m_centreWidget = nullptr;
    QLabel *m_titleLabel = nullptr;
    QPushButton *m_closeButton = nullptr;
    KyMsgBoxParts::TitleDrag m_drag;

private:
    void placeChildren(int width, int height);
};
