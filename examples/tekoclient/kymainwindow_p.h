#pragma once

#include <QList>
#include <QPoint>
#include <QPointer>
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

    // Line switch: both sides' results forgotten as a switch begins here; whether this
    // side's own request waits to come back from the room; whether a student result
    // for this index belongs to the running switch and was not counted yet.
    void clearSwitchResults();
    bool switchRequestPending() const;
    bool takesStudentResult(int index) const;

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
    // The index the running switch expects next; -1 while no switch runs.
    int nSelectIndex = -1;
    // The request this side last took part in: a copy of it is not handled again.
    int lastSwitchRequest = -1;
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
    KyBreakManager *breakManager = nullptr;
    bool startRequested = false;
    KyMessageTip *connectionTip = nullptr;
    bool peerLacksLine = false;
    bool loginConflictShown = false;

    // leaving() goes out once per window.
    bool leavingEmitted = false;
    // Disconnected from every outside sender; nothing reaches the window any more.
    bool disconnected = false;
};

// Lines a classroom can run on.
inline bool isKnownLine(int line)
{
    return line == 1 || line == 2 || line == 4;
}
