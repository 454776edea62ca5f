#pragma once

#include "kywidgets_export.h"

#include <QPixmap>
#include <QWidget>

class Ui_MessageTip;

// A frameless, translucent tip with a picture background, an optional time text,
// a tip text and a button that hides it.
class KYWIDGETS_EXPORT MessageTip : public QWidget
{
    Q_OBJECT
public:
    explicit MessageTip(QWidget *parent = nullptr);
    ~MessageTip() override;

    void setBackgroundPixmap(const QPixmap &pixmap);
    void setTimeLabelText(const QString &text);
    void setTipsLabelText(const QString &text);
    void setTipLabelFont(const QString &styleSheet);
    void setTimeLabelFont(const QString &styleSheet);
    void setTipLabelWidth(int width);
    void setTipButtonVisible(bool visible);

private slots:
    void on_pushButton_clicked();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Ui_MessageTip *form = nullptr;
    QPixmap m_background;
};
