// What the classroom window passes between its panels, the signaling client and the
// media line: documents and page turns, thumbnails, the tool column's dialogs, the
// accompaniment, the screenshot, the enlarged video, camera and network states,
// media errors and the log upload request.
#include "kymainwindow.h"
#include "kymainwindow_p.h"

#include "room/kyaudiomanagewidget.h"
#include "room/taskbar/kyaudioplayerbar.h"
#include "kydevicemanager.h"
#include "room/devicesetting/kydevicesettingwindow.h"
#include "room/document/kydocumentmanagewidget.h"
#include "room/document/kydocumenttoolbar.h"
#include "room/document/kydocumentwidget.h"
#include "kymediamanager.h"
#include "room/kynetworkstatuswindow.h"
#include "kyoption.h"
#include "kysignalhandle.h"
#include "room/document/kythumbnaillist.h"
#include "room/kytitlewidget.h"
#include "kyuserinfo.h"
#include "room/kyvideoareawidget.h"
#include "uicommon/kyuserfolders.h"
#include "uicommon/pmmessagebox.h"
#include "room/screenshot/screenshot.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStackedWidget>
#include <QTimer>

namespace {

// The page of a shared document follows its share this much later.
constexpr int kPageAfterShareMs = 1500;

// Page links of a document record: a JSON array (as a list or as JSON text).
QStringList pageLinks(const QVariant &value)
{
    QStringList links;
    // A variant holding JSON text gives an empty list here, so the text is parsed below. The
    // string ["a","b"] then yields two links, while text that is not a JSON array leaves the
    // result empty.
    QVariantList list = value.toList();
    if (list.isEmpty() && value.canConvert<QString>()) {
        const QJsonDocument doc = QJsonDocument::fromJson(value.toString().toUtf8());
        if (doc.isArray())
            list = doc.array().toVariantList();
    }
    for (const QVariant &v : qAsConst(list))
        links << v.toString();
    return links;
}

} // namespace

// ---- documents to the room ---------------------------------------------------------

void KyMainWindow::OnSendOpenDoc(QVariantMap aoVariantMap)
{
    if (isleaving() || !d->signalHandle)
        return;
    const QString id = aoVariantMap.value(QStringLiteral("id")).toString();
    const QString url = aoVariantMap.value(QStringLiteral("url")).toString();
    const int size = aoVariantMap.value(QStringLiteral("iSize")).toInt();
    const bool white = aoVariantMap.value(QStringLiteral("white")).toBool();
    const bool ppt = aoVariantMap.value(QStringLiteral("ppt")).toBool();
    const QStringList links = pageLinks(aoVariantMap.value(QStringLiteral("jsonArry")));
    qDebug() << "share document" << id << "with" << links.size() << "page links";
    // The white flag wins over ppt: a record with both set goes out as type 0, one with only ppt
    // as 1, and one with neither as 2.
    const int type = white ? 0 : (ppt ? 1 : 2);
    d->signalHandle->whiteboardCreateDoc(id, QString(), QString(), QString(), url, size, type, links);
    // The share's page follows, unless a page of the document went out meanwhile: a
    // turn made in the meantime stands.
    d->pageSentSinceShare.remove(id);
    // Each share gets its own timer, which carries its own id and record, so sharing a second
    // document does not cancel the page still due for the first. As a child of the window, a
    // pending timer dies with it.
    QTimer *timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    connect(timer, &QTimer::timeout, this, [this, timer, id, aoVariantMap] {
        // This runs inside the timer's own signal, so the timer may only be deleted once control
        // is back in the event loop.
        timer->deleteLater();
        if (!d->pageSentSinceShare.contains(id))
            OnSendPageChanged(aoVariantMap);
    });
    timer->start(kPageAfterShareMs);
}

void KyMainWindow::OnSendPageChanged(QVariantMap aoVariantMap)
{
    if (isleaving() || !d->signalHandle)
        return;
    int page = aoVariantMap.value(QStringLiteral("page")).toInt();
    // A record without a page, or with one that does not read as a number, gives 0 and goes out as
    // page 1.
    if (page == 0)
        page = 1;
    const QString id = aoVariantMap.value(QStringLiteral("id")).toString();
    // Both the user's page turns and the delayed page of a share come through here. The mark makes
    // a share timer still waiting for this id drop its page.
    d->pageSentSinceShare.insert(id);
    // A page turn uses the same call as pen data, but with empty data and 2 where pen actions pass
    // 1. It does not touch the pen path, and pen actions leave pageSentSinceShare alone.
    d->signalHandle->whiteboardPaint(QString(), id, page, 2, 0);
}

