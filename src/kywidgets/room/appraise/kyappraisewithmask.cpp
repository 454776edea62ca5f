/*
 * Runs the evaluation as a frameless dialog over the available screen area. addAppraiseView checks
 * the address and creates or redirects the form; it has to run before the dialog is shown, because
 * showEvent places only a form that already exists. Each way of ending emits closeAppraise and
 * then sets m_closeAllowed, without which closeEvent refuses to close.
 */
#include "kyappraisewithmask.h"

#include "kyappraiseview.h"
#include "uicommon/pmmessagebox.h"
#include "uicommon/qlightboxwidget.h"
#include "webview/kywebview.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDebug>
#include <QScreen>
#include <QTimer>

namespace {

const int kViewWidth = 533;
const int kViewHeight = 491;

} // namespace

KYAppraiseWithMask::KYAppraiseWithMask(QWidget *parent)
    : QDialog(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("KYAppraiseWithMask"));
    resize(764, 496);
    setStyleSheet(QStringLiteral("#KYAppraiseWithMask{border-image:url(:/img/appraiseBackground.png);}"));
    setWindowTitle(QCoreApplication::translate("KYAppraiseWithMask", "Form"));
    setWindowTitle(tr("TekoClient"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    m_lightBox = new QLightBoxWidget(this, false);
    m_lightBox->hide();
}

// The flag is appended with "&", so the url must already carry a query.
void KYAppraiseWithMask::addAppraiseView(bool activeWritten, const QString &url, int unused)
{
    Q_UNUSED(unused)
    const QString address = url + QStringLiteral("&ActiveWritten=")
                            + (activeWritten ? QStringLiteral("true") : QStringLiteral("false"));
    // The service's address may carry credentials in its query: the log gets the rest.
    qDebug() << "About to show appraise via url: "
             << QUrl(url, QUrl::TolerantMode).toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery);
    const QString scheme = QUrl(url, QUrl::TolerantMode).scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        // Only a web page of the service is loaded: anything else is skipped, as the
        // user would skip a page that does not load.
        qWarning() << "appraise: the address is no http(s) address, the evaluation is skipped; scheme:" << scheme;
        // Queued on the event loop, so the caller gets back from this call before closeAppraise is
        // emitted.
        QTimer::singleShot(0, this, &KYAppraiseWithMask::onCloseAppraise);
        return;
    }
    // The form is built and connected once; a later address only navigates it, so its signals are
    // not connected twice.
    if (!m_view) {
        m_view = new KYAppraiseView(address, this);
        connect(m_view, &KYAppraiseView::closeAppraise, this, &KYAppraiseWithMask::onCloseAppraise);
        connect(m_view, &KYAppraiseView::loadError, this, &KYAppraiseWithMask::onViewLoadError);
    } else {
        m_view->webView()->setUrl(QUrl(address, QUrl::TolerantMode));
    }
}

bool KYAppraiseWithMask::canShow(const QDateTime &end) const
{
    return KYAppraiseView::canShow(end);
}

void KYAppraiseWithMask::showEvent(QShowEvent *event)
{
    // Each showing locks the dialog again, so one that has already ended can serve another
    // evaluation.
    m_closeAllowed = false;
    const QScreen *holder = screen();
    const QRect available = holder ? holder->availableGeometry() : QRect(0, 0, width(), height());
    setFixedSize(available.size());
    move(available.topLeft());
    if (m_view) {
        // setFixedSize has already changed width() and height(). On a 1920x1040 area at scale 1
        // this gives 960 - 266.5, cut to 693, and 520 - 245.5, cut to 274.
        const int x = static_cast<int>(width() / 2 - kViewWidth * m_scaleX * 0.5);
        const int y = static_cast<int>(height() / 2 - kViewHeight * m_scaleY * 0.5);
        m_view->move(x, y);
        m_view->setSize(QSize(static_cast<int>(kViewWidth * m_scaleX), static_cast<int>(kViewHeight * m_scaleY)));
        // The light box is a child of the same dialog, so the form has to be raised above it to
        // stay uncovered.
        m_view->raise();
        m_lightBox->show();
        m_view->show();
    }
    QDialog::showEvent(event);
}

void KYAppraiseWithMask::closeEvent(QCloseEvent *event)
{
    if (!m_closeAllowed) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void KYAppraiseWithMask::reject()
{
    // Escape ends the evaluation as the page's own close does: the caller waits for
    // closeAppraise.
    if (m_closeAllowed) {
        // QDialog::closeEvent calls reject() on a visible dialog, so an allowed close() arrives
        // here. Without this branch onCloseAppraise would return early and the dialog would stay
        // open.
        QDialog::reject();
        return;
    }
    onCloseAppraise();
}

void KYAppraiseWithMask::onCloseAppraise()
{
    if (m_closeAllowed)
        return; // already ended

    emit closeAppraise();
    m_closeAllowed = true;
    close();
}

void KYAppraiseWithMask::onViewLoadError()
{
    const int answer = PmMessageBox::critical(nullptr, tr("error"), tr("Evaluation Page Loading Failure"),
                                              tr("Skip evaluation"), tr("Reload"));
    // 1 stands for the second button, Reload; every other answer skips the evaluation.
    if (answer == 1) {
        m_view->reload();
        return;
    }
    emit closeAppraise();
    m_closeAllowed = true;
    close();
}
