// The lesson on this side: starting, pausing, resuming and stopping it, the class
// life-cycle calls of the teacher, and leaving the classroom.
#include "kymainwindow.h"
#include "kymainwindow_p.h"

#include "room/taskbar/kyaudioplayerbar.h"
#include "kydevicemanager.h"
#include "room/document/kydocumentwidget.h"
#include "kymediamanager.h"
#include "kynetworkrequest.h"
#include "kyreportpoint.h"
#include "uicommon/kyselectmsgbox.h"
#include "kyservertime.h"
#include "kysignalhandle.h"
#include "room/kytitlewidget.h"
#include "kyuserinfo.h"
#include "room/kyvideoareawidget.h"
#include "room/screenshot/screenshot.h"
#include "vendor.h"
#include "room/vendorselectbutton.h"
#include "room/vendorswitchmessagebox.h"

#include <QDebug>
#include <QRegularExpression>
#include <QTimer>

namespace {

// A student whose publishing already runs checks the buttons again this much later.
constexpr int kAlreadyPublishingCheckMs = 2000;

// ConfirmStartClass calls this for a resume as well as for a first start, and PauseLive reports
// the end, so a lesson paused once is reported as two start and over pairs.
void reportClassStart(int line)
{
    ST_REPORT_SC args;
    args.curLineIndex = line;
    kyReportPoint::instance()->ReportSC(REPORT_SC_CLASS_START, args);
}

void reportClassOver()
{
    kyReportPoint::instance()->ReportSC(REPORT_SC_CLASS_OVER, ST_REPORT_SC());
}

// Seconds of the lesson that have passed at the server time `now` for a start given
// as decimal Unix seconds: 0 for an empty, unreadable or future start, never more
// than the lesson's length when that is known.
int elapsedLessonSeconds(const QString &startTime, qint64 now)
{
    // At most twelve digits always fit a qint64, so the conversion below cannot overflow; a sign,
    // a decimal point or a letter makes the whole text count as unreadable.
    static const QRegularExpression digits(QStringLiteral("^\\d{1,12}$"));
    const QString text = startTime.trimmed();
    if (text.isEmpty() || !digits.match(text).hasMatch())
        return 0;
    const qint64 start = text.toLongLong();
    // Both values are server seconds: a start of 1700000000 read at 1700000090 gives 90. A start
    // later than now gives a negative difference, which the next check turns into 0.
    qint64 elapsed = now - start;
    if (elapsed < 1)
        return 0;
    const KyCourseInfo &course = KyUserInfo::instance()->courseInfo;
    // The cap is the longer of the planned duration and the timetable span. With 45 minutes (2700
    // s) and a span of 3000 s, an elapsed time of 4000 s is cut to 3000. When neither is known the
    // length stays 0 and no cap applies.
    qint64 length = course.durationMinutes > 0 ? course.durationMinutes * 60 : 0;
    if (course.startTime.isValid() && course.endTime.isValid())
        length = qMax(length, course.startTime.secsTo(course.endTime));
    if (length > 0 && elapsed > length)
        elapsed = length;
    // Without a known lesson length nothing above bounds the value, so it is limited here before
    // the narrowing to int.
    return int(qMin<qint64>(elapsed, std::numeric_limits<int>::max()));
}

} // namespace

// ---- teacher: start, pause, resume --------------------------------------------------

bool KyMainWindow::checkAudioDevices()
{
    // A missing device manager counts as a missing microphone. That check returns first, so the
    // loudspeaker check below can use the pointer, and the teacher sees one box at a time.
    KyDeviceManager *devices = KyMainWindowPrivate::devices();
    const bool noMicrophone = !devices || devices->getMicrophoneList().isEmpty();
    if (noMicrophone) {
        criticalBox(tr("error"), tr("Please insert microphone, then click on the class"));
        return false;
    }
    if (devices->getLoudspeakerList().isEmpty()) {
        criticalBox(tr("error"), tr("Please insert audio, then click on the class"));
        return false;
    }
    return true;
}

void KyMainWindow::on_pushButtonStart_clicked()
{
    // One start at a time: the button stays off until the chain has ended.
    if (isleaving() || d->startPending || !checkAudioDevices())
        return;
    // Once the teacher acts here, a lesson status from the room no longer counts as the answer to
    // this window's join. Pause and resume clear the flag for the same reason.
    d->lessonStatusExpected = false;
    // Taken from the server clock, because elapsedLessonSeconds later subtracts such a start from
    // server time.
    d->start_time = QString::number(KyServerTime::instance()->getServerTime());
    // Must be set before teacherStartClass, which otherwise takes the call for a room being
    // followed and publishes without asking the service. ConfirmStartClass clears it once the
    // start has succeeded.
    d->startRequested = true;
    teacherStartClass();
}