void KyMainWindow::OnsendPenActionLiveChanged(QString id, QString data, int iCurrPage)
{
    if (isleaving() || !d->signalHandle)
        return;
    d->signalHandle->whiteboardPaint(data, id, iCurrPage, 1, 0);
}

// ---- document area and thumbnails -----------------------------------------------------

void KyMainWindow::onItemClicked(QString id)
{
    d->documentWidget->changeDoc(id);
}

void KyMainWindow::onItemRemove(QString id)
{
    d->documentWidget->removeItem(id);
}

void KyMainWindow::onPptImageChanged(QImage image)
{
    d->thumbnailList->itemImageChanged(image);
}

void KyMainWindow::onHtmlAdd(QString url, bool isPpt, QString docId, QVariantList arry, int iSize, QString docName)
{
    d->documentWidget->addDoc(docId, arry, iSize, docName, url, isPpt, false);
}

void KyMainWindow::openDocumentDialog()
{
    if (isleaving())
        return;
    if (KyDocumentManageWidget *box = d->documentBox())
        runBox(box);
}

void KyMainWindow::onShowAudio()
{
    if (isleaving())
        return;
    if (KyAudioManageWidget *box = d->audioBox())
        runBox(box);
}

// ---- accompaniment ---------------------------------------------------------------------------

void KyMainWindow::onPlayAudio(QString file)
{
    if (isleaving())
        return;
    KyMediaManager *media = KyMainWindowPrivate::media();
    // The previous accompaniment is closed before the new file starts. Volume and mute come from
    // the bar, so the new file begins with what the controls already show.
    if (media) {
        media->closeAv();
        media->playAv(file.toUtf8().toStdString(), d->audioPlayerBar->getVolume(), d->audioPlayerBar->getMute());
    }
    KyAudioPlayerBar *bar = d->audioPlayerBar;
    bar->playAudio(file);
    // The mute control appears only while this side is publishing; without a media manager the bar
    // still opens, but with the control hidden.
    bar->setMuteVisible(media && media->isPublishing());
    // At the bottom of the document area, above its page bar, whatever the area
    // holds (a page or the enlarged video) and wherever the window takes it: over the
    // page, never over the teacher's page bar or the columns beside the area.
    QWidget *area = d->documentWidget;
    // The page bar is looked up by object name, so renaming that widget would make findChild
    // return null here.
    bar->followArea(area, area->findChild<QWidget *>(QStringLiteral("pagenatorLayout")));
    bar->raise();
    bar->show();
}

void KyMainWindow::onCloseAudio()
{
    qDebug() << "KyMainWindow::onCloseAudio";
    // The media manager is fetched anew for each action and may be absent; the accompaniment
    // controls then do nothing.
    if (KyMediaManager *media = KyMainWindowPrivate::media())
        media->closeAv();
}

void KyMainWindow::onPauseAudio(bool bPause)
{
    if (KyMediaManager *media = KyMainWindowPrivate::media())
        media->pauseAv(bPause);
}

void KyMainWindow::onAudioSeekChanged(int pos)
{
    if (KyMediaManager *media = KyMainWindowPrivate::media())
        media->avSeekChanged(pos);
}

void KyMainWindow::onAudioVolumeChanged(int mixVolume)
{
    if (KyMediaManager *media = KyMainWindowPrivate::media())
        media->setAvVolume(mixVolume);
}

void KyMainWindow::onValueChanged(int pos, int duration)
{
    d->audioPlayerBar->onValueChanged(pos, duration);
}

void KyMainWindow::setMicrophoneMute(bool mute)
{
    if (KyDeviceManager *devices = KyMainWindowPrivate::devices())
        devices->setMicrophoneMute(mute);
}

// ---- screenshot -----------------------------------------------------------------------------

void KyMainWindow::onCutPicture()
{
    if (isleaving())
        return;
    // A second request while a capture is open brings that one forward, so there is one capture
    // and one sig_close connection at a time.
    if (d->screenShot) {
        d->screenShot->raise();
        d->screenShot->show();
        return;
    }
    // It has no parent, so the window does not delete it; onDealScreenShot must do so once
    // sig_close arrives.
    d->screenShot = new ScreenShot;
    d->screenShot->raise();
    d->screenShot->show();
    connect(d->screenShot.data(), &ScreenShot::sig_close, this, &KyMainWindow::onDealScreenShot);
}

