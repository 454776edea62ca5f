#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>

#include "kymainwindow.h"

class KyAudioManageWidget;
class KyAudioPlayerBar;
class KyBreakManager;
class KyChatWidget;
class KyDeviceManager;
class KyDocumentManageWidget;
class KyDocumentToolBar;
class KyDocumentWidget;
class KyMediaManager;
class KyMessageTip;
class KyNetworkStatusWindow;
class KySignalHandle;
class KyThumbnailList;
class KyTitleWidget;
class KyUserListView;
class KYUserGuide;
class KyVideoAreaWidget;
class MessageTip;
class MessageTipBar;
class PmMessageBox;
class QAbstractItemModel;
class QDialog;
class ScreenShot;
class Vendor;
class VendorSelectButton;
class VendorSwitchMessageTips;

class KyMainWindowPrivate
{
public:
    explicit KyMainWindowPrivate(KyMainWindow *window);

    // The current vendor and its managers, read anew each time: a line switch
    // replaces them.
    static Vendor *vendor();
    static KyMediaManager *media();
    static KyDeviceManager *devices();
    static int vendorIndex();
    // The teacher's boxes, made when first asked for (null for the other roles).
    KyAudioManageWidget *audioBox();
    KyDocumentManageWidget *documentBox();
    // One turn after the window's first paint.
    void afterFirstPaint();

    // Line switch: both sides' results forgotten as a switch begins here; whether this
    // side's own request waits to come back from the room; whether a student result
    // for this index belongs to the running switch and was not counted yet.
    void clearSwitchResults();
    bool switchRequestPending() const;
    bool takesStudentResult(int index) const;
    // Whether this student's part of a switch is done and waits for the teacher's
    // start on the new line.
    bool waitingForTeacherStart() const;

    KyMainWindow *q = nullptr;
    QAbstractItemModel *roomUserModel = nullptr;
    KyUserListView *userListView = nullptr;
    bool joined = false;
    bool firstUserInPending = true;
    int startSeconds = 0;
    int screenWidth = 0;
    int screenHeight = 0;
    QPoint dragPosition;
    QPoint pressPosition;
    KyAudioPlayerBar *audioPlayerBar = nullptr;
    MessageTipBar *messageTipBar = nullptr;
    MessageTip *switchTip = nullptr;
    KyAudioManageWidget *audioManageWidget = nullptr;
    PmMessageBox *messageBox = nullptr;
    KyDocumentManageWidget *documentManageWidget = nullptr;
    KyDocumentToolBar *documentToolBar = nullptr;
    KyTitleWidget *titleWidget = nullptr;
    KyVideoAreaWidget *videoAreaWidget = nullptr;
    KyDocumentWidget *documentWidget = nullptr;
    KyThumbnailList *thumbnailList = nullptr;
    KyChatWidget *chatWidget = nullptr;
    QPointer<ScreenShot> screenShot;
    QTimer *clockTimer = nullptr;
    QTimer *refreshTimer = nullptr;
    QTimer *pauseTimer = nullptr;
    KySignalHandle *signalHandle = nullptr;
    KYUserGuide *userGuide = nullptr;
    VendorSelectButton *vendorSelectButton = nullptr;
    bool teacherResultReceived = false;
    bool teacherResultOk = false;
    bool studentResultReceived = false;
    bool studentResultOk = false;
    bool weakNetworkTipShown = false;
    int nCurrentLine = 0;
    int nSwitchLine = 0;
    int nSelectLine = 0;
    // The line this side ran when it took part in the running switch.
    int lineBeforeSwitch = 0;
    // The index the running switch expects next; -1 while no switch runs.
    int nSelectIndex = -1;
    QTimer switchTimer;
    // How long a switch waits for its request to come back, and for this side's
    // stop and rebuild (settable for tests).
    int switchRequestGuardMs = 15000;
    int switchRebuildGuardMs = 20000;
    // The one notice that the other side cannot build the line.
    QPointer<VendorSwitchMessageTips> unsupportedLineTips;
    QString start_time;
    bool firstJoinFailure = true;
    int roomStates = RoomReady;
    bool loginConflictPending = false;
    QPointer<KyNetworkStatusWindow> networkStatusWindow;
    bool signalState = true;
    // The last network state shown; the network pop-up opens with it.
    Global::NetworkState networkState = Global::NetworkGreat;
    KyBreakManager *breakManager = nullptr;
    bool startRequested = false;
    KyMessageTip *connectionTip = nullptr;
    bool peerLacksLine = false;
    bool loginConflictShown = false;

    // The teacher's life-cycle requests in flight. Only the answer a request waits
    // for moves the lesson; any other answer, early or late, changes nothing.
    // The start: call 1, with call 4 sent beside it; a failure of 4 that comes
    // before 1 has answered counts once the lesson has started.
    bool startPending = false;
    bool finStartPending = false;
    bool finStartFailed = false;
    // The pause: the call whose answer is awaited (8, then 9), or 0.
    int pauseAwaiting = 0;
    // The resume: the call whose answer is awaited (10, then 11), or 0.
    int resumeAwaiting = 0;
    // A pause request that gets no answer in this time shows a box (and still waits).
    QTimer *pauseRequestTimer = nullptr;
    // The box that says a life-cycle request got no answer; a late answer closes it.
    QPointer<QDialog> requestTimeoutBox;
    // The re-share that serves the members that arrived lately, and how long the
    // first of them has waited.
    QTimer *reshareTimer = nullptr;
    QElapsedTimer reshareWaiting;
    // Documents whose page went to the room since they were shared.
    QSet<QString> pageSentSinceShare;
    // The teacher's window takes the room's lesson status only as the answer to its
    // own join: any other status was caused by someone else. Only the first status
    // within a few seconds of the join's result answers it (settable for tests).
    bool lessonStatusExpected = false;
    QElapsedTimer joinAnswered;
    int joinStatusWindowMs = 5000;

    // leaving() goes out once per window.
    bool leavingEmitted = false;
    // Disconnected from every outside sender; nothing reaches the window any more.
    bool disconnected = false;
    bool firstPaintSeen = false;
};

// Lines a classroom can run on.
inline bool isKnownLine(int line)
{
    return line == 1 || line == 2 || line == 4;
}