// Shared by a confirmed start or resume and by following the room. It leaves the lesson buttons
// disabled; onStartOrStopFinished enables them again.
void KyMainWindow::teacherPublish()
{
    commonstartClass();
    if (KyMediaManager *media = KyMainWindowPrivate::media())
        media->startLocalPublish();
    d->audioPlayerBar->setMuteVisible(true);
    d->titleWidget->setStopText(tr("quit course 00:00:00"));
    d->titleWidget->setStackedToStop();
}

void KyMainWindow::teacherStartClass()
{
    // Following the room (a re-entry, or the end of a refresh during class): the
    // lesson runs already, the service and the room know of it. A start of the
    // teacher's own, after a refresh too, goes through the service.
    if (!d->startRequested) {
        teacherPublish();
        return;
    }
    qDebug() << "start the lesson on line" << d->nCurrentLine;
    d->titleWidget->setStartEnabled(false);
    // The flags are set before the calls go out, since OnsignalProRs ignores an answer that finds
    // no flag waiting for it.
    d->startPending = true;
    d->finStartPending = true;
    d->finStartFailed = false;
    // Both calls go out together, so their answers may come in either order. Pause and resume
    // differ: there the second call is sent only after the first has succeeded.
    KyNetworkRequest::instance()->ProComRq(PROCOMRQ_PRE_START_LIVE);
    KyNetworkRequest::instance()->ProComRq(PROCOMRQ_FIN_START_LIVE);
}

