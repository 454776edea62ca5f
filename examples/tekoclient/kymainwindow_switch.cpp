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
#include "vendortal.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QDebug>

namespace {

// Every switch this process starts takes the next number; a switch announced by the
// other side moves it on. It outlives the classroom window.
int s_nVendorSelectIndex = 0;

constexpr int kRequestGuardMs = 15000;
constexpr int kRebuildGuardMs = 20000;
const char *const kTimerType = "TimerType";

void reportSwitchEnd(int line, bool ok)
{
    ST_REPORT_SC args;
    args.switchLineIndex = line;
    args.isSuccess = ok;
    kyReportPoint::instance()->ReportSC(REPORT_SC_SWITCH_LINE_END, args);
}

} // namespace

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
    d->teacherResultReceived = false;
    d->teacherResultOk = false;
    d->studentResultReceived = false;
    d->studentResultOk = false;
    vendorSwitchStateChange(SwitchingBySelf, line);
    if (d->signalHandle)
        d->signalHandle->sendBroadcastRpc(RPC_VENDOR_STUDENT_SWITCH,
                                          QStringLiteral("%1#%2").arg(line).arg(d->nSelectIndex));
    d->switchTimer.setProperty(kTimerType, 1);
    d->switchTimer.start(kRequestGuardMs);
}

void KyMainWindow::onSwitchVendor(int nSwitchLine, int nSelectIndex)
{
    if (isleaving())
        return;
    if (!isKnownLine(nSwitchLine) || nSelectIndex != d->nSelectIndex) {
        qDebug() << "switch request ignored: line" << nSwitchLine << "index" << nSelectIndex << "expected"
                 << d->nSelectIndex;
        return;
    }
    d->nSelectIndex = nSelectIndex + 1;
    s_nVendorSelectIndex = nSelectIndex + 1;
    d->switchTimer.stop();
    vendorSwitchStateChange(role() == Global::Teacher ? SwitchingBySelf : SwitchingByTeacher, nSwitchLine);
    d->nSwitchLine = nSwitchLine;
    if (Vendor *vendor = KyMainWindowPrivate::vendor()) {
        vendor->setStopType(Global::STOP_CHANGE_VENDOR, d->nSelectIndex);
        vendor->stop();
    }
    d->switchTimer.setProperty(kTimerType, 0);
    d->switchTimer.start(kRebuildGuardMs);
}

void KyMainWindow::onEnableChangeVendor(int stopIndex)
{
    if (isleaving())
        return;
    if (!isKnownLine(d->nSwitchLine) || stopIndex != d->nSelectIndex) {
        qDebug() << "vendor stop report ignored: line" << d->nSwitchLine << "index" << stopIndex << "expected"
                 << d->nSelectIndex;
        return;
    }
    if (!changeVendor(d->nSwitchLine))
        return;
    if (role() == Global::Teacher) {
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
    if (nSelectIndex != d->nSelectIndex) {
        qDebug() << "student result ignored: index" << nSelectIndex << "expected" << d->nSelectIndex;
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
    qDebug() << "line switch results: teacher" << d->teacherResultOk << "student" << d->studentResultOk;
    if (d->teacherResultOk && d->studentResultOk) {
        d->nCurrentLine = d->nSwitchLine;
        d->vendorSelectButton->SetCurrentLine(d->nCurrentLine);
        vendorSwitchStateChange(SwitchSucceeded, d->nSwitchLine);
        if (KyMediaManager *media = KyMainWindowPrivate::media())
            media->startLocalPublish();
        if ((d->roomStates & RoomInClass) && d->signalHandle) {
            d->signalHandle->sendBroadcastRpc(RPC_Start_Speak,
                                              QStringLiteral("%1#%2").arg(d->start_time).arg(d->nCurrentLine));
            d->signalHandle->onStartLive(d->nCurrentLine, d->start_time);
            d->startRequested = true;
        }
    } else if (d->studentResultOk) {
        vendorSwitchStateChange(TeacherSwitchFailed, d->nSwitchLine);
    } else if (d->teacherResultOk) {
        vendorSwitchStateChange(StudentSwitchFailed, d->nSwitchLine);
    } else {
        vendorSwitchStateChange(SwitchFailed, d->nSwitchLine);
    }
    d->nSelectIndex = -1;
}

void KyMainWindow::onSwitchVendorTimeout()
{
    d->switchTimer.stop();
    d->nSelectIndex = -1;
    if (isleaving())
        return;
    if (d->switchTimer.property(kTimerType).toInt() == 1)
        vendorSwitchStateChange(SwitchNoAnswer, d->nSwitchLine);
    else if (role() == Global::Teacher)
        vendorSwitchStateChange(SwitchFailed, d->nSwitchLine);
    else
        vendorSwitchStateChange(StudentSwitchAccident, d->nSwitchLine);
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
    QCoreApplication::processEvents();
}

void KyMainWindow::onStudentSpeakFailed(QString reason)
{
    Q_UNUSED(reason)
}
