#pragma once

#include "kywidgets_export.h"

#include <QWidget>

class QLabel;
class QPushButton;

// A frameless pop-up with a white rounded body, a drop shadow and a small triangle
// at its top centre; deleted when it closes, closed when it loses activation.
class KYWIDGETS_EXPORT CWidgetTopPopup : public QWidget
{
    Q_OBJECT
public:
    CWidgetTopPopup(int w, int h, QWidget *parent = nullptr);

    QWidget *body() const { return m_body; }

protected:
    bool event(QEvent *event) override;

    QWidget *m_body = nullptr;
    QLabel *m_triangle = nullptr;
};

// A pop-up with a centred text under an anchor widget: with an "I know" button, or
// closing by itself after 3000 ms.
class KYWIDGETS_EXPORT CWidgetTopPopupMessage : public CWidgetTopPopup
{
    Q_OBJECT
public:
    CWidgetTopPopupMessage(int w, int h, QWidget *anchor, bool withButton, QWidget *parent = nullptr);

    void SetText(QString text);

protected slots:
    void OnBtIknowClicked();

protected:
    bool event(QEvent *event) override;

private:
    QLabel *m_textLabel = nullptr;
    QPushButton *m_button = nullptr;
};