// Moves the teacher's lesson on by the service's answers, where result 0 means success. Start,
// pause and resume answers count only while their flag waits for them, and the flag is cleared or
// moved on before the lesson changes. The two recording calls have no flag: their success needs no
// action, and their failure matters only while the lesson runs.
void KyMainWindow::OnsignalProRs(int type, int result)
{
    qDebug() << "class life-cycle answer" << type << result;
    if (isleaving())
        return;
    KyNetworkRequest *api = KyNetworkRequest::instance();
    // A running lesson that has not started pausing: what a failed recording or
    // finishing call pauses.
    const bool running = (d->roomStates & RoomInClass) && !(d->roomStates & RoomPaused) && d->pauseAwaiting == 0;
    switch (type) {
    case PROCOMRQ_PRE_START_LIVE:
        if (!d->startPending) {
            qDebug() << "start answer without a start in flight: ignored";
            break;
        }
        // Cleared before the lesson starts, because onStartOrStopFinished keeps the start button
        // off for as long as this flag is set.
        d->startPending = false;
        closeRequestTimeoutBox();
        if (result != 0) {
            // The start failed: what call 4 says no longer matters.
            d->finStartPending = false;
            d->finStartFailed = false;
            // Undoes the disabling in teacherStartClass so that the teacher can try again;
            // ConfirmStartClass then only shows the failure text.
            d->titleWidget->setStartEnabled(true);
            ConfirmStartClass(PROCOMRQ_PRE_START_LIVE, result);
            break;
        }
        ConfirmStartClass(PROCOMRQ_PRE_START_LIVE, 0);
        // Here the finishing call failed before this answer came. The value of running was read
        // before ConfirmStartClass put the room in class, so it cannot be used; requestPause
        // checks the state anew. The pause has to come after the confirmation, as requestPause
        // does nothing outside a lesson.
        if (d->finStartFailed) {
            d->finStartFailed = false;
            ErrorMessageBox(tr("The current live broadcast failed to start, please try again or contact technical "
                               "support!"));
            requestPause();
        }
        break;
    case PROCOMRQ_FIN_START_LIVE:
        if (!d->finStartPending) {
            qDebug() << "finishing answer without a start in flight: ignored";
            break;
        }
        d->finStartPending = false;
        if (result == 0)
            break;
        // Example: call 4 fails while call 1 is still open, so only the flag is set. If call 1
        // then succeeds, the lesson starts, the error is shown and a pause is requested; if call 1
        // fails, the flag is dropped.
        if (d->startPending) {
            // Call 1 has not answered yet: the lesson has not started to pause.
            d->finStartFailed = true;
            break;
        }
        if (running) {
            ErrorMessageBox(tr("The current live broadcast failed to start, please try again or contact technical "
                               "support!"));
            requestPause();
        }
        break;
    case PROCOMRQ_START_RECORD:
    case PROCOMRQ_UPDATE_LIVE_INFO:
        // A failure that arrives when the lesson is already paused or pausing is dropped, because
        // the pause it would ask for is done or under way.
        if (result != 0 && running) {
            ErrorMessageBox(tr("The current live broadcast failed to start, please try again or contact technical "
                               "support!"));
            requestPause();
        }
        break;
    case PROCOMRQ_PRE_PAUSE_LIVE:
        if (d->pauseAwaiting != PROCOMRQ_PRE_PAUSE_LIVE) {
            qDebug() << "pause answer without a pause in flight: ignored";
            break;
        }
        closeRequestTimeoutBox();
        if (result == 0) {
            d->pauseAwaiting = PROCOMRQ_FIN_PAUSE_LIVE;
            // Starting a running timer restarts it, so the second pause call gets the full waiting
            // time and not what the first call left over.
            d->pauseRequestTimer->start();
            api->ProComRq(PROCOMRQ_FIN_PAUSE_LIVE);
        } else {
            // Refused: the teacher is told, and the lesson keeps running.
            d->pauseAwaiting = 0;
            d->pauseRequestTimer->stop();
            ErrorMessageBox(lifeCycleFailureText(result));
        }
        break;
    case PROCOMRQ_FIN_PAUSE_LIVE:
        if (d->pauseAwaiting != PROCOMRQ_FIN_PAUSE_LIVE) {
            qDebug() << "pause answer without a pause in flight: ignored";
            break;
        }
        closeRequestTimeoutBox();
        d->pauseAwaiting = 0;
        d->pauseRequestTimer->stop();
        // Only the success of this second call pauses the lesson on this side. After a refusal the
        // publishing and the clock have not been touched, so the lesson simply goes on.
        if (result == 0)
            PauseLive();
        else
            ErrorMessageBox(lifeCycleFailureText(result));
        break;
    case PROCOMRQ_PRE_RECOVER_LIVE:
        if (d->resumeAwaiting != PROCOMRQ_PRE_RECOVER_LIVE) {
            qDebug() << "resume answer without a resume in flight: ignored";
            break;
        }
        closeRequestTimeoutBox();
        if (result == 0) {
            // The resume waits for the second call now. No timer is started here, since time-outs
            // of start and resume calls arrive through OnSignalStartClassTimeout.
            d->resumeAwaiting = PROCOMRQ_FIN_RECOVER_LIVE;
            api->ProComRq(PROCOMRQ_FIN_RECOVER_LIVE);
        } else {
            d->resumeAwaiting = 0;
            ConfirmStartClass(PROCOMRQ_PRE_RECOVER_LIVE, result);
        }
        break;
    case PROCOMRQ_FIN_RECOVER_LIVE:
        if (d->resumeAwaiting != PROCOMRQ_FIN_RECOVER_LIVE) {
            qDebug() << "resume answer without a resume in flight: ignored";
            break;
        }
        closeRequestTimeoutBox();
        d->resumeAwaiting = 0;
        // Handles both outcomes: a failure shows its text and leaves the lesson paused, while a
        // success publishes again and tells the room.
        ConfirmStartClass(PROCOMRQ_FIN_RECOVER_LIVE, result);
        break;
    default:
        break;
    }
}

void KyMainWindow::requestPause()
{
    // Callers need not check the state themselves. If both recording calls fail, for instance,
    // only one pause request goes out, because the second caller finds pauseAwaiting set.
    if (isleaving() || d->pauseAwaiting != 0 || !(d->roomStates & RoomInClass) || (d->roomStates & RoomPaused))
        return;
    d->lessonStatusExpected = false;
    d->pauseAwaiting = PROCOMRQ_PRE_PAUSE_LIVE;
    d->pauseRequestTimer->start();
    KyNetworkRequest::instance()->ProComRq(PROCOMRQ_PRE_PAUSE_LIVE);
}

void KyMainWindow::onPauseRequestTimeout()
{
    // A time-out that comes after the pause was answered is void, and an open box is not joined by
    // a second one.
    if (isleaving() || d->pauseAwaiting == 0 || d->requestTimeoutBox)
        return;
    qDebug() << "no answer to pause call" << d->pauseAwaiting;
    runRequestTimeoutBox();
    // A late answer closed the box and went on. A pause whose box the user closed
    // still waits: the service may have paused the lesson, so its late answer goes on
    // as any answer does, and the lesson keeps running until then.
}

