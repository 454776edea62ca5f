// Switching the lesson's media line together with the other side: each window stops
// its vendor, builds the new line's vendor, and the teacher collects both results.
// The two windows talk only through room broadcasts, which the room relays to every
// member, the sender included.
#include "kymainwindow.h"
#include "kymainwindow_p.h"

#include "room/taskbar/kyaudioplayerbar.h"
#include "kymediamanager.h"
#include "kyreportpoint.h"
#include "kysignalhandle.h"
#include "room/kytitlewidget.h"
#include "kyuserinfo.h"
#include "kyvendormanager.h"
#include "vendor.h"
#include "vendoragora.h"
#include "room/vendorselectbutton.h"
#include "room/vendorswitchmessagebox.h"
#include "room/vendorswitchmessagetips.h"
#include "vendortal.h"

#include <QAbstractItemModel>
#include <QDebug>
#include <QStringList>

#include <climits>

namespace {

// Every switch this process starts takes the next number; a switch announced by the
// other side moves it on. It outlives the classroom window.
int s_nVendorSelectIndex = 0;

const char *const kTimerType = "TimerType";
// "TimerType": this side waits for its request to come back from the room, or for
// its own stop and rebuild.
constexpr int kWaitingForRequest = 1;
constexpr int kWaitingForRebuild = 0;
// A student whose part of a switch in class is done waits for the teacher's start on
// the new line.
constexpr int kWaitingForStart = 2;

// A number of a broadcast text; a part that does not read as a number counts as 0.
int broadcastNumber(const QStringList &parts, int i)
{
    return parts.at(i).toInt();
}

// Switch indexes are handed out from 1 on; 0, negative numbers and a number that
// cannot be followed by the next are never an index of a switch.
bool isSwitchIndex(int index)
{
    return index > 0 && index < INT_MAX;
}

void reportSwitchEnd(int line, bool ok)
{
    ST_REPORT_SC args;
    args.switchLineIndex = line;
    args.isSuccess = ok;
    kyReportPoint::instance()->ReportSC(REPORT_SC_SWITCH_LINE_END, args);
}

} // namespace

void KyMainWindowPrivate::clearSwitchResults()
{
    teacherResultReceived = false;
    teacherResultOk = false;
    studentResultReceived = false;
    studentResultOk = false;
    peerLacksLine = false;
}

bool KyMainWindowPrivate::switchRequestPending() const
{
    return switchTimer.isActive() && switchTimer.property(kTimerType).toInt() == kWaitingForRequest;
}

bool KyMainWindowPrivate::waitingForTeacherStart() const
{
    return switchTimer.isActive() && switchTimer.property(kTimerType).toInt() == kWaitingForStart;
}

bool KyMainWindowPrivate::takesStudentResult(int index) const
{
    return isSwitchIndex(index) && index == nSelectIndex && !studentResultReceived
           && !switchRequestPending();
}

int KyMainWindow::vendorSelectCounter()
{
    return s_nVendorSelectIndex;
}

void KyMainWindow::onVendorSelectBtClicked()
{
    if (!d->vendorSelectButton)
        return;
    const bool othersInRoom = d->roomUserModel && d->roomUserModel->rowCount() > 1;
    d->vendorSelectButton->ShowVendorSelectMenu((d->roomStates & RoomInClass) != 0, othersInRoom);
}

void KyMainWindow::onVendorSelectChange(int nSelectLine)
{
    if (isleaving())
        return;
    d->nSelectLine = nSelectLine;
    vendorSelectChange(nSelectLine);
    ST_REPORT_SC args;
    args.switchLineIndex = nSelectLine;
    args.curLineIndex = d->nCurrentLine;
    kyReportPoint::instance()->ReportSC(REPORT_SC_SWITCH_LINE_START, args);
}

void KyMainWindow::onSwitchToOldLine()
{
    if (isleaving())
        return;
    vendorSelectChange(d->nCurrentLine);
}

void KyMainWindow::onSwitchRetry()
{
    if (isleaving())
        return;
    vendorSelectChange(d->nSelectLine);
}

