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
    int nSelectIndex = 0;
    QTimer switchTimer;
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
    bool firstPaintSeen = false;
};

// Lines a classroom can run on.
inline bool isKnownLine(int line)
{
    return line == 1 || line == 2 || line == 4;
}