void KyMainWindow::runRequestTimeoutBox()
{
    // Shown as the service's own text.
    KYSelectMsgBox *box = questionBox(QStringLiteral("网络异常，稍后再试!"), tr("OK"), QString(), false);
    // Stored before the box runs, so that an answer arriving while it is shown can close it. The
    // guarded pointer becomes null when the box is destroyed, which lets a later time-out show a
    // new one.
    d->requestTimeoutBox = box;
    runBox(box);
}

void KyMainWindow::closeRequestTimeoutBox()
{
    if (d->requestTimeoutBox)
        d->requestTimeoutBox->reject();
}

// For failed results only: 1 gives the try-again text and any other value the text for an ended
// course, so a 0 passed here would also read as ended.
QString KyMainWindow::lifeCycleFailureText(int result)
{
    if (result == 1)
        return tr("The current live broadcast failed to start, please try again or contact technical support!");
    return tr("The current course has ended, the live broadcast cannot be started again!");
}

// The common end of a start and a resume. A failure changes nothing but shows its text. On success
// publishing starts first, then the room is told with the message that fits the type, and the
// start is reported.
void KyMainWindow::ConfirmStartClass(int type, int result)
{
    if (result != 0) {
        ErrorMessageBox(lifeCycleFailureText(result));
        return;
    }
    if (isleaving())
        return;
    teacherPublish();
    qDebug() << "lesson start time" << d->start_time;
    if (type == PROCOMRQ_FIN_RECOVER_LIVE) {
        d->pauseTimer->stop();
        if (d->signalHandle)
            d->signalHandle->onRecoverLive(d->start_time);
    } else if (type == PROCOMRQ_PRE_START_LIVE) {
        if (d->signalHandle)
            d->signalHandle->onStartLive(d->nCurrentLine, d->start_time);
        d->startRequested = false;
    }
    reportClassStart(d->nCurrentLine);
    // Before the join there is no room to send the document to, so this step is left out.
    if (d->joined)
        d->documentWidget->openDocRpc();
}

// Keeps the teacher and the student from changing settings, refreshing, starting or stopping while
// publishing is being started or stopped. An assistant keeps the settings and refresh buttons.
// onStartOrStopFinished turns the buttons on again.
void KyMainWindow::disableLessonButtons()
{
    KyTitleWidget *title = d->titleWidget;
    if (role() != Global::Assistant) {
        title->setSettingBtnEnable(false);
        title->setRefreshBtnEnable(false);
    }
    title->setStartEnabled(false);
    title->setStopEnabled(false);
}

void KyMainWindow::commonstartClass()
{
    // A lesson that starts drops a refresh flag left from before class; during
    // class the flag stays until the vendor reports that publishing started.
    if (!(d->roomStates & RoomInClass))
        setRoomState(RoomInClass);
    // The start time moves only while the lesson is paused.
    d->pauseTimer->stop();
    d->clockTimer->start();
    disableLessonButtons();
    d->titleWidget->setCheckBtnVisible(false);
    if (role() != Global::Assistant)
        d->documentWidget->setIsClassing(true);
}

void KyMainWindow::PauseLive()
{
    if (d->roomStates & RoomPaused)
        return;
    if (isleaving() || !(d->roomStates & RoomInClass))
        return;
    // Set before teacherStopClass, which reads it: with RoomPaused the publishing stops even on
    // vendor index 0, startSeconds is kept and the title shows the resume button.
    setRoomState(RoomPaused);
    if (d->audioPlayerBar->isVisible()) {
        d->audioPlayerBar->hide();
        if (KyMediaManager *media = KyMainWindowPrivate::media())
            media->closeAv();
    }
    if (d->signalHandle)
        d->signalHandle->onPauseLive(d->start_time);
    // The stop type has to be in place before teacherStopClass stops the publishing.
    if (Vendor *vendor = KyMainWindowPrivate::vendor())
        vendor->setStopType(Global::STOP_FINISH, 0);
    teacherStopClass();
    // The stop may have run a login conflict that was waiting, which sets RoomLeaving. The window
    // then leaves, and neither the pause timer nor a second report of the lesson's end is wanted.
    if (isleaving()) {
        emitLeaving();
        return;
    }
    d->pauseTimer->start();
    reportClassOver();
}

// Moves the start on by one second per tick so that the pause does not count as lesson time. A
// start of 1000 becomes 1060 after 60 ticks, so at time 1100 the lesson has run 40 seconds. A
// start that is not a number stays as it is.
void KyMainWindow::onPauseTimerOut()
{
    bool ok = false;
    const qlonglong start = d->start_time.toLongLong(&ok);
    if (ok)
        d->start_time = QString::number(start + 1);
}

