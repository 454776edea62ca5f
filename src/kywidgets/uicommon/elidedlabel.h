#pragma once

#include "kywidgets_export.h"

#include <QLabel>

// A label that shows its text cut to its width with an ellipsis and the full text
// as tool tip.
class KYWIDGETS_EXPORT ElidedLabel : public QLabel
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)
public:
    explicit ElidedLabel(QWidget *parent = nullptr, Qt::WindowFlags f = Qt::WindowFlags());
    explicit ElidedLabel(const QString &text, QWidget *parent = nullptr,
                         Qt::WindowFlags f = Qt::WindowFlags());

    QString text() const;

public slots:
    void setText(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void elide();

    QString m_fullText;
};
