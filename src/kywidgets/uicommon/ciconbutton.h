/*
 * Keeps one picture per state in m_pictures. Only setPixmap fills them, while the slot and the
 * event handlers just choose among them, so setPixmap has to be called before the button has a
 * picture to show.
 */
#pragma once

#include "kywidgets_export.h"
#include "pixmaputils.h"

#include <QToolButton>

// A tool button whose picture follows its state, cut from one horizontal strip.
class KYWIDGETS_EXPORT CIconButton : public QToolButton
{
    Q_OBJECT
public:
    explicit CIconButton(QWidget *parent = nullptr);

    void setPixmap(const QPixmap &strip, int n);
    QPixmap convertGray(const QPixmap &pixmap);

private slots:
    void onToggled(bool checked);

protected:
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    KyPixmap::StatePictures m_pictures;
};
