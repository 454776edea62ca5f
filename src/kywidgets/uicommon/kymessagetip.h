#pragma once

#include "kywidgets_export.h"

#include <QWidget>

class QLabel;

// A dark rounded toast with white text, centred over an anchor widget at a vertical
// offset, hidden or closed 3000 ms after it is shown.
class KYWIDGETS_EXPORT KyMessageTip : public QWidget
{
    Q_OBJECT
public:
    explicit KyMessageTip(QWidget *parent = nullptr);

    void setAutoClose(bool autoClose);
    void setYOffset(int offset);
    void showText(const QString &text, QWidget *anchor, bool autoHide = true);
    void posChange(QWidget *anchor);

private:
    QLabel *m_label = nullptr;
    bool m_autoClose = true;
    int m_yOffset = 100;
};
