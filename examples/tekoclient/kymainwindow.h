#pragma once

#include <QImage>
#include <QPoint>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include "global.h"
#include "room/kymainwindowframework.h"
#include "kysignaleventtype.h"
#include "kyuserinfo.h"
#include "uicommon/messagetipbar.h"
#include "room/vendorswitchstate.h"

class KyMainWindowPrivate;
class KySignalHandle;
class KYSelectMsgBox;
class QDialog;

// The room state of the classroom window, as flags.
enum RoomState : int {
    RoomReady = 1,
    RoomInClass = 2,
    RoomPaused = 4,
    RoomLeaving = 8,
    RoomRefreshing = 16,
};

// The classroom window: builds every classroom panel into the frame and wires the
// panels, the signaling client, the service API client and the current media line
// together. It keeps the room state of the lesson, the lesson clock and the state
// of a running line switch. It never closes itself: leaving() tells the flow
// controller to take it down.
class KyMainWindow : public KyMainWindowFramework
{
    Q_OBJECT
public:
    KyMainWindow(KySignalHandle *signalHandle, const QString &version, QWidget *parent = nullptr);
    ~KyMainWindow() override;

    void showAndActivate();
    void onCheckDevice();
    void signalNotLogin();
    bool isleaving() const;
    bool isInClass() const;
    void handleLoginConflict();
    void disConnects();
    void showMessageTip(const QString &text, MessageTipBar::Icon icon);

    // Read access for the controller's log and for tests.
    int roomStates() const;
    int currentLine() const;
    int selectIndex() const;
    int lessonSeconds() const;
    static int vendorSelectCounter();
    KyMainWindowPrivate *privateData() const { return d; }

signals:
    void detectButtonClicked();
    void help();
    void showStudentAppraise();
    void leaving();
    void sigCloseDetectionWindows();
    void signaluploadlog();

public slots:
    // construction, window and clock
    void onDealShowMax();
    void onshowmin();
    void onUpdateTime();
    void onShowSwitchTip();
    void onShowUserGuideTip();

    // lesson control
    void on_pushButtonStart_clicked();
    void on_pushButtonStop_clicked();
    void on_pushButtonRecover_clicked();
    void onSignalStartClass(int type, QString startTime, int nCurLine);
    void onStartClass(int type, QString startTime, int nCurLine, qlonglong lessonStatus = 1);
    void onStudentStopClass();
    void onStartOrStopFinished();
    void onServerRecordRequestReturn();
    void OnsignalStartRecord(QString filename, QString venderName);
    void OnsignalStopRecord();
    void OnsignalProRs(int type, int result);
    void onPauseTimerOut();
    void OnSignalStartClassTimeout(int type);

    // signaling events
    void onSignalResponse(KySignalEventType eventType, QString strValue, int nValue, void *pData);
    void onUserExitGroup(KyUserInfo userInfo);
    void onUpdateLessonStatus(int iClassType, QString startTime, int nCurLine, qlonglong LessonStatus);
    void onOtherUserIn(QString userNickName);
    void onLeaveRoomResult(bool result);
    void onRefresh();
    void onRefreshTimeout();
    void onRpcReceive(int type, QString nickName, QString message);

    // media line switching
    void onVendorSelectBtClicked();
    void onVendorSelectChange(int nSelectLine);
    void onSwitchVendor(int nSwitchLine, int nSelectIndex);
    void onStudentResult(bool bOK, int nSelectIndex);
    void onStudentSpeakFailed(QString reason);
    void onSwitchVendorTimeout();
    void onSwitchToOldLine();
    void onSwitchRetry();
    void onEnableChangeVendor(int stopIndex);

