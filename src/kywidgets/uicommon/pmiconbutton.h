/*
 * Declares a button that shows its content with two child labels and its state with a colour
 * property, which m_animation changes by name.
 */
#pragma once

#include "kywidgets_export.h"

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QPropertyAnimation>

class QLabel;

// A button with a picture above a text and an animated background tint.
class KYWIDGETS_EXPORT PmIconButton : public QAbstractButton
{
    Q_OBJECT
    Q_PROPERTY(QColor backgroundColor READ backgroundColor WRITE setBackgroundColor NOTIFY backgroundColorChanged)
public:
    explicit PmIconButton(QWidget *parent = nullptr);

    void setButtonText(const QString &text);
    void setButtonIcon(const QString &path);
    QString buttonIcon() const;
    void setTextColor(const QColor &color);
    QColor textColor() const;
    void setTextFont(const QFont &font);
    QFont textFont() const;
    void setBackgroundColor(const QColor &color);
    QColor backgroundColor() const;
    // Turns the short tint flash after a click on or off; it starts off.
    void setClickedColorChanged(bool enabled);

signals:
    void backgroundColorChanged();

private slots:
    void onToggled(bool checked);
    void onClicked();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // Invalid until the constructor sets it.
    QColor m_backgroundColor;
    QColor m_textColor;
    QFont m_textFont;
    QString m_iconPath;
    // Held by value and aimed at the button itself, so it is gone before the QAbstractButton part
    // is destroyed.
    QPropertyAnimation m_animation;
    bool m_clickFlash = false;
    QLabel *m_iconLabel = nullptr;
    QLabel *m_textLabel = nullptr;
};
