#include "kymessagetip.h"
#include "kycompositing.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>

namespace {
constexpr int kToastMs = 3000;
}

KyMessageTip::KyMessageTip(QWidget *parent)
    : QWidget(parent)
{
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_DeleteOnClose);
    KyCompositing::setTranslucentWindow(this);
    auto *outer = new QHBoxLayout(this);
    auto *inner = new QWidget(this);
    inner->setStyleSheet(QStringLiteral(
        "QWidget{border-style:solid;border-width:0px;border-radius:4px;background-color:#2C343A;}"));
    outer->addWidget(inner);
    auto *row = new QHBoxLayout(inner);
    row->setContentsMargins(15, 15, 15, 15);
    m_label = new QLabel(inner);
    m_label->setStyleSheet(QStringLiteral("background:transparent;font-size:18px;color:#ffffff;"));
    row->addStretch();
    row->addWidget(m_label);
    row->addStretch();
}

void KyMessageTip::setAutoClose(bool autoClose)
{
    m_autoClose = autoClose;
}

void KyMessageTip::setYOffset(int offset)
{
    m_yOffset = offset;
}

void KyMessageTip::showText(const QString &text, QWidget *anchor, bool autoHide)
{
    m_label->setText(text);
    // Sized for the text and placed before it shows: the toast never appears first
    // where it was (or at the screen's corner) or off-centre for an earlier text.
    // The label's panel gives the toast's layout its new size at once.
    if (QWidget *panel = m_label->parentWidget())
        panel->updateGeometry();
    adjustSize();
    posChange(anchor);
    show();
    if (autoHide) {
        QTimer::singleShot(kToastMs, this, [this] {
            if (m_autoClose)
                close();
            else
                hide();
        });
    }
}

void KyMessageTip::posChange(QWidget *anchor)
{
    if (!anchor)
        return;
    const QPoint p = anchor->mapToGlobal(QPoint(0, 0));
    move(p.x() + anchor->width() / 2 - width() / 2, p.y() + m_yOffset);
}