void KyMainWindow::on_pushButtonRecover_clicked()
{
    // While a resume waits for its answer another click does nothing, even if the user has closed
    // the time-out box.
    if (isleaving() || d->resumeAwaiting != 0 || !checkAudioDevices())
        return;
    if (!(d->roomStates & RoomPaused))
        return;
    qDebug() << "resume the lesson on line" << d->nCurrentLine;
    d->lessonStatusExpected = false;
    d->resumeAwaiting = PROCOMRQ_PRE_RECOVER_LIVE;
    KyNetworkRequest::instance()->ProComRq(PROCOMRQ_PRE_RECOVER_LIVE);
}

void KyMainWindow::OnsignalStartRecord(QString filename, QString venderName)
{
    if (isleaving())
        return;
    // A recording belongs to a lesson this window runs; a report that comes while
    // none runs here (a lesson of an earlier window, a stray report) starts nothing.
    if (!(d->roomStates & RoomInClass)) {
        qWarning() << "recording start while no lesson runs here: ignored";
        return;
    }
    // Without both names the recording cannot be registered, so this is handled like a failed
    // start: the teacher is told and the lesson is paused.
    if (filename.isEmpty() || venderName.isEmpty()) {
        ErrorMessageBox(tr("The current live broadcast failed to start, please try again or contact technical "
                           "support!"));
        requestPause();
        return;
    }
    // The calls below are given only their number, so the names must be in the shared record info
    // before they are sent.
    KyUserInfo::instance()->recordInfo.fileName = filename;
    KyUserInfo::instance()->recordInfo.vender = venderName;
    KyNetworkRequest::instance()->ProComRq(PROCOMRQ_START_RECORD);
    KyNetworkRequest::instance()->ProComRq(PROCOMRQ_UPDATE_LIVE_INFO);
    if (d->signalHandle)
        d->signalHandle->onStartRecord();
}

void KyMainWindow::OnsignalStopRecord()
{
    if (isleaving())
        return;
    // Unlike the start of a recording, its stop is passed on whether or not a lesson runs here, so
    // one that is reported after a pause still reaches the service.
    KyNetworkRequest::instance()->ProComRq(PROCOMRQ_STOP_RECORD);
    if (d->signalHandle)
        d->signalHandle->onStopRecord();
}

void KyMainWindow::onServerRecordRequestReturn()
{
    qDebug() << "server recording answered; in class" << bool(d->roomStates & RoomInClass) << "joined" << d->joined;
}

void KyMainWindow::onStartOrStopFinished()
{
    const VendorSwitchState state = GetSwitchMessBoxState();
    qDebug() << "start or stop finished; switch box state" << int(state);
    logRoomState("start or stop finished");
    if (isleaving())
        return;
    // A line switch in progress stops and starts publishing itself, so the buttons stay disabled
    // until it is over.
    if (isBusySwitchState(state))
        return;
    KyTitleWidget *title = d->titleWidget;
    // Both bits are set when a refresh during class ends with publishing running again. Setting
    // RoomInClass alone drops the refresh bit, and the refresh timer is stopped because the
    // refresh has finished.
    if ((d->roomStates & RoomInClass) && (d->roomStates & RoomRefreshing)) {
        d->refreshTimer->stop();
        setRoomState(RoomInClass);
        enableButtonsAfterRefresh();
        showMessageTip(tr("Refresh the success"), MessageTipBar::Complete);
        return;
    }
    title->setSettingBtnEnable(true);
    title->setRefreshBtnEnable(true);
    // A start still in flight keeps its button off, so that finishing some other stop or start
    // cannot allow a second one.
    title->setStartEnabled(!d->startPending);
    title->setStopEnabled(true);
}

// ---- following the room ---------------------------------------------------------------