void KyMainWindow::vendorSelectChange(int line)
{
    if (d->audioPlayerBar->isVisible()) {
        d->audioPlayerBar->hide();
        if (KyMediaManager *media = KyMainWindowPrivate::media())
            media->closeAv();
    }
    ++s_nVendorSelectIndex;
    d->nSelectIndex = s_nVendorSelectIndex;
    d->clearSwitchResults();
    vendorSwitchStateChange(SwitchingBySelf, line);
    if (d->signalHandle)
        d->signalHandle->sendBroadcastRpc(RPC_VENDOR_STUDENT_SWITCH,
                                          QStringLiteral("%1#%2").arg(line).arg(d->nSelectIndex));
    d->switchTimer.setProperty(kTimerType, kWaitingForRequest);
    d->switchTimer.start(d->switchRequestGuardMs);
}

void KyMainWindow::onSwitchBroadcast(KySignalEventType eventType, const QString &text)
{
    const int r = role();
    const QStringList parts = text.split(QLatin1Char('#'));
    switch (eventType) {
    case RPC_VENDOR_STUDENT_SWITCH:
    case RPC_VENDOR_TEACHER_SWITCH: {
        if (parts.size() < 2)
            return;
        const int line = broadcastNumber(parts, 0);
        const int index = broadcastNumber(parts, 1);
        if (!isKnownLine(line) || !isSwitchIndex(index)) {
            qDebug() << "switch request ignored: line" << line << "index" << index;
            return;
        }
        if (eventType == RPC_VENDOR_STUDENT_SWITCH && (r == Global::Student || r == Global::Assistant)) {
            // The teacher's request: this side takes over its index.
            if (d->nSelectIndex - 1 == index) {
                qDebug() << "switch request" << index << "was handled already";
                return;
            }
            d->nSelectIndex = index;
        } else if (!d->switchRequestPending()) {
            // Anything else is only this side's own request coming back from the room.
            qDebug() << "switch request" << index << "ignored: no request of this side waits for it";
            return;
        }
        onSwitchVendor(line, index);
        return;
    }
    case RPC_VENDOR_STUDENT_RESULT: {
        if (r != Global::Teacher)
            return;
        if (parts.size() < 2) {
            onStudentResult(false, 0);
            return;
        }
        const int result = broadcastNumber(parts, 0);
        const int index = broadcastNumber(parts, 1);
        if (result == 1 && d->takesStudentResult(index))
            d->peerLacksLine = true;
        onStudentResult(result == 0, index);
        return;
    }
    case RPC_VENDOR_UNSUPPORTED:
        if (r != Global::Teacher)
            return;
        // One notice per window, shown again for every report.
        if (!d->unsupportedLineTips)
            d->unsupportedLineTips = new VendorSwitchMessageTips(this);
        d->unsupportedLineTips->ShowTips();
        d->unsupportedLineTips->raise();
        return;
    default:
        return;
    }
}

void KyMainWindow::onSwitchVendor(int nSwitchLine, int nSelectIndex)
{
    if (isleaving())
        return;
    if (!isKnownLine(nSwitchLine) || !isSwitchIndex(nSelectIndex) || nSelectIndex != d->nSelectIndex) {
        qDebug() << "switch request ignored: line" << nSwitchLine << "index" << nSelectIndex;
        return;
    }
    d->nSelectIndex = nSelectIndex + 1;
    s_nVendorSelectIndex = nSelectIndex + 1;
    d->switchTimer.stop();
    // This side's part begins: whatever an earlier switch left counts no more, and
    // everything below already knows the line it builds.
    d->nSwitchLine = nSwitchLine;
    d->lineBeforeSwitch = d->nCurrentLine;
    d->clearSwitchResults();
    vendorSwitchStateChange(role() == Global::Teacher ? SwitchingBySelf : SwitchingByTeacher, nSwitchLine);
    if (Vendor *vendor = KyMainWindowPrivate::vendor()) {
        vendor->setStopType(Global::STOP_CHANGE_VENDOR, d->nSelectIndex);
        vendor->stop();
    }
    d->switchTimer.setProperty(kTimerType, kWaitingForRebuild);
    d->switchTimer.start(d->switchRebuildGuardMs);
}