    // relays
    void onShowMessageBox(QString title, QString text, int type);
    void onItemClicked(QString id);
    void onItemRemove(QString id);
    void onPptImageChanged(QImage image);
    void onHtmlAdd(QString url, bool isPpt, QString docId, QVariantList arry, int iSize, QString docName);
    void onShowAudio();
    void openDocumentDialog();
    void onRepublish();
    void onMediaDisconnect();
    void onPlayAudio(QString file);
    void onCloseAudio();
    void onCutPicture();
    void onDealScreenShot(int type);
    void onDisconnectSignal();
    void onConnectSignal();
    void onDealChangeVideo(bool max);
    void updateUpSpeed(long up);
    void updateDownSpeed(long down);
    void onNetworkState(Global::NetworkState state);
    void onValueChanged(int pos, int duration);
    void onPauseAudio(bool bPause);
    void onAudioSeekChanged(int pos);
    void onAudioVolumeChanged(int mixVolume);
    void onCameraStateChange(bool bLocal, bool bEnable);
    void onSettingsButtonClicked(QPoint point);
    void onHandleError(QString title, QString text, int type);
    void onNetworkStatusAction(QPoint point, bool show);
    void setMicrophoneMute(bool mute);
    void OnUploadlog();
    void OnSendOpenDoc(QVariantMap aoVariantMap);
    void OnSendPageChanged(QVariantMap aoVariantMap);
    void OnsendPenActionLiveChanged(QString id, QString data, int iCurrPage);

    // leaving and closing
    void handleClose();
    void onLeaveTempoararily();
    void onQuitRoom();

protected:
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    friend class KyMainWindowPrivate;

    // construction
    void initSettings(KySignalHandle *signalHandle);
    void initPanels(const QString &version);
    void initConnections();
    void connectVendor();
    void startUserGuide();

    // lesson control
    void teacherStartClass();
    // The teacher's side of a lesson start: the lesson runs here and publishing starts.
    void teacherPublish();
    void ConfirmStartClass(int type, int result);
    void commonstartClass();
    void PauseLive();
    void teacherStopClass();
    void commonStopClass();
    void studentStartClass();
    void onStudentPauseClass();
    void pauseLiveState();
    void ErrorMessageBox(const QString &text);
    bool checkAudioDevices();
    // The title's lesson buttons while a lesson step runs: settings and refresh
    // (not for the assistant, whose stay as they are), start and stop.
    void disableLessonButtons();
    // The pause chain (calls 8 and 9, then the pause), wherever a pause starts.
    void requestPause();
    void onPauseRequestTimeout();
    // The box for a life-cycle request without answer; a late answer closes it.
    void runRequestTimeoutBox();
    // The box text of a life-cycle call's failure: refused (1) or the lesson closed.
    static QString lifeCycleFailureText(int result);
    void closeRequestTimeoutBox();
    // The buttons a refresh disabled, back when the refresh ends.
    void enableButtonsAfterRefresh();

    // signaling
    // reason: what the failure box says (the text that fits the result).
    void onJoinRoomResult(bool ok, const QString &reason);
    // The teacher's one re-share for the members that arrived lately.
    void reshareForArrivals();

    // switching
    // The room broadcasts of the line switch (codes 28, 29, 30 and 33).
    void onSwitchBroadcast(KySignalEventType eventType, const QString &text);
    void vendorSelectChange(int line);
    bool changeVendor(int line);
    void processVendorSwitchResult();
    // A student in class that heard no start on the new line goes back to the line
    // it had and publishes there, the switch shown as failed.
    void studentGivesSwitchUp();
    void vendorSwitchStateChange(VendorSwitchState state, int line);

    // relays
    void updateSignalState(bool ok);

    // leaving
    void teacherAskToQuitOrLeaveTemporarily();
    void emitLeaving();

    // helpers
    int runBox(QDialog *box);
    // A question box of the window: the message, the left button and, when given,
    // the right one; deleted when it closes.
    KYSelectMsgBox *questionBox(const QString &message, const QString &left, const QString &right = QString(),
                                bool closeButton = true);
    // The teacher's question whether to end the lesson (and, when offered, to leave
    // for a while instead).
    void endCourseQuestion(bool offerTemporaryLeave);
    void criticalBox(const QString &title, const QString &text);
    void setRoomState(int state);
    void addRoomState(int flag);
    int role() const;
    void logRoomState(const char *where) const;

    KyMainWindowPrivate *d = nullptr;
};