void KyMainWindow::onStartClass(int type, QString startTime, int nCurLine, qlonglong lessonStatus)
{
    Q_UNUSED(type)
    Q_UNUSED(lessonStatus)
    if (isleaving())
        return;
    VendorSwitchState state = GetSwitchMessBoxState();
    if (state != SwitchSucceeded && state != StudentSwitched && state != NoSwitchBox) {
        qDebug() << "lesson start ignored while the line switch box shows" << int(state);
        return;
    }
    if (!isKnownLine(nCurLine)) {
        qWarning() << "lesson start on an unknown line" << nCurLine << "ignored";
        return;
    }
    // The teacher's start is what this student's finished switch was waiting for, so the guard
    // timer must not fire any more.
    if (d->waitingForTeacherStart())
        d->switchTimer.stop();
    if (nCurLine != d->nCurrentLine) {
        if (changeVendor(nCurLine)) {
            d->nCurrentLine = nCurLine;
            d->vendorSelectButton->SetCurrentLine(d->nCurrentLine);
        } else {
            // This side cannot build the line the lesson runs on.
            if (role() != Global::Teacher) {
                if (d->signalHandle)
                    d->signalHandle->sendBroadcastRpc(RPC_VENDOR_UNSUPPORTED, QString());
            } else {
                onVendorSelectChange(2);
            }
        }
    }
    // Read again because the line change above may have altered the switch box since the first
    // check.
    state = GetSwitchMessBoxState();
    if (state != SwitchSucceeded && state != StudentSwitched && state != NoSwitchBox)
        vendorSwitchStateChange(NoSwitchBox, d->nCurrentLine);

    d->start_time = startTime;
    // Lets someone who enters late begin at the right time: a lesson that started 300 seconds ago
    // gives 300. An unreadable start gives 0, though its text is still stored above.
    d->startSeconds = elapsedLessonSeconds(startTime, qint64(KyServerTime::instance()->getServerTime()));

    if (role() != Global::Teacher) {
        studentStartClass();
        return;
    }
    // A teacher who already publishes needs nothing more, so a repeated lesson start from the room
    // does not publish twice.
    KyMediaManager *media = KyMainWindowPrivate::media();
    if (!media || !media->isPublishing())
        teacherStartClass();
}

void KyMainWindow::studentStartClass()
{
    commonstartClass();
    d->titleWidget->setTimeText(tr("in class 00:00:00"));
    d->titleWidget->showTime();
    // Deletion is deferred, so the pointer would stay set until the event loop runs; clearing it
    // at once keeps other code from using the closing widget.
    if (d->screenShot) {
        d->screenShot->deleteLater();
        d->screenShot = nullptr;
    }
    if (role() == Global::Assistant && KyMainWindowPrivate::vendorIndex() == 0)
        return;
    KyMediaManager *media = KyMainWindowPrivate::media();
    if (!media)
        return;
    // Nothing new is started, so no start event can be relied on to enable the buttons that
    // commonstartClass disabled. The delayed call does it, and is dropped if the window is
    // destroyed first.
    if (media->isPublishing()) {
        QTimer::singleShot(kAlreadyPublishingCheckMs, this, &KyMainWindow::onStartOrStopFinished);
        return;
    }
    // The device tests end before publishing starts, because both use the same microphone and
    // loudspeaker.
    emit sigCloseDetectionWindows();
    media->stopLoudspeakerTest();
    media->stopMicrophoneTest();
    if (KyUserInfo::instance()->courseInfo.roomType == 1)
        media->stopCameraTest();
    media->startLocalPublish();
}

void KyMainWindow::onStudentPauseClass()
{
    if (isleaving())
        return;
    d->titleWidget->setStackedToRecover();
    setRoomState(RoomPaused);
    d->titleWidget->hideTime();
    if (Vendor *vendor = KyMainWindowPrivate::vendor())
        vendor->setStopType(Global::STOP_FINISH, 0);
    commonStopClass();
}

void KyMainWindow::onStudentStopClass()
{
    if (!(d->roomStates & RoomInClass) || isleaving())
        return;
    // The stop passes through RoomPaused so that commonStopClass also ends publishing on vendor
    // index 0. RoomReady follows at the end unless the stop made the window leave.
    setRoomState(RoomPaused);
    d->documentWidget->clearView();
    d->titleWidget->hideTime();
    if (Vendor *vendor = KyMainWindowPrivate::vendor())
        vendor->setStopType(Global::STOP_FINISH, 0);
    commonStopClass();
    if (isleaving())
        emitLeaving();
    else
        setRoomState(RoomReady);
}

void KyMainWindow::onSignalStartClass(int type, QString startTime, int nCurLine)
{
    qDebug() << "start class" << type << startTime << nCurLine;
    if (isleaving())
        return;
    if (nCurLine != d->nCurrentLine) {
        if (nCurLine == 0) {
            onRefresh();
            return;
        }
        // If the line is unknown or cannot be built the start is dropped. Otherwise nCurrentLine
        // is updated first, so onStartClass finds the lines equal and does not change the vendor
        // again.
        if (!isKnownLine(nCurLine) || !changeVendor(nCurLine))
            return;
        d->nCurrentLine = nCurLine;
        d->vendorSelectButton->SetCurrentLine(nCurLine);
    }
    onStartClass(type, startTime, nCurLine);
}

