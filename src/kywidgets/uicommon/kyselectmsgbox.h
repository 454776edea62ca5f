#pragma once

#include "kywidgets_export.h"
#include "msgboxparts.h"

#include <QDialog>

class QLabel;
class QPushButton;

// A 380 x 180 question box with a message and a left and a right button; the choice
// arrives through sigLeftBtClicked() / sigRightBtClicked(). Deleted when it closes.
class KYWIDGETS_EXPORT KYSelectMsgBox : public QDialog
{
    Q_OBJECT
public:
    explicit KYSelectMsgBox(QWidget *parent = nullptr);

    void setMessage(const QString &text);
    void setLeftBtText(const QString &text);
    void setRightBtText(const QString &text);
    void showLeftBtOnly();
    void hideCloseBt();

signals:
    void sigLeftBtClicked();
    void sigRightBtClicked();

protected slots:
    virtual void onCloseWindow();
    virtual void onLeftBtClicked();
    virtual void onRightBtClicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

    // Taller layout of the box with a tips line (extraHeight pixels more).
    void setExtraHeight(int extraHeight);
    static void alignToFit(QLabel *label, const QString &text);

    QWidget *m_mainWidget = nullptr;
    QWidget *m_titleWidget = nullptr;
    QWidget *m_centreWidget = nullptr;
    QLabel *m_titleLabel = nullptr;
    QPushButton *m_closeButton = nullptr;
    QLabel *m_messageLabel = nullptr;
    QPushButton *m_leftButton = nullptr;
    QPushButton *m_rightButton = nullptr;
    KyMsgBoxParts::TitleDrag m_drag;
    int m_titleHeight = 32;
};

// The question box 30 pixels taller with a red tips line.
class KYWIDGETS_EXPORT KYSelectMsgBox_2 : public KYSelectMsgBox
{
    Q_OBJECT
public:
    explicit KYSelectMsgBox_2(QWidget *parent = nullptr);

    void SetTips(const QString &text);

private:
    QLabel *m_tipsLabel = nullptr;
};
