/*
 * Carries one KyFaceInfo, given at construction or later through setFaceInfo, and hands it back
 * through faceInfo. It overrides mouse press, enter and leave, and declares a faceSelected signal
 * that takes a shortcut string.
 */
#pragma once

#include "kychatutil.h"
#include "kywidgets_export.h"

#include <QLabel>

class QMovie;

// One emoticon of the pop-up: still until the mouse is over it.
class KYWIDGETS_EXPORT KyFaceLabel : public QLabel
{
    Q_OBJECT
public:
    explicit KyFaceLabel(QWidget *parent = nullptr);
    KyFaceLabel(const KyFaceInfo &face, QWidget *parent = nullptr);

    void setFaceInfo(const KyFaceInfo &face);
    KyFaceInfo faceInfo() const { return m_face; }

signals:
    void faceSelected(QString shortcut);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    KyFaceInfo m_face;
    QMovie *m_movie = nullptr;
};