void KyMainWindow::onEnableChangeVendor(int stopIndex)
{
    if (isleaving())
        return;
    const bool teacher = role() == Global::Teacher;
    if (!isKnownLine(d->nSwitchLine) || !isSwitchIndex(stopIndex) || stopIndex != d->nSelectIndex) {
        qDebug() << "vendor stop report ignored: line" << d->nSwitchLine << "index" << stopIndex;
        return;
    }
    if (teacher ? d->teacherResultReceived : d->studentResultReceived) {
        qDebug() << "vendor stop report" << stopIndex << "counted already";
        return;
    }
    if (!changeVendor(d->nSwitchLine))
        return;
    if (teacher) {
        d->teacherResultReceived = true;
        d->teacherResultOk = true;
        processVendorSwitchResult();
        return;
    }
    d->studentResultReceived = true;
    d->studentResultOk = true;
    d->switchTimer.stop();
    if (role() == Global::Student && d->signalHandle)
        d->signalHandle->sendBroadcastRpc(RPC_VENDOR_STUDENT_RESULT, QStringLiteral("0#%1").arg(d->nSelectIndex));
    d->nCurrentLine = d->nSwitchLine;
    d->vendorSelectButton->SetCurrentLine(d->nCurrentLine);
    vendorSwitchStateChange(StudentSwitched, d->nSwitchLine);
    d->nSelectIndex = -1;
    // In class the teacher's start on the new line restarts publishing; without it
    // this side gives the switch up when the guard runs out.
    if ((d->roomStates & RoomInClass) && !(d->roomStates & RoomPaused)) {
        d->switchTimer.setProperty(kTimerType, kWaitingForStart);
        d->switchTimer.start(d->switchRebuildGuardMs);
    }
}

bool KyMainWindow::changeVendor(int line)
{
    if (line != 2 && line != 4) {
        if (line != 0 && d->signalHandle) {
            qWarning() << "line" << line << "cannot be built here";
            d->signalHandle->sendBroadcastRpc(RPC_VENDOR_STUDENT_RESULT, QStringLiteral("1#%1").arg(d->nSelectIndex));
        }
        return false;
    }
    // The old vendor goes first: it releases its media before the new one starts.
    KyVendorManager::instance()->deleteCurVendor();
    Vendor *vendor = nullptr;
    if (line == 2)
        vendor = new VendorAgora(nullptr);
    else
        vendor = new VendorTal(nullptr);
    KyVendorManager::instance()->changeVendor(vendor);
    connectVendor();
    qDebug() << "line" << line << "built";
    return true;
}

void KyMainWindow::onStudentResult(bool bOK, int nSelectIndex)
{
    if (isleaving())
        return;
    if (!d->takesStudentResult(nSelectIndex)) {
        qDebug() << "student result ignored: index" << nSelectIndex;
        return;
    }
    d->studentResultReceived = true;
    d->studentResultOk = bOK;
    processVendorSwitchResult();
}

void KyMainWindow::processVendorSwitchResult()
{
    if (!d->studentResultReceived || !d->teacherResultReceived)
        return;
    d->switchTimer.stop();
    // The switch ends here: any later answer for it is stale.
    d->nSelectIndex = -1;
    const int line = d->nSwitchLine;
    // Success only for the line this side runs now.
    const bool teacherOk = d->teacherResultOk && KyMainWindowPrivate::vendorIndex() == line;
    qDebug() << "line switch results: teacher" << teacherOk << "student" << d->studentResultOk;
    if (teacherOk && d->studentResultOk) {
        d->nCurrentLine = line;
        d->vendorSelectButton->SetCurrentLine(d->nCurrentLine);
        vendorSwitchStateChange(SwitchSucceeded, line);
        if (KyMediaManager *media = KyMainWindowPrivate::media())
            media->startLocalPublish();
        if ((d->roomStates & RoomInClass) && d->signalHandle) {
            d->signalHandle->sendBroadcastRpc(RPC_Start_Speak,
                                              QStringLiteral("%1#%2").arg(d->start_time).arg(d->nCurrentLine));
            d->signalHandle->onStartLive(d->nCurrentLine, d->start_time);
            d->startRequested = true;
        }
    } else if (d->studentResultOk) {
        vendorSwitchStateChange(TeacherSwitchFailed, line);
    } else if (teacherOk) {
        vendorSwitchStateChange(StudentSwitchFailed, line);
    } else {
        vendorSwitchStateChange(SwitchFailed, line);
    }
}

