/*
 * Declares the message bar and the icon kinds it can show. A caller normally uses showTip and
 * stopTip; the sizing methods are public for those who fill the label themselves and must then
 * keep label width, icon and bar width in step.
 */
#pragma once

#include "kywidgets_export.h"

#include <QPoint>
#include <QWidget>

class QGraphicsOpacityEffect;
class QHBoxLayout;
class QLabel;
class QPauseAnimation;
class QPropertyAnimation;
class QSequentialAnimationGroup;
class RotatableIcon;

// A dark, semi-transparent bar with an optional status icon and a one-line white
// text; showTip fades it in, keeps it and fades it out, showNormalTip keeps it.
class KYWIDGETS_EXPORT MessageTipBar : public QWidget
{
    Q_OBJECT
public:
    enum Icon { NoIcon = 0, Loading = 1, Warning = 2, Complete = 3, Error = 4 };
    Q_ENUM(Icon)

    explicit MessageTipBar(QWidget *parent = nullptr);

    // The point is in screen coordinates and marks the middle of the bar's top edge.
    void showTip(const QString &text, Icon icon, const QPoint &point);
    void showNormalTip(const QString &text);
    void stopTip();
    void setIcon(Icon icon);
    void setTipPixmap(const QPixmap &pixmap);
    // Milliseconds; fadeMs applies to the fade in and to the fade out.
    void setDuration(int fadeMs, int stayMs);
    void setTipLabelWidth(const QString &text);
    QString updateText(const QString &text, int width, const QFont &font);
    // Call it after the label's width and the icon have changed, as it reads both.
    void updateWidth();
    // The label stays owned by the bar.
    QLabel *getTipLabel() const;

private slots:
    void animationFinished();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QString withDesktopWord(const QString &text) const;

    QSequentialAnimationGroup *m_group = nullptr;
    QPropertyAnimation *m_fadeIn = nullptr;
    QPropertyAnimation *m_fadeOut = nullptr;
    QPauseAnimation *m_pause = nullptr;
    int m_fadeMs = 400;
    int m_stayMs = 5000;
    QLabel *m_tipLabel = nullptr;
    QLabel *m_iconLabel = nullptr;
    QGraphicsOpacityEffect *m_opacity = nullptr;
    // Read in showEvent, so it has to be set before the bar is shown.
    QPoint m_showPoint;
    QHBoxLayout *m_layout = nullptr;
    RotatableIcon *m_spinner = nullptr;
};
