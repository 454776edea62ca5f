/*
 * Shows one emoticon as a still picture that plays while the mouse is over it and pauses when it
 * leaves. A left click emits the shortcut, not the file name.
 */
#include "kyfacelabel.h"

#include <QMouseEvent>
#include <QMovie>

KyFaceLabel::KyFaceLabel(QWidget *parent)
    : QLabel(parent)
{
}

KyFaceLabel::KyFaceLabel(const KyFaceInfo &face, QWidget *parent)
    : QLabel(parent)
{
    setFaceInfo(face);
}

void KyFaceLabel::setFaceInfo(const KyFaceInfo &face)
{
    m_face = face;
    delete m_movie;
    m_movie = new QMovie(face.value(QStringLiteral("fileName")), QByteArray(), this);
    setMovie(m_movie);
    setToolTip(face.value(QStringLiteral("tooltip")));
    // A movie that has not started has no current image, so the first frame is loaded before its
    // size is read.
    m_movie->jumpToFrame(0);
    setFixedSize(m_movie->currentImage().size());
}

void KyFaceLabel::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    emit faceSelected(m_face.value(QStringLiteral("shortcut")));
    event->accept();
}

void KyFaceLabel::enterEvent(QEvent *event)
{
    if (m_movie)
        m_movie->start();
    QLabel::enterEvent(event);
}

void KyFaceLabel::leaveEvent(QEvent *event)
{
    if (m_movie)
        m_movie->setPaused(true);
    QLabel::leaveEvent(event);
}
