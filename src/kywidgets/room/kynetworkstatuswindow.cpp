/*
 * Shows the network quality and the two transfer rates in labels placed at fixed positions in the
 * pop-up's body. The constructor builds the labels, gives them a first state through both update
 * methods, then connects the rate slot to the current vendor's media manager. The quality does not
 * come over that connection: the owner passes it in through updateNetworkStatus. Hiding the window
 * is reported with sigClosed.
 */
#include "kynetworkstatuswindow.h"

#include "kymediamanager.h"
#include "kyvendormanager.h"
#include "vendor.h"

#include <QDebug>
#include <QEvent>
#include <QLabel>

namespace {
QLabel *makeLabel(QWidget *parent, const QRect &geometry, const QString &style, const QString &text = QString())
{
    auto *label = new QLabel(text, parent);
    label->setGeometry(geometry);
    label->setStyleSheet(style);
    return label;
}

QString arrowStyle(const QString &picture)
{
    return QStringLiteral("background-image: url(%1); background-repeat: no-repeat;").arg(picture);
}
} // namespace

KyNetworkStatusWindow::KyNetworkStatusWindow(QWidget *parent)
    : CWidgetTopPopup(250, 100, parent)
{
    // Stays when it loses activation and is not deleted on close: the classroom
    // window disposes of it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    QWidget *b = body();
    const QString grey12 = QStringLiteral("font-size: 12px; color: #757575;");
    m_warningIcon = makeLabel(b, QRect(10, 10, 16, 16),
                              QStringLiteral("border-image: url(:/image/network/fatal.svg);"));
    m_headline = makeLabel(b, QRect(31, 10, 240, 18), QStringLiteral("font-size: 14px; color: #ff0000;"),
                           tr("Too bad! Network instability"));
    m_advice = makeLabel(b, QRect(10, 31, 240, 16), grey12,
                         tr("Please shut down other computer and mobile applications that occupy the network"));
    // Lies over the area of the headline and the advice, so either this label or the warning group
    // may be visible, not both; updateNetworkStatus keeps to that.
    m_stateText = makeLabel(b, QRect(10, 20, 260, 18), QStringLiteral("font-size: 14px; color: #757575;"));
    auto *rule = new QLabel(b);
    rule->setGeometry(10, 55, 230, 1);
    rule->setStyleSheet(QStringLiteral("background: #D7D7D7;"));
    m_uploadArrow = makeLabel(b, QRect(10, 72, 6, 8), QString());
    m_uploadRate = makeLabel(b, QRect(23, 68, 100, 16), grey12);
    m_downloadArrow = makeLabel(b, QRect(110, 73, 6, 8), QString());
    m_downloadRate = makeLabel(b, QRect(123, 68, 100, 16), grey12);

    // Both calls need all the labels above, as neither checks for null.
    updateNetworkStatus(Global::NetworkGreat);
    onUpdateRate(0, 0);

    // Looked up once, here. Without a vendor or media manager nothing is connected and the rates
    // stay at 0KB/s until onUpdateRate is called.
    Vendor *vendor = KyVendorManager::instance()->curVendor;
    KyMediaManager *media = vendor ? vendor->mediaManager() : nullptr;
    if (media)
        connect(media, &KyMediaManager::mediaBandwidth, this, &KyNetworkStatusWindow::onUpdateRate);
}

void KyNetworkStatusWindow::updateNetworkStatus(Global::NetworkState state)
{
    QString upload;
    QString download;
    // Any value other than great or fine counts as bad, so a state added to the enum later gets
    // the red look and the warning text.
    const bool bad = state != Global::NetworkGreat && state != Global::NetworkFine;
    if (state == Global::NetworkGreat) {
        m_stateText->setText(tr("The network is great"));
        upload = QStringLiteral(":/image/network/arrow_upload_green.png");
        download = QStringLiteral(":/image/network/arrow_download_green.svg");
    } else if (state == Global::NetworkFine) {
        m_stateText->setText(tr("Poor! Maybe jammed, delayed, courseware loaded slowly"));
        upload = QStringLiteral(":/image/network/arrow_upload_yellow.png");
        download = QStringLiteral(":/image/network/arrow_download_yellow.svg");
        qDebug() << "网络不稳定!";
    } else {
        upload = QStringLiteral(":/image/network/arrow_upload_red.png");
        download = QStringLiteral(":/image/network/arrow_download_red.svg");
        qDebug() << "网络异常!";
    }
    m_stateText->setVisible(!bad);
    m_warningIcon->setVisible(bad);
    m_headline->setVisible(bad);
    m_advice->setVisible(bad);
    m_uploadArrow->setStyleSheet(arrowStyle(upload));
    m_downloadArrow->setStyleSheet(arrowStyle(download));
}

void KyNetworkStatusWindow::onUpdateRate(long upload, long download)
{
    m_uploadRate->setText(QString::number(upload) + QStringLiteral("KB/s"));
    m_downloadRate->setText(QString::number(download) + QStringLiteral("KB/s"));
}

bool KyNetworkStatusWindow::event(QEvent *event)
{
    // Emitted before the base class handles the event, for close() as well as hide().
    if (event->type() == QEvent::Hide)
        emit sigClosed();
    return QWidget::event(event);
}