void KyMainWindow::onSwitchVendorTimeout()
{
    d->switchTimer.stop();
    d->nSelectIndex = -1;
    if (isleaving())
        return;
    if (d->switchTimer.property(kTimerType).toInt() == kWaitingForStart) {
        studentGivesSwitchUp();
        return;
    }
    if (d->switchTimer.property(kTimerType).toInt() == kWaitingForRequest)
        vendorSwitchStateChange(SwitchNoAnswer, d->nSwitchLine);
    else if (role() == Global::Teacher)
        vendorSwitchStateChange(SwitchFailed, d->nSwitchLine);
    else
        vendorSwitchStateChange(StudentSwitchAccident, d->nSwitchLine);
}

void KyMainWindow::studentGivesSwitchUp()
{
    if (!(d->roomStates & RoomInClass) || (d->roomStates & RoomPaused))
        return;
    qWarning() << "no lesson start on line" << d->nSwitchLine << "came: back to line" << d->lineBeforeSwitch;
    if (d->lineBeforeSwitch != d->nCurrentLine && isKnownLine(d->lineBeforeSwitch)
        && changeVendor(d->lineBeforeSwitch)) {
        d->nCurrentLine = d->lineBeforeSwitch;
        d->vendorSelectButton->SetCurrentLine(d->nCurrentLine);
    }
    vendorSwitchStateChange(SwitchNoAnswer, d->nSwitchLine);
    KyMediaManager *media = KyMainWindowPrivate::media();
    if (media && !media->isPublishing())
        media->startLocalPublish();
}

void KyMainWindow::vendorSwitchStateChange(VendorSwitchState state, int line)
{
    bool created = false;
    VendorSwitchMessageBox *box = GetSwitchMessBox(created, state, line, this);
    if (box) {
        if (created) {
            connect(box, &VendorSwitchMessageBox::sigSwitchToOldLine, this, &KyMainWindow::onSwitchToOldLine);
            connect(box, &VendorSwitchMessageBox::sigRetry, this, &KyMainWindow::onSwitchRetry);
        }
        box->SetSwitchState(state, line, d->peerLacksLine);
        if (state == SwitchingBySelf || state == SwitchingByTeacher) {
            box->show();
            box->activateWindow();
            box->raise();
        }
    }
    d->vendorSelectButton->SetSwitchState(state, line);
    if (int(state) <= int(NoSwitchBox)) {
        KyTitleWidget *title = d->titleWidget;
        const bool inClass = (d->roomStates & RoomInClass) != 0;
        if (isBusySwitchState(state)) {
            setAudioEnabled(true);
            disableLessonButtons();
            d->audioPlayerBar->setEnabled(false);
            if (state >= StudentSwitchAccident)
                reportSwitchEnd(line, false);
        } else {
            setAudioEnabled(false);
            if (state == SwitchNoAnswer || state == NoSwitchBox) {
                onStartOrStopFinished();
            } else if (role() != Global::Assistant && !inClass) {
                // A switch outside a lesson leaves nothing to restart the buttons.
                title->setSettingBtnEnable(true);
                title->setRefreshBtnEnable(true);
            }
            d->audioPlayerBar->setEnabled(true);
            if (state == SwitchSucceeded || state == StudentSwitched) {
                reportSwitchEnd(line, true);
                // The lesson goes on over the new line; outside it there is no lesson to report.
                if (inClass) {
                    kyReportPoint::instance()->ReportSC(REPORT_SC_CLASS_OVER, ST_REPORT_SC());
                    ST_REPORT_SC args;
                    args.curLineIndex = d->nCurrentLine;
                    kyReportPoint::instance()->ReportSC(REPORT_SC_CLASS_START, args);
                }
            }
        }
    }
    // No events are processed here: a broadcast or a vendor report handled in the
    // middle of a switch step would meet it half done. The box paints when the step
    // has returned to the event loop.
}

void KyMainWindow::onStudentSpeakFailed(QString reason)
{
    Q_UNUSED(reason)
}
