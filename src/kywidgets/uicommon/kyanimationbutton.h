#pragma once

#include "kywidgets_export.h"

#include <QPushButton>

class QLabel;
class QPropertyAnimation;

// A push button whose text slides 10 pixels left and uncovers a small picture while
// the mouse is over it; green with white text, or white with grey text.
class KYWIDGETS_EXPORT KyAnimationButton : public QPushButton
{
    Q_OBJECT
public:
    explicit KyAnimationButton(QWidget *parent = nullptr, bool whiteStyle = false);

    void setText(const QString &text);
    void setDisabled(bool disabled);

protected:
    bool event(QEvent *event) override;

private:
    QLabel *m_pictureLabel = nullptr;
    QLabel *m_textLabel = nullptr;
    int m_textWidth = 0;
    int m_textHeight = 0;
    QPropertyAnimation *m_enterAnimation = nullptr;
    QPropertyAnimation *m_leaveAnimation = nullptr;
    bool m_whiteStyle = false;
    bool m_hovered = false;
    bool m_hoverOff = false;
};