void KyMainWindow::pauseLiveState()
{
    if (role() == Global::Student) {
        onStudentPauseClass();
        return;
    }
    // For a teacher or an assistant only the state and the title change; publishing is not
    // touched. A student goes through the full stop above.
    setRoomState(RoomPaused);
    d->titleWidget->setStackedToRecover();
}

// ---- stopping on this side -------------------------------------------------------------

void KyMainWindow::teacherStopClass()
{
    d->titleWidget->setStopEnabled(false);
    commonStopClass();
    d->audioPlayerBar->setMuteVisible(false);
    // Checked after the common stop, so the title follows the state the caller set beforehand:
    // resume for a paused lesson, start for a ready room.
    if (d->roomStates & RoomPaused)
        d->titleWidget->setStackedToRecover();
    else if (d->roomStates & RoomReady)
        d->titleWidget->setStackedToStart();
}

void KyMainWindow::commonStopClass()
{
    qDebug() << "stop the lesson on line" << KyMainWindowPrivate::vendorIndex();
    logRoomState("stop");
    KyTitleWidget *title = d->titleWidget;
    disableLessonButtons();
    d->nSelectIndex = -1;
    // On vendor index 0 the streams are left running unless the lesson is paused; on any other
    // index they are stopped in both cases.
    if (KyMainWindowPrivate::vendorIndex() != 0 || (d->roomStates & RoomPaused)) {
        if (KyMediaManager *media = KyMainWindowPrivate::media()) {
            media->stopPublish();
            if (media->isPlaying())
                media->stopPlay();
        }
    }
    d->videoAreaWidget->stopPublishCamera();
    d->videoAreaWidget->onPlayStreamStop();
    d->documentWidget->setIsClassing(false);
    title->setCheckBtnVisible(true);
    d->clockTimer->stop();
    // A paused lesson keeps its seconds for the resume; any other stop begins the next lesson at
    // 0.
    if (!(d->roomStates & RoomPaused))
        d->startSeconds = 0;
    // A login conflict that came in a state which could not handle it is taken up here, so callers
    // must check isleaving() again after this method.
    if (d->loginConflictPending)
        handleLoginConflict();
}

void KyMainWindow::OnSignalStartClassTimeout(int type)
{
    if (isleaving())
        return;
    const bool start = type == PROCOMRQ_PRE_START_LIVE && d->startPending;
    // The type must be the call now awaited. Once a resume has moved on to its second call, a
    // time-out of the first is ignored. Pauses are not handled here, as they have their own timer.
    const bool resume = type != PROCOMRQ_PRE_START_LIVE && d->resumeAwaiting == type;
    if ((!start && !resume) || d->requestTimeoutBox) {
        qDebug() << "time-out of call" << type << "that no longer waits: ignored";
        return;
    }
    runRequestTimeoutBox();
    // A late answer closed the box and went on. A start or resume whose box the user
    // closed still waits: the service may have started or resumed the lesson, so its
    // late answer goes on as any answer does (every request ends within its time-out)
    // and the button does nothing until then.
}

void KyMainWindow::ErrorMessageBox(const QString &text)
{
    if (isleaving())
        return;
    runBox(questionBox(text, tr("OK"), QString(), false));
}

// ---- leaving and closing -----------------------------------------------------------------

void KyMainWindow::handleClose()
{
    if (isleaving())
        return;
    const VendorSwitchState state = GetSwitchMessBoxState();
    const bool switchFailed = state == TeacherSwitchFailed || state == StudentSwitchFailed || state == SwitchFailed;
    const bool teacher = role() == Global::Teacher;
    KyMediaManager *media = KyMainWindowPrivate::media();
    // Closing in the middle of a line switch is refused, since publishing is being stopped and
    // rebuilt at that time.
    if (state == SwitchingBySelf || state == SwitchingByTeacher) {
        runBox(questionBox(tr("In the switch line, please wait for the handover to complete"), tr("Got it")));
        return;
    }
    if (teacher && media && !switchFailed && media->isPublishing()) {
        teacherAskToQuitOrLeaveTemporarily();
        return;
    }
    // Only ending the course is offered here: leaving temporarily means a pause, and this lesson
    // is already paused.
    if (!switchFailed && teacher && (d->roomStates & RoomPaused)) {
        endCourseQuestion(false);
        return;
    }
    KYSelectMsgBox *box = questionBox(tr("Please inform the other party before leaving the classroom.Are you sure to "
                                         "quit room?"),
                                      tr("Quit"), tr("Stay in the classroom"));
    // Queued, so that quitting runs from the event loop and not inside the click handler of the
    // box that is closing.
    connect(box, &KYSelectMsgBox::sigLeftBtClicked, this, &KyMainWindow::onQuitRoom, Qt::QueuedConnection);
    runBox(box);
}