void KyMainWindow::onDealScreenShot(int type)
{
    ScreenShot *shot = d->screenShot;
    // Only type 0 takes the picture. Any other type skips to the cleanup below and discards the
    // capture.
    if (type == 0 && shot) {
        const QPixmap picture = shot->getCapturePix();
        QClipboard *clipboard = QApplication::clipboard();
        clipboard->setPixmap(picture, QClipboard::Clipboard);
        // Only macOS has a find buffer; elsewhere this is false and the normal clipboard is
        // enough.
        if (clipboard->supportsFindBuffer())
            clipboard->setPixmap(picture, QClipboard::FindBuffer);
        // Both folder names go through tr, so the place of the pictures depends on the language in
        // use.
        const QString folder = KyUserFolders::desktop() + QLatin1Char('/') + tr("kaiyo") + QLatin1Char('/') + tr("Capture");
        if (!QDir(folder).exists())
            KyOption::mkPath(folder);
        if (!picture.isNull()) {
            const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy_MM_dd_hh_mm_ss"));
            // The first picture of a second is named stamp.png, the next stamp_1.png, then
            // stamp_2.png, up to the first free name.
            QString name = folder + QLatin1Char('/') + stamp + QStringLiteral(".png");
            // A second picture within the same second must not replace the first.
            for (int n = 1; QFileInfo::exists(name); ++n)
                name = folder + QLatin1Char('/') + stamp + QStringLiteral("_%1.png").arg(n);
            if (picture.save(name)) {
                showMessageTip(tr("Photos have been stored locally%1").arg(name), MessageTipBar::NoIcon);
            } else {
                qWarning() << "screenshot could not be saved to" << name;
            }
        }
    }
    // The capture is still emitting sig_close at this point, so its deletion has to wait for the
    // event loop.
    if (shot)
        shot->deleteLater();
    // Cleared at once, so that a new request builds a fresh capture instead of raising the one
    // about to be deleted.
    d->screenShot = nullptr;
}

// ---- video, camera, settings -------------------------------------------------------------------

void KyMainWindow::onDealChangeVideo(bool max)
{
    QWidget *stacked = d->documentWidget->getStackedWidget();
    if (max) {
        exchangeVideoWidget(d->videoAreaWidget, stacked);
        d->documentWidget->addWidget(d->videoAreaWidget);
        d->documentToolBar->setEnabled(false);
    } else {
        // This mirrors the branch above: the arguments trade places and addWidget gets the page
        // stack back. A change to one branch needs its counterpart in the other.
        exchangeVideoWidget(stacked, d->videoAreaWidget);
        d->documentWidget->addWidget(stacked);
        // Going back does not simply enable the tools: for an assistant they stay disabled.
        d->documentToolBar->setEnabled(role() != Global::Assistant);
    }
    d->documentWidget->adjustSize();
    d->videoAreaWidget->adjustSize();
    d->documentWidget->setViewMinimal(max);
}

void KyMainWindow::onCameraStateChange(bool bLocal, bool bEnable)
{
    // An assistant has no camera to publish here. The local flag instead picks whose stream is
    // started or stopped: the teacher's when true, the student's when false.
    if (role() == Global::Assistant) {
        d->videoAreaWidget->startOrStopAssistantStream(bEnable, bLocal ? Global::Teacher : Global::Student);
        return;
    }
    if (bLocal) {
        if (bEnable)
            d->videoAreaWidget->startPublishCamera();
        else
            d->videoAreaWidget->stopPublishCamera();
    } else {
        if (bEnable)
            d->videoAreaWidget->onPlayStreamStart();
        else
            d->videoAreaWidget->onPlayStreamStop();
    }
}

void KyMainWindow::onSettingsButtonClicked(QPoint point)
{
    if (isleaving())
        return;
    auto *settings = new KyDeviceSettingWindow((d->roomStates & RoomInClass) != 0, this);
    // The window's right edge lands 60 pixels right of the point: with x 1000 and a width of 400
    // it starts at 660 and ends at 1060.
    settings->move(point.x() - settings->width() + 60, point.y() + 30);
    settings->show();
    settings->activateWindow();
}

// ---- network state ----------------------------------------------------------------------------

