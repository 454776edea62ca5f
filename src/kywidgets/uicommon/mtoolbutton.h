/*
 * Declares a tool button that takes over painting, hover and mouse handling from QToolButton and
 * keeps its own state for them: the pictures cut from a strip, the pop-up flags, the arrow
 * geometry and a time line. The strip's path and picture count are Q_PROPERTYs, so a style sheet
 * can set them through qproperty-pixmapPath and qproperty-pixmapNums, as code can through the
 * setters.
 */
#pragma once

#include "kywidgets_export.h"
#include "pixmaputils.h"

#include <QCursor>
#include <QTimeLine>
#include <QToolButton>

class QPushButton;

// A borderless tool button with state pictures cut from a strip, an optional arrow
// zone or arrow button, pop-up hooks and a centred text.
class KYWIDGETS_EXPORT MToolButton : public QToolButton
{
    Q_OBJECT
    Q_PROPERTY(QString pixmapPath READ pixmapPath WRITE setPixmapPath)
    Q_PROPERTY(int pixmapNums READ pixmapNums WRITE setPixmapNums)
public:
    explicit MToolButton(QWidget *parent = nullptr);

    void setPixmap(const QPixmap &strip, int n);
    void setPixmapPath(const QString &path);
    QString pixmapPath() const;
    void setPixmapNums(int count);
    int pixmapNums() const;
    void setButtonStatus(int status);
    void setPopupEnabled(bool enabled);
    void setArrowEnabled(bool enabled);
    void setArrowSize(const QSize &size);
    void setArrowButtonEnabled(bool enabled);
    void setArrowPixmap(const QPixmap &pixmap);
    QPixmap convertGray(const QPixmap &pixmap);

signals:
    void rightClicked();
    void leftPressed();
    void arrowClicked();

public slots:
    void popupHide();
    void onPopupShow();

private slots:
    void frameChanged(int frame);
    void finished();
    void onToggled(bool checked);

protected:
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void loadPixmapFile();
    void stopTimeLine(QTimeLine::Direction direction);
    // True only while pop-ups are enabled and one is marked open; with m_popupEnabled false, a
    // leftover m_popupOpen has no effect here.
    bool holdsPopup() const { return m_popupEnabled && m_popupOpen; }

    KyPixmap::StatePictures m_pictures;
    QColor m_textColor = QColor(QStringLiteral("#646464"));
    QCursor m_normalCursor;
    QPushButton *m_arrowButton = nullptr;
    bool m_popupEnabled = false;
    bool m_popupOpen = false;
    bool m_arrowEnabled = false;
    QSize m_arrowSize;
    QRect m_arrowRect;
    QString m_pixmapPath;
    int m_pixmapNums = 0;
    // Held by value, so it dies with the button, before the QToolButton part is torn down, and
    // needs no delete.
    QTimeLine m_timeLine;
};