void KyMainWindow::on_pushButtonStop_clicked()
{
    if (isleaving())
        return;
    teacherAskToQuitOrLeaveTemporarily();
}

void KyMainWindow::teacherAskToQuitOrLeaveTemporarily()
{
    endCourseQuestion(true);
}

void KyMainWindow::endCourseQuestion(bool offerTemporaryLeave)
{
    auto *box = new KYSelectMsgBox_2(this);
    // The box frees itself when it closes, so no pointer to it is kept.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setMessage(tr("Whether to end the course!"));
    box->SetTips(tr("After finishing the course, you will not be able to re-enter the live broadcast room of this "
                    "lesson!"));
    box->setLeftBtText(tr("end the course"));
    if (offerTemporaryLeave) {
        box->setRightBtText(tr("Quit temporarily"));
        connect(box, &KYSelectMsgBox::sigRightBtClicked, this, &KyMainWindow::onLeaveTempoararily);
    } else {
        box->showLeftBtOnly();
    }
    connect(box, &KYSelectMsgBox::sigLeftBtClicked, this, &KyMainWindow::onQuitRoom, Qt::QueuedConnection);
    runBox(box);
}

void KyMainWindow::onQuitRoom()
{
    logRoomState("quit room");
    if (isleaving())
        return;
    const int r = role();
    const bool teacher = r == Global::Teacher;
    // A paused lesson is left out because PauseLive has already reported its end.
    if (teacher && (d->roomStates & RoomInClass))
        reportClassOver();
    if (teacher && (d->roomStates & (RoomInClass | RoomPaused))) {
        // Both stop calls are sent without waiting, and OnsignalProRs does nothing with their
        // answers, so a slow or failing service does not hold up the leaving.
        KyNetworkRequest::instance()->ProComRq(PROCOMRQ_PRE_STOP_LIVE);
        if (d->signalHandle)
            d->signalHandle->onStopLive();
        KyNetworkRequest::instance()->ProComRq(PROCOMRQ_FIN_STOP_LIVE);
    }
    if (Vendor *vendor = KyMainWindowPrivate::vendor())
        vendor->setStopType(Global::STOP_NONE, 0);
    if (teacher) {
        KyMediaManager *media = KyMainWindowPrivate::media();
        if (media && media->isPublishing())
            teacherStopClass();
    } else if (r == Global::Student) {
        commonStopClass();
    }
    emitLeaving();
}

void KyMainWindow::onLeaveTempoararily()
{
    qDebug() << "leave temporarily; leaving" << isleaving();
    if (isleaving())
        return;
    // Leaving temporarily only asks for a pause; the window stays open, and the lesson is stopped
    // here when the service has agreed.
    requestPause();
}

void KyMainWindow::handleLoginConflict()
{
    // Remembered before the state check: if the room cannot handle the conflict yet,
    // commonStopClass calls this method again later.
    d->loginConflictPending = true;
    if (!(d->roomStates & (RoomReady | RoomInClass | RoomPaused)))
        return;
    // Ends a repeated call, so the conflict is reported and shown once even when commonStopClass
    // comes back here.
    if (d->roomStates & RoomLeaving)
        return;
    if (d->roomStates & RoomInClass)
        reportClassOver();
    // Set before the publishing stops, so that whatever the stop triggers already finds the window
    // leaving. The leaving signal itself waits for the button of the box.
    setRoomState(RoomLeaving);
    if (KyMainWindowPrivate::vendorIndex() != 0) {
        qDebug() << "login conflict: stop publishing";
        if (KyMediaManager *media = KyMainWindowPrivate::media())
            media->stopPublish();
    }
    d->loginConflictShown = true;
    KYSelectMsgBox *box = questionBox(tr("Your account is being used"), tr("OK"), QString(), false);
    connect(box, &KYSelectMsgBox::sigLeftBtClicked, this, &KyMainWindow::emitLeaving);
    // The box is the one thing the window still runs once it is being left.
    runBox(box);
}
