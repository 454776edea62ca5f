/*
 * Wraps a web view in a frameless, translucent widget and passes the page's closeAppraise and
 * loadError signals straight on to whoever embeds it. Ending or retrying is left to that owner,
 * which can call reload. canShow works without an instance and judges by the server clock.
 */
#include "kyappraiseview.h"
#include "uicommon/kycompositing.h"

#include "kyservertime.h"
#include "webview/kywebview.h"

#include <QCoreApplication>
#include <QDebug>
#include <QVBoxLayout>

KYAppraiseView::KYAppraiseView(const QString &url, QWidget *parent)
    : QWidget(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("KYAppraiseView"));
    resize(400, 334);
    setStyleSheet(QStringLiteral("#KYAppraiseView{border-top-left-radius:3px;border-top-right-radius:3px;}"));
    setWindowTitle(QCoreApplication::translate("KYAppraiseView", "Dialog"));
    KyCompositing::setTranslucentWindow(this);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setMouseTracking(true);

    m_view = new KyWebView(this);
    m_view->setUrl(QUrl(url, QUrl::TolerantMode));
    connect(m_view, &KyWebView::closeAppraise, this, &KYAppraiseView::closeAppraise);
    connect(m_view, &KyWebView::loadError, this, &KYAppraiseView::loadError);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 4);
    layout->addWidget(m_view);
}

void KYAppraiseView::reload()
{
    m_view->reload();
}

void KYAppraiseView::setSize(const QSize &size)
{
    // The minimum makes the frame grow when it is smaller, but would not shrink a larger one.
    m_view->resize(size);
    setMinimumSize(size);
}

bool KYAppraiseView::canShow(const QDateTime &end)
{
    const QDateTime serverTime = QDateTime::fromSecsSinceEpoch(KyServerTime::instance()->getServerTime());
    const qint64 secondsToEnd = serverTime.secsTo(end);
    qDebug() << "serverTime:" << serverTime << "endTime:" << end << "serverTime.secsTo(endTime):" << secondsToEnd;
    // For an end at 20:00:00, 19:45:01 gives 899 and passes, 19:45:00 gives 900 and fails. After
    // the end the difference is negative, so the rest of that day passes too.
    if (end.date() == serverTime.date() && secondsToEnd <= 899) {
        qDebug() << "endTime.date() == serverTime.date()"
                 << "serverTime.secsTo(endTime) < 900";
        return true;
    }
    return false;
}