void KyMainWindow::onNetworkState(Global::NetworkState state)
{
    // While the media connection is down, every reported state counts as bad, so a good
    // measurement cannot hide the lost connection.
    if (!d->signalState)
        state = Global::NetworkBad;
    // The flag keeps a network that swings between good and bad from repeating the tip.
    if (state == Global::NetworkBad && !d->weakNetworkTipShown) {
        d->weakNetworkTipShown = true;
        showMessageTip(tr("The lack of power in the network may affect the quality of documents and calls"),
                MessageTipBar::Warning);
    }
    // The state is stored after the override above, so a pop-up opened later shows the same as the
    // title bar.
    d->networkState = state;
    d->titleWidget->updateNetworkState(state);
    if (d->networkStatusWindow)
        d->networkStatusWindow->updateNetworkStatus(state);
}

void KyMainWindow::onNetworkStatusAction(QPoint point, bool show)
{
    if (show) {
        if (!d->networkStatusWindow) {
            KyNetworkStatusWindow *popup = new KyNetworkStatusWindow(this);
            d->networkStatusWindow = popup;
            connect(popup, &KyNetworkStatusWindow::sigClosed, this, [this, popup] {
                // The pop-up may have been hidden and replaced before its close signal comes; the
                // comparison keeps an old one from clearing the pointer to its successor.
                if (d->networkStatusWindow == popup)
                    d->networkStatusWindow = nullptr;
                popup->deleteLater();
            });
        }
        // The pop-up opens with what the title bar shows, not a state of its own.
        onNetworkState(d->networkState);
        KyNetworkStatusWindow *popup = d->networkStatusWindow;
        // Centred under the point: with x 500 and a width of 200 the left edge is at 400.
        popup->move(point.x() - popup->width() / 2, point.y());
        popup->show();
    } else if (d->networkStatusWindow) {
        KyNetworkStatusWindow *popup = d->networkStatusWindow;
        // Cleared before the deferred deletion, so state updates arriving in between no longer go
        // to this pop-up.
        d->networkStatusWindow = nullptr;
        popup->deleteLater();
    }
}

// ---- media connection ---------------------------------------------------------------------------

void KyMainWindow::updateSignalState(bool ok)
{
    qDebug() << "media connection" << (ok ? "up" : "down");
    // This must be set before onNetworkState runs, which reads it: with the old value a recovery
    // would still be turned into a bad state.
    d->signalState = ok;
    // A restored connection counts as great until the next network report says otherwise.
    onNetworkState(ok ? Global::NetworkGreat : Global::NetworkBad);
}

void KyMainWindow::onRepublish()
{
    updateSignalState(true);
    showMessageTip(tr("reconnect success"), MessageTipBar::Complete);
}

void KyMainWindow::onMediaDisconnect()
{
    // The state goes first, so the weak-network tip it may raise comes before this message and not
    // after it.
    updateSignalState(false);
    showMessageTip(tr("Network reconnect failed, trying again..."), MessageTipBar::Error);
}

void KyMainWindow::onDisconnectSignal()
{
    updateSignalState(false);
    showMessageTip(tr("Network reconnecting, Please wait in patient"), MessageTipBar::Loading);
}

void KyMainWindow::onConnectSignal()
{
    updateSignalState(true);
    showMessageTip(tr("network reconnect successful"), MessageTipBar::Complete);
}

// ---- errors and panel messages ---------------------------------------------------------------------

void KyMainWindow::onShowMessageBox(QString title, QString text, int type)
{
    if (isleaving())
        return;
    // The number is cast straight to the box's icon type, so callers must pass values of that
    // enum. The one box is reused, and a new message replaces the text of the last.
    d->messageBox->setIcon(PmMessageBox::Icon(type));
    d->messageBox->setTitleText(title);
    d->messageBox->setText(text);
    d->messageBox->show();
}

void KyMainWindow::onHandleError(QString title, QString text, int type)
{
    // This runs even while the window is leaving; only the message box is skipped then.
    onStartOrStopFinished();
    onShowMessageBox(title, text, type);
}

void KyMainWindow::OnUploadlog()
{
    // The tip goes up before the signal is emitted, so it says nothing about how the upload ends.
    showMessageTip(tr("Escalation request succeeded"), MessageTipBar::NoIcon);
    emit signaluploadlog();
}

void KyMainWindow::updateUpSpeed(long up)
{
    // The number is passed on unconverted, so the caller must deliver it in the unit the title bar
    // expects.
    d->titleWidget->updateUpSpeed(up);
}

void KyMainWindow::updateDownSpeed(long down)
{
    d->titleWidget->updateDownSpeed(down);
}
