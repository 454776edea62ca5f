/*
 * Builds and runs the classroom window: the constructor sets up state and timers, makes the
 * panels, wires them to one another and to the signaling handle, then connects the current
 * vendor's media. Signaling events and lesson statuses come in through slots and are turned into
 * button states, tips and lesson steps. The flags in d->roomStates are shared by these steps; the
 * leaving flag stays once set, and many handlers return early on it. disConnects() cuts the
 * outside connections, stops the timers and ends open boxes before the window goes. A refresh
 * leaves the group, and the exit event leads to a new join.
 */
#include "kymainwindow.h"
#include "kymainwindow_p.h"

#include "room/kyaudiomanagewidget.h"
#include "room/taskbar/kyaudioplayerbar.h"
#include "room/breakwidget/kybreakmanager.h"
#include "kychatinfo.h"
#include "userchat/kychatwidget.h"
#include "kydevicemanager.h"
#include "room/document/kydocumentmanagewidget.h"
#include "room/document/kydocumenttoolbar.h"
#include "room/document/kydocumentwidget.h"
#include "kymediamanager.h"
#include "uicommon/kymessagetip.h"
#include "kynetworkrequest.h"
#include "room/kynetworkstatuswindow.h"
#include "kyoption.h"
#include "uicommon/kyselectmsgbox.h"
#include "kyserveraddress.h"
#include "kyservertime.h"
#include "kysignalhandle.h"
#include "kysignalrecords.h"
#include "room/document/kythumbnaillist.h"
#include "room/kytitlewidget.h"
#include "room/kyuserguide.h"
#include "kyuserinfo.h"
#include "room/kyuserlistview.h"
#include "kyvendormanager.h"
#include "room/kyvideoareawidget.h"
#include "uicommon/messagetip.h"
#include "uicommon/messagetipbar.h"
#include "uicommon/pmmessagebox.h"
#include "room/screenshot/screenshot.h"
#include "vendor.h"
#include "room/vendorselectbutton.h"
#include "room/vendorswitchmessagebox.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCloseEvent>
#include <QDebug>
#include <QDialog>
#include <QMouseEvent>
#include <QScreen>
#include <QSortFilterProxyModel>
#include <QSound>
#include <QTime>
#include <QTimer>

namespace {

// The delay before the line hint when no first-use guide runs.
constexpr int kSwitchTipDelayMs = 2000;
// How long the title bar's guide mark stays.
constexpr int kGuideMarkMs = 3000;
// A user's exit is followed by a re-join this much later while a refresh runs.
constexpr int kRejoinDelayMs = 2000;
// How long the teacher's pause waits for each of its two calls.
constexpr int kPauseRequestTimeoutMs = 5000;
// Arrivals this close to each other are served by one re-share of the document; a
// stream of arrivals waits no longer than the longest wait for it.
constexpr int kReshareQuietMs = 2000;
constexpr int kReshareLongestWaitMs = 10000;

// The widget that holds the form's placeholder of that name. A panel made with it as
// its parent takes the placeholder's place without a change of parent (which would
// polish the panel and all its children once more).
QWidget *holderOf(QWidget *window, const char *placeholder)
{
    // A placeholder that is not found, or that has no parent, gives the window itself, so the
    // result is not null for a valid window.
    QWidget *p = window->findChild<QWidget *>(QLatin1String(placeholder));
    return p && p->parentWidget() ? p->parentWidget() : window;
}

QString roomStateText(int state)
{
    // The names of the set bits are joined for the log: RoomReady and RoomPaused together give
    // "RoomReady|RoomPaused", and a state with none of the five bits gives "0".
    QStringList names;
    if (state & RoomReady)
        names << QStringLiteral("RoomReady");
    if (state & RoomInClass)
        names << QStringLiteral("RoomInClass");
    if (state & RoomPaused)
        names << QStringLiteral("RoomPaused");
    if (state & RoomLeaving)
        names << QStringLiteral("RoomLeaving");
    if (state & RoomRefreshing)
        names << QStringLiteral("RoomRefreshing");
    if (names.isEmpty())
        names << QStringLiteral("0");
    return names.join(QLatin1Char('|'));
}

} // namespace

// ---- private part -----------------------------------------------------------------

KyMainWindowPrivate::KyMainWindowPrivate(KyMainWindow *window)
    : q(window)
{
}

// Looked up at each call instead of being stored, so the answer follows the manager's current
// vendor. It can be null, and callers test for that.
Vendor *KyMainWindowPrivate::vendor()
{
    return KyVendorManager::instance()->curVendor;
}

// Null when either the vendor or its media manager is missing, so one test by the caller covers
// both cases.
KyMediaManager *KyMainWindowPrivate::media()
{
    Vendor *v = vendor();
    return v ? v->mediaManager() : nullptr;
}

KyDeviceManager *KyMainWindowPrivate::devices()
{
    KyMediaManager *m = media();
    return m ? m->getDeviceManager() : nullptr;
}

// Without a vendor the index is 0, the same number for which onJoinRoomResult() and onRefresh()
// leave the vendor alone.
int KyMainWindowPrivate::vendorIndex()
{
    Vendor *v = vendor();
    return v ? v->vendorName() : 0;
}

// Made at the first call and only for the teacher; for other roles the result is null. The
// connection is made together with the box, so repeated calls do not add a second one.
KyAudioManageWidget *KyMainWindowPrivate::audioBox()
{
    if (!audioManageWidget && q->role() == Global::Teacher) {
        audioManageWidget = new KyAudioManageWidget(q);
        QObject::connect(audioManageWidget, &KyAudioManageWidget::playAudio, q, &KyMainWindow::onPlayAudio);
    }
    return audioManageWidget;
}

// Works like audioBox(): one box per window, made on demand, owned by the window as its parent,
// and null for anyone but the teacher.
KyDocumentManageWidget *KyMainWindowPrivate::documentBox()
{
    if (!documentManageWidget && q->role() == Global::Teacher) {
        documentManageWidget = new KyDocumentManageWidget(q);
        QObject::connect(documentManageWidget, &KyDocumentManageWidget::docAdd, q, &KyMainWindow::onHtmlAdd);
    }
    return documentManageWidget;
}

// Called from a zero timer that event() starts at the first paint. Leaving may have begun in that
// turn, and then the page is no longer loaded.
void KyMainWindowPrivate::afterFirstPaint()
{
    // The web engine starts with the first page made: the window is on the screen
    // by then.
    if (!q->isleaving())
        documentWidget->addTips();
}

// ---- construction -----------------------------------------------------------------

KyMainWindow::KyMainWindow(KySignalHandle *signalHandle, const QString &version, QWidget *parent)
    : KyMainWindowFramework(parent)
    , d(new KyMainWindowPrivate(this))
{
    // The order matters: initPanels() reads the screen size, line and user model set by
    // initSettings(), initConnections() dereferences both timers and panels, and connectVendor()
    // connects media signals to the finished panels.
    initSettings(signalHandle);
    initPanels(version);
    initConnections();
    if (KyMainWindowPrivate::vendor())
        connectVendor();
    logRoomState("constructed");
}

KyMainWindow::~KyMainWindow()
{
    // Written directly instead of through setRoomState(): the other flags are dropped, and
    // isleaving() answers true to whatever the deletions below set off.
    d->roomStates = RoomLeaving;
    // The audio bar says it closes when it is destroyed with the window's children,
    // after this destructor: by then there is no classroom to answer it.
    disconnect(d->audioPlayerBar, nullptr, this, nullptr);
    // The break manager was given the document widget when it was made, so it goes before that
    // widget. The pointer is cleared because the event handlers test it.
    delete d->breakManager;
    d->breakManager = nullptr;
    if (d->audioPlayerBar && d->audioPlayerBar->isVisible()) {
        if (KyMediaManager *m = KyMainWindowPrivate::media())
            m->closeAv();
    }
    // A screenshot window has no parent; it goes with the classroom.
    delete d->screenShot.data();
    delete d->networkStatusWindow.data();
    // Deleted here while d still exists; left to the base class, it would go with the other
    // children after d is gone.
    delete d->documentWidget;
    d->documentWidget = nullptr;
    // The line-switch timer is held by value in d and ends here. The other timers are children of
    // the window and are deleted by QObject later.
    delete d;
    d = nullptr;
}

void KyMainWindow::initSettings(KySignalHandle *signalHandle)
{
    // A local static is initialised once per process, however many classroom windows are made. The
    // registration lets queued calls carry a Global::Role argument.
    static const bool registered = [] {
        qRegisterMetaType<Global::Role>("Global::Role");
        return true;
    }();
    Q_UNUSED(registered)

    setWindowFlags(Qt::FramelessWindowHint);
    // The handle is borrowed: the window does not delete it. It may be null, so its uses are
    // guarded, and without it the user list gets no model.
    d->signalHandle = signalHandle;
    d->roomUserModel = signalHandle ? signalHandle->userListModel() : nullptr;
    // The three line numbers start out equal, at the current vendor's index, or at 0 when there is
    // no vendor.
    const int line = KyMainWindowPrivate::vendorIndex();
    d->nCurrentLine = line;
    d->nSwitchLine = line;
    d->nSelectLine = line;

    // The available area leaves out the space taken by the task bar. If no screen is known at all,
    // 1920 x 1080 is assumed so that the layout choices still have numbers to work with.
    QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen();
    const QRect available = s ? s->availableGeometry() : QRect(0, 0, 1920, 1080);
    d->screenWidth = available.width();
    d->screenHeight = available.height();

    // onUpdateTime() counts ticks instead of reading a clock, so the ticks must be close to one
    // second. A coarse timer may be off by 5 percent, which is 50 ms here.
    d->clockTimer = new QTimer(this);
    d->clockTimer->setInterval(1000);
    d->clockTimer->setTimerType(Qt::PreciseTimer);
    // Limits how long a refresh keeps the buttons disabled. A successful join stops it; otherwise
    // onRefreshTimeout() runs after 15 seconds.
    d->refreshTimer = new QTimer(this);
    d->refreshTimer->setInterval(15000);
    d->refreshTimer->setSingleShot(true);
    d->pauseTimer = new QTimer(this);
    d->pauseTimer->setInterval(1000);
    d->pauseRequestTimer = new QTimer(this);
    d->pauseRequestTimer->setInterval(kPauseRequestTimeoutMs);
    d->pauseRequestTimer->setSingleShot(true);
    // Single shot and restarted by new arrivals, so it fires once the arrivals have been quiet for
    // its interval.
    d->reshareTimer = new QTimer(this);
    d->reshareTimer->setInterval(kReshareQuietMs);
    d->reshareTimer->setSingleShot(true);
}

// Every panel is made for every role and then hidden or disabled where the role has no use for it,
// because initConnections() and connectVendor() use the pointers without testing them. The line
// button comes before the title bar that takes it in, and the document area before the tip bar and
// break manager made with it.
void KyMainWindow::initPanels(const QString &version)
{
    KyUserInfo *user = KyUserInfo::instance();
    const bool teacher = role() == Global::Teacher;
    // Decided by the available width, not the full screen width: 1280 gives the compact layout,
    // 1281 the normal one.
    const bool compact = d->screenWidth <= 1280;

    // The teacher's accompaniment and document boxes are made when first opened.
    setLeftPanelVisible(teacher);

    d->audioPlayerBar = new KyAudioPlayerBar(this);
    // The device signal connected in connectVendor() reports later changes only, so the present
    // mute state has to be copied once here.
    if (KyDeviceManager *dev = KyMainWindowPrivate::devices())
        d->audioPlayerBar->setMicrophoneMute(dev->microphoneMute());
    d->audioPlayerBar->hide();

    d->documentToolBar = new KyDocumentToolBar(compact, teacher, holderOf(this, "docToolBar"));
    setDocToolBarWidget(d->documentToolBar);
    d->documentToolBar->show();
    // The assistant sees the tool bar but cannot use it.
    d->documentToolBar->setEnabled(role() != Global::Assistant);

    d->vendorSelectButton = new VendorSelectButton(teacher, d->nCurrentLine, this);

    d->titleWidget = new KyTitleWidget(compact, user->courseInfo.roomName, holderOf(this, "titleBar"));
    setTitleWidget(d->titleWidget);
    // Start stays off until onJoinRoomResult() reports a successful join; a lesson cannot be
    // started from outside the room.
    d->titleWidget->setStartEnabled(false);
    d->titleWidget->setStackedToStart();
    d->titleWidget->addVendorSelectBt(d->vendorSelectButton);
    d->titleWidget->setVersion(version);
    if (!teacher)
        d->titleWidget->hideStacked();

    // Made for all roles since the document area's addItem signal is connected to it, but shown to
    // the teacher alone.
    d->thumbnailList = new KyThumbnailList(holderOf(this, "widgetThumbnailList"));
    setThumbnailListWidget(d->thumbnailList);
    d->thumbnailList->setVisible(teacher);

    d->documentWidget = new KyDocumentWidget(holderOf(this, "widgetDocArea"));
    setDocWidget(d->documentWidget);
    d->documentWidget->setIsTeacher(teacher);
    // Both addresses are set during construction, ahead of addTips(), which runs only after the
    // first paint.
    d->documentWidget->setWhiteboardUrl(KyServerAddress::instance()->PPTUrl);
    d->documentWidget->setTipsUrl(KyServerAddress::instance()->BeforeclassTipsUrl);
    // The tips page comes after the first paint (see event()).
    d->documentWidget->setUserId(user->loginInfo.userId);

    d->videoAreaWidget = new KyVideoAreaWidget(holderOf(this, "widgetVideoArea"));
    setVideoWidget(d->videoAreaWidget);
    d->videoAreaWidget->setUserRole(role());
    // The video area exists in every kind of room, as media signals are connected to it, but it
    // shows only when the room type is 1.
    d->videoAreaWidget->setVisible(user->courseInfo.roomType == 1);

    d->userListView = new KyUserListView(holderOf(this, "userList"));
    setUserListWidget(d->userListView);
    if (d->roomUserModel)
        d->userListView->setModel(d->roomUserModel);
    d->userListView->show();

    // The chat panel is made on its own and moved into the splitter: made inside it
    // (the splitter takes in a child while the child is still being built), its own
    // style sheet did not take, and its input and buttons lost their look.
    d->chatWidget = new KyChatWidget;
    setChatWidget(d->chatWidget);
    d->chatWidget->show();
    d->chatWidget->setTitleVisible(!teacher);
    d->chatWidget->setFocus(Qt::OtherFocusReason);

    // A tool window without a frame, as the bar makes itself.
    d->messageTipBar = new MessageTipBar(d->documentWidget);
    d->messageTipBar->setFixedHeight(60);
    d->messageTipBar->hide();
    // The bar is a window of its own and is not carried along with the document area. As an event
    // filter it receives that widget's events before the widget does.
    d->documentWidget->installEventFilter(d->messageTipBar);

    d->switchTip = new MessageTip(this);
    d->switchTip->setTipLabelFont(tr("font-size: 16px; color: #757575;"));
    d->switchTip->setTipLabelWidth(170);
    d->switchTip->setFixedSize(200, 140);
    d->switchTip->setTipsLabelText(tr("Voice call quality is not stable? You can try to switch lines"));
    d->switchTip->setBackgroundPixmap(QPixmap(QStringLiteral(":/res/tip3_bg.png")));
    d->switchTip->setTipButtonVisible(true);
    d->switchTip->hide();

    d->messageBox = new PmMessageBox(this);
    d->messageBox->setModal(true);
    d->messageBox->addCustomButton(tr("Got it"));
    d->messageBox->setDefaultButton(0);
    d->messageBox->buttonEnd();

    d->breakManager = new KyBreakManager(d->documentWidget, this);
    // An invalid start time is passed on as 0 seconds instead of being converted. The present time
    // handed over with it comes from KyServerTime, not directly from this machine's clock.
    const QDateTime start = user->courseInfo.startTime;
    d->breakManager->startCountdown(user->courseInfo.contractHours, int(user->courseInfo.durationMinutes),
                                    start.isValid() ? uint(start.toSecsSinceEpoch()) : 0u,
                                    KyServerTime::instance()->getServerTime());

    d->connectionTip = new KyMessageTip(this);
    d->connectionTip->setAutoClose(false);
    d->connectionTip->setYOffset(160);
    d->connectionTip->hide();
}

// Runs once per window, after all panels exist. These connections are plain ones, so a second call
// would make the slots run twice for one signal; the vendor's connections are kept apart in
// connectVendor() for that reason.
void KyMainWindow::initConnections()
{
    const bool teacher = role() == Global::Teacher;
    KyNetworkRequest *api = KyNetworkRequest::instance();
    // The pause, pause-request and re-share timers exist for all roles, but their timeouts and the
    // recording answers are connected for the teacher only.
    if (teacher) {
        connect(api, &KyNetworkRequest::signalStartClassTimeout, this, &KyMainWindow::OnSignalStartClassTimeout);
        connect(d->pauseTimer, &QTimer::timeout, this, &KyMainWindow::onPauseTimerOut);
        connect(d->pauseRequestTimer, &QTimer::timeout, this, &KyMainWindow::onPauseRequestTimeout);
        connect(d->reshareTimer, &QTimer::timeout, this, &KyMainWindow::reshareForArrivals);
        connect(api, &KyNetworkRequest::signalProRs, this, &KyMainWindow::OnsignalProRs);
        connect(api, &KyNetworkRequest::signalStartRecord, this, &KyMainWindow::OnsignalStartRecord);
        connect(api, &KyNetworkRequest::signalStopRecord, this, &KyMainWindow::OnsignalStopRecord);
        connect(api, &KyNetworkRequest::sigServerRecordRequestReturn, this,
                &KyMainWindow::onServerRecordRequestReturn);
    }
    connect(this, &KyMainWindowFramework::audioClicked, this, &KyMainWindow::onShowAudio);
    connect(this, &KyMainWindowFramework::documentClicked, this, &KyMainWindow::openDocumentDialog);
    connect(d->thumbnailList, &KyThumbnailList::itemClicked, this, &KyMainWindow::onItemClicked);
    connect(d->thumbnailList, &KyThumbnailList::itemRemove, this, &KyMainWindow::onItemRemove);

    KyTitleWidget *title = d->titleWidget;
    connect(title, &KyTitleWidget::sig_close, this, &KyMainWindow::handleClose);
    connect(title, &KyTitleWidget::sig_showMin, this, &KyMainWindow::onshowmin);
    connect(title, &KyTitleWidget::sig_showMax, this, &KyMainWindow::onDealShowMax);
    connect(title, &KyTitleWidget::detectBtnClicked, this, &KyMainWindow::detectButtonClicked);
    connect(title, &KyTitleWidget::help, this, &KyMainWindow::help);
    connect(title, &KyTitleWidget::networkStatusAction, this, &KyMainWindow::onNetworkStatusAction);
    connect(title, &KyTitleWidget::settingsButtonClicked, this, &KyMainWindow::onSettingsButtonClicked);
    connect(title, &KyTitleWidget::startClicked, this, &KyMainWindow::on_pushButtonStart_clicked);
    connect(title, &KyTitleWidget::stopClicked, this, &KyMainWindow::on_pushButtonStop_clicked);
    connect(title, &KyTitleWidget::RecoverClicked, this, &KyMainWindow::on_pushButtonRecover_clicked);
    connect(title, &KyTitleWidget::signaluploadlog, this, &KyMainWindow::OnUploadlog);
    connect(title, &KyTitleWidget::refresh, this, &KyMainWindow::onRefresh);

    connect(d->vendorSelectButton, &VendorSelectButton::SigVendorSelectBtClicked, this,
            &KyMainWindow::onVendorSelectBtClicked);
    // Queued, so the slot runs from the event loop after the button has finished emitting, not
    // inside the button's own handler.
    connect(d->vendorSelectButton, &VendorSelectButton::SigVendorSelectChange, this,
            &KyMainWindow::onVendorSelectChange, Qt::QueuedConnection);

    KyDocumentToolBar *tools = d->documentToolBar;
    KyDocumentWidget *doc = d->documentWidget;
    // The tool slots of the document area are private to it: connected by name.
    const struct {
        const char *signal;
        const char *slot;
    } toolConnections[] = {
        {SIGNAL(penChanged(int,int,QColor)), SLOT(onDealToolPenChange(int,int,QColor))},
        {SIGNAL(fontChanged(QFont,QColor)), SLOT(onDealToolFontChange(QFont,QColor))},
        {SIGNAL(shapeChanged(int,int,QColor)), SLOT(onDealToolShapeChanged(int,int,QColor))},
        {SIGNAL(penEdit()), SLOT(onDealPenEdit())},
        {SIGNAL(sceneNormal()), SLOT(onDealToolNormal())},
        {SIGNAL(penEraser(int)), SLOT(onDealToolEraser(int))},
        {SIGNAL(penWipe()), SLOT(onDealToolPenWipe())},
        {SIGNAL(penDelete()), SLOT(onDealToolDelete())},
        {SIGNAL(penRevoke()), SLOT(onDealToolRevoke())},
    };
    // Connections by name are checked at run time, not by the compiler. The warning shows which
    // tool went dead if a signature no longer matches on either side.
    for (const auto &c : toolConnections) {
        if (!connect(tools, c.signal, doc, c.slot))
            qWarning() << "tool connection failed:" << c.signal << c.slot;
    }

    KyAudioPlayerBar *bar = d->audioPlayerBar;
    connect(bar, &KyAudioPlayerBar::closeAudio, this, &KyMainWindow::onCloseAudio);
    connect(bar, &KyAudioPlayerBar::volumeChanged, this, &KyMainWindow::onAudioVolumeChanged);
    connect(bar, &KyAudioPlayerBar::pauseAudio, this, &KyMainWindow::onPauseAudio);
    connect(bar, &KyAudioPlayerBar::seekPos, this, &KyMainWindow::onAudioSeekChanged);
    connect(bar, &KyAudioPlayerBar::microphoneMuteChanged, this, &KyMainWindow::setMicrophoneMute);

    connect(doc, &KyDocumentWidget::addItem, d->thumbnailList, &KyThumbnailList::addWidgetListItem);
    connect(doc, &KyDocumentWidget::docImageChanged, this, &KyMainWindow::onPptImageChanged);
    connect(doc, &KyDocumentWidget::loadError, this, &KyMainWindow::onShowMessageBox);
    connect(doc, &KyDocumentWidget::docPageChanged, this, &KyMainWindow::OnSendPageChanged);
    connect(doc, &KyDocumentWidget::sendOpenDoc, this, &KyMainWindow::OnSendOpenDoc);
    connect(doc, qOverload<QString, QString, int>(&KyDocumentWidget::docActionLiveChanged), this,
            &KyMainWindow::OnsendPenActionLiveChanged);

    KySignalHandle *signal = d->signalHandle;
    if (signal) {
        // These two signals go straight from signaling to the document area without passing
        // through this window, so disConnects() has to cut them separately.
        connect(signal, &KySignalHandle::sigDocCreate, doc, &KyDocumentWidget::onStudentOpenDoc);
        connect(signal, &KySignalHandle::sigPaintEvent, doc, &KyDocumentWidget::OnPaintEvent);
        connect(d->chatWidget, &KyChatWidget::sendMessage, signal, &KySignalHandle::chat);
    }

    // Gives a line switch 15 seconds before onSwitchVendorTimeout() is called.
    d->switchTimer.setInterval(15000);
    d->switchTimer.setSingleShot(true);
    connect(&d->switchTimer, &QTimer::timeout, this, &KyMainWindow::onSwitchVendorTimeout);
    connect(d->clockTimer, &QTimer::timeout, this, &KyMainWindow::onUpdateTime);
    connect(d->refreshTimer, &QTimer::timeout, this, &KyMainWindow::onRefreshTimeout);
    connect(d->videoAreaWidget, &KyVideoAreaWidget::changeVideoMax, this, &KyMainWindow::onDealChangeVideo);
    connect(d->chatWidget, &KyChatWidget::cutPicture, this, &KyMainWindow::onCutPicture);

    if (signal) {
        // The payload travels as a bare pointer and onSignalResponse() deletes it, so another
        // receiver of this signal must neither delete it nor keep it.
        connect(signal, &KySignalHandle::sigSignalResponse, this, &KyMainWindow::onSignalResponse);
        connect(signal, &KySignalHandle::sigUserExitGroup, this, &KyMainWindow::onUserExitGroup);
        connect(signal, &KySignalHandle::sigUpdateLessonStatus, this, &KyMainWindow::onUpdateLessonStatus);
        connect(signal, &KySignalHandle::otherUserIn, this, &KyMainWindow::onOtherUserIn);
    }
}

// Can be called again for the same vendor: Qt::UniqueConnection refuses a connection that already
// exists, so slots do not run twice. That check works for member function slots but not for
// lambdas. Without a vendor nothing is done, and without a media manager only the vendor's own two
// signals are connected.
void KyMainWindow::connectVendor()
{
    Vendor *vendor = KyMainWindowPrivate::vendor();
    if (!vendor)
        return;
    // Combining two flags of this enum gives an integer, so the result has to be cast back to
    // Qt::ConnectionType.
    connect(vendor, &Vendor::enableChangeVendor, this, &KyMainWindow::onEnableChangeVendor,
            Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
    connect(vendor, &Vendor::startOrStopFinished, this, &KyMainWindow::onStartOrStopFinished,
            Qt::UniqueConnection);
    KyMediaManager *media = vendor->mediaManager();
    if (!media)
        return;
    const Qt::ConnectionType unique = Qt::UniqueConnection;
    connect(media, &KyMediaManager::mediaReconnect, this, &KyMainWindow::onRepublish, unique);
    connect(media, &KyMediaManager::mediaDisconnect, this, &KyMainWindow::onMediaDisconnect, unique);
    connect(media, &KyMediaManager::cameraStateChange, this, &KyMainWindow::onCameraStateChange, unique);
    connect(media, &KyMediaManager::errors, this, &KyMainWindow::onHandleError, unique);
    connect(media, &KyMediaManager::playImageChanged, d->videoAreaWidget, &KyVideoAreaWidget::onPlayImageChanged,
            unique);
    connect(media, &KyMediaManager::assistantPlayImageChanged, d->videoAreaWidget,
            &KyVideoAreaWidget::onAssistantPlayImageChanged, unique);
    connect(media, &KyMediaManager::publishImageChanged, d->videoAreaWidget,
            &KyVideoAreaWidget::onPublishImageChanged, unique);
    connect(media, &KyMediaManager::localRecordAudioVolumeChanged, d->userListView,
            &KyUserListView::onLocalPCMChanged, unique);
    connect(media, &KyMediaManager::remotePlayAudioVolumeChanged, d->userListView,
            &KyUserListView::onRemotePCMChanged, unique);
    connect(media, &KyMediaManager::userAudioVolumeChanged, d->userListView, &KyUserListView::onUserPCMChanged,
            unique);
    connect(media, &KyMediaManager::playAvValueChanged, d->audioPlayerBar, &KyAudioPlayerBar::onValueChanged,
            Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
    if (KyDeviceManager *devices = media->getDeviceManager())
        connect(devices, &KyDeviceManager::sigMicrophoneMuteStatusChange, d->audioPlayerBar,
                &KyAudioPlayerBar::setMicrophoneMute, unique);
    connect(media, &KyMediaManager::meidaNetworkState, this, &KyMainWindow::onNetworkState, unique);
    if (role() == Global::Teacher) {
        // The same two slots also listen to the network requests in initConnections(), so
        // recording results reach them from either source.
        connect(media, &KyMediaManager::signalStartRecord, this, &KyMainWindow::OnsignalStartRecord, unique);
        connect(media, &KyMediaManager::signalStopRecord, this, &KyMainWindow::OnsignalStopRecord, unique);
    }
}

// ---- operations of the controller ------------------------------------------------

void KyMainWindow::showAndActivate()
{
    showMaximized();
    d->documentToolBar->show();
    activateWindow();
    startUserGuide();
}

// Chooses between the first-use guide and the bare line hint. With the guide the hint follows its
// finished signal; without it the hint comes after 2000 ms, so the two do not overlap.
void KyMainWindow::startUserGuide()
{
    // A reference, not a copy: clearing the flag below changes the shared login information, and
    // the next call takes the path without the guide.
    KyLoginIfo &login = KyUserInfo::instance()->loginInfo;
    if (!login.isShowUserGuide) {
        QTimer::singleShot(kSwitchTipDelayMs, this, &KyMainWindow::onShowSwitchTip);
        return;
    }
    login.isShowUserGuide = false;
    // The flag is already cleared at this point, so a role without a guide passes here once and
    // gets neither guide nor hint from this call.
    const int r = role();
    if (r != Global::Teacher && r != Global::Student)
        return;
    // Made once and then shown again. Its connections stay inside this block because the lambda
    // could not be protected against duplicates by a unique connection.
    if (!d->userGuide) {
        d->userGuide = new KYUserGuide(r == Global::Teacher, this);
        connect(d->userGuide, &KYUserGuide::finished, this, &KyMainWindow::onShowSwitchTip);
        connect(d->userGuide, &KYUserGuide::begin, this, [this] {
            // Each cut-out on its control wherever the guide and the window lie.
            KYUserGuide *guide = d->userGuide;
            KyTitleWidget *title = d->titleWidget;
            if (role() == Global::Teacher) {
                // Positions from the title bar are relative to it. inGuide() turns them into the
                // guide's own coordinates, so the widget passed must be the one the position was
                // measured in.
                guide->setBeginClassRect(guide->inGuide(title, title->getStackedWidgetPos()),
                                         title->getStackedWidgetSize());
                guide->setDocumentRect(guide->inGuide(centralWidget(), getLeftToolPos()), getLeftToolSize());
            }
            // The cut-out is 2 pixels larger on all sides: a button at (100, 8) of 24 x 24 gives a
            // hole at (98, 6) of 28 x 28. The network mark below gets 10 pixels in the same way.
            guide->setSettingRect(guide->inGuide(title, title->getSetPos() - QPoint(2, 2)),
                                  title->getSetSize() + QSize(4, 4));
            const QWidget *tools = d->documentToolBar;
            // One cut-out spans the tool bar and the user list's width beside it, at the height of
            // the tool bar.
            guide->setToolRect(guide->inGuide(tools, QPoint(0, 0)),
                               QSize(tools->width() + d->userListView->width(), tools->height()));
            guide->setNetworkRect(guide->inGuide(title, title->getNetPos() - QPoint(10, 10)),
                                  title->getNetSize() + QSize(20, 20));
            // The first step is drawn last, when the rectangles it needs have been set.
            guide->onStepChanged(1);
        });
    }
    d->userGuide->setModal(true);
    d->userGuide->show();
    d->userGuide->activateWindow();
}

void KyMainWindow::onCheckDevice()
{
    KyDeviceManager *devices = KyMainWindowPrivate::devices();
    if (!devices)
        return;
    const bool noMicrophone = devices->getMicrophoneList().isEmpty();
    const bool noLoudspeaker = devices->getLoudspeakerList().isEmpty();
    // One box covers whatever is missing: with both devices absent the user gets a single message
    // naming both, not two in a row. Without a device manager nothing could be asked, and the
    // method has already returned.
    if (!noMicrophone && !noLoudspeaker)
        return;
    QString text;
    if (noMicrophone && noLoudspeaker)
        text = tr("Please insert microphone and loudspeaker, exit the classroom and re-enter the classroom");
    else if (noMicrophone)
        text = tr("Please insert the microphone, exit the classroom and re-enter the classroom");
    else
        text = tr("Please insert the loudspeaker, exit the classroom and re-enter the classroom");
    criticalBox(tr("error"), text);
}

void KyMainWindow::signalNotLogin()
{
    if (isleaving())
        return;
    // The box has one button and no close button, so the answer it offers is to leave. The
    // connection must be made before runBox(), which blocks until the box is closed.
    KYSelectMsgBox *box = questionBox(tr("There is something unexpected about connecting to the server. Maybe the "
                                         "network is unstable. Please quit and re enter the classroom"),
                                      tr("Exit course"), QString(), false);
    connect(box, &KYSelectMsgBox::sigLeftBtClicked, this, &KyMainWindow::emitLeaving);
    runBox(box);
}

bool KyMainWindow::isleaving() const
{
    return (d->roomStates & RoomLeaving) != 0;
}

// Taken from the media manager's publishing state, not from the RoomInClass flag, so the two may
// differ for a moment. Without a vendor the answer is false.
bool KyMainWindow::isInClass() const
{
    KyMediaManager *m = KyMainWindowPrivate::media();
    return m && m->isPublishing();
}

// The first step of taking the window down while the objects around it live on. It may be called
// more than once, and later calls do nothing.
void KyMainWindow::disConnects()
{
    if (d->disconnected)
        return;
    // Set first, together with the leaving flag: from here on runBox() refuses to open boxes, so
    // none can appear while the loop below is ending the open ones.
    d->disconnected = true;
    addRoomState(RoomLeaving);
    // Nothing from outside reaches the window any more: its slots would act on a
    // window that is about to go.
    if (d->signalHandle) {
        // A null signal and a null slot cut everything between the two objects. Connections to
        // panels are not covered by a call naming this window, so each panel that listens outside
        // is named on its own.
        disconnect(d->signalHandle, nullptr, this, nullptr);
        disconnect(d->signalHandle, nullptr, d->documentWidget, nullptr);
    }
    disconnect(KyNetworkRequest::instance(), nullptr, this, nullptr);
    if (Vendor *vendor = KyMainWindowPrivate::vendor()) {
        disconnect(vendor, nullptr, this, nullptr);
        if (KyMediaManager *media = vendor->mediaManager()) {
            disconnect(media, nullptr, this, nullptr);
            disconnect(media, nullptr, d->videoAreaWidget, nullptr);
            disconnect(media, nullptr, d->userListView, nullptr);
            disconnect(media, nullptr, d->audioPlayerBar, nullptr);
            if (KyDeviceManager *devices = media->getDeviceManager())
                disconnect(devices, nullptr, d->audioPlayerBar, nullptr);
        }
    }
    // The timers belong to the window and their connections were not cut above, so they must be
    // stopped or their slots would still run.
    d->clockTimer->stop();
    d->refreshTimer->stop();
    d->pauseTimer->stop();
    d->pauseRequestTimer->stop();
    d->reshareTimer->stop();
    d->switchTimer.stop();
    // Every box the window runs (each is its child) ends now, so none outlives it.
    for (QDialog *dialog : findChildren<QDialog *>()) {
        // Rejecting a visible dialog makes its exec() return, so the nested event loops can
        // unwind. Hidden dialogs are not running and are left as they are.
        if (dialog->isVisible())
            dialog->reject();
    }
}

int KyMainWindow::roomStates() const { return d->roomStates; }
int KyMainWindow::currentLine() const { return d->nCurrentLine; }
int KyMainWindow::selectIndex() const { return d->nSelectIndex; }
int KyMainWindow::lessonSeconds() const { return d->startSeconds; }

// ---- window events ------------------------------------------------------------------

bool KyMainWindow::event(QEvent *event)
{
    // What the first picture does not show is made one turn after it.
    if (event->type() == QEvent::Paint && d && !d->firstPaintSeen) {
        // Set before the timer is started so that later paints do not queue the work again. The
        // timer has the window as context and is dropped if the window is deleted first.
        d->firstPaintSeen = true;
        QTimer::singleShot(0, this, [this] { d->afterFirstPaint(); });
    }
    if (event->type() == QEvent::WindowActivate && d) {
        ShowSwitchMessBox();
        // The counterpart of displayChanged(false) in onshowmin(): activation brings the window
        // back after it was minimised.
        if (d->breakManager)
            d->breakManager->displayChanged(true);
    }
    return QMainWindow::event(event);
}

void KyMainWindow::mousePressEvent(QMouseEvent *event)
{
    // Two different measures: dragPosition is the pointer's offset inside the window frame and is
    // used to place the window, while pressPosition is the screen point where the button went down
    // and decides whether a drag has begun.
    d->dragPosition = event->globalPos() - frameGeometry().topLeft();
    d->pressPosition = event->globalPos();
    KyMainWindowFramework::mousePressEvent(event);
}

// Moves the frameless window by hand, as there is no system title bar to drag. A maximised window
// is not moved, and small movements up to the system's drag distance count as a click.
void KyMainWindow::mouseMoveEvent(QMouseEvent *event)
{
    if (!isMaximized() && (event->buttons() & Qt::LeftButton)
        && (event->globalPos() - d->pressPosition).manhattanLength() > QApplication::startDragDistance()) {
        const QPoint corner = event->globalPos() - d->dragPosition;
        QScreen *primary = QGuiApplication::primaryScreen();
        const QRect available = primary ? primary->availableGeometry() : QRect();
        // At least about 50 pixels must stay on the primary screen. With an area of 1920 x 1040 at
        // (0, 0) and a window of 1200 x 800, the corner may lie from -1150 to 1869 across and from
        // -750 to 989 down. A corner outside is ignored until the pointer comes back.
        const QRect allowed(QPoint(available.left() - width() + 50, available.top() - height() + 50),
                            QPoint(available.right() - 50, available.bottom() - 50));
        if (allowed.contains(corner)) {
            move(corner);
            // Measured again from the frame's real position, which need not be exactly the one
            // asked for.
            d->dragPosition = event->globalPos() - frameGeometry().topLeft();
            if (d->breakManager)
                d->breakManager->posChanged();
        }
    }
    KyMainWindowFramework::mouseMoveEvent(event);
}

void KyMainWindow::closeEvent(QCloseEvent *event)
{
    // The system's close request is refused and goes the same way as the title bar's close button,
    // so the window does not vanish without handleClose() having run.
    event->ignore();
    handleClose();
}

// ---- clock, guide, line hint, maximise ----------------------------------------------

void KyMainWindow::onUpdateTime()
{
    ++d->startSeconds;
    // QTime wraps at 24 hours, so the hours are computed separately and put in for %1. For 90061
    // seconds the hours are 25, QTime holds 01:01:01, and the text becomes 25:01:01.
    const QString hours = QStringLiteral("%1").arg(d->startSeconds / 3600, 2, 10, QLatin1Char('0'));
    const QString text = QTime(0, 0).addSecs(d->startSeconds % 86400).toString(QStringLiteral("%1:mm:ss")).arg(hours);
    // The teacher's time is part of the stop button's text; the other roles have a separate time
    // label.
    if (role() == Global::Teacher)
        d->titleWidget->setStopText(tr("Exit course ") + text);
    else
        d->titleWidget->setTimeText(tr("In class ") + text);
}

void KyMainWindow::onShowSwitchTip()
{
    // Reached from a delayed timer or from the end of the guide, so leaving may have begun since
    // it was arranged.
    if (role() != Global::Teacher || isleaving())
        return;
    KyOption *user = KyOption::userInfo();
    // The stored option makes this a hint shown once, also across restarts; it is written below
    // after the tip has been shown.
    if (user->getOption(QStringLiteral("UserInfo"), QStringLiteral("HasShowVendorSwitch"), false).toBool())
        return;
    const QPoint at = d->titleWidget->getVendorSelectBtPos(d->vendorSelectButton);
    // Placed below the line button and shifted left by half its width: a button at (600, 5) of 120
    // x 30 puts the tip at (540, 35).
    d->switchTip->move(at.x() - d->vendorSelectButton->width() / 2, at.y() + d->vendorSelectButton->height());
    d->switchTip->show();
    d->switchTip->raise();
    user->setOption(QStringLiteral("UserInfo"), QStringLiteral("HasShowVendorSwitch"), true);
}

void KyMainWindow::onShowUserGuideTip()
{
    d->titleWidget->setUserGuideVisable(true);
    QTimer::singleShot(kGuideMarkMs, this, [this] { d->titleWidget->setUserGuideVisable(false); });
}

void KyMainWindow::onDealShowMax()
{
    if (isMaximized()) {
        showNormal();
        move(d->screenWidth / 2 - width() / 2, d->screenHeight / 2 - height() / 2);
    } else {
        showMaximized();
    }
    if (d->breakManager)
        d->breakManager->sizeChanged();
}

void KyMainWindow::onshowmin()
{
    if (d->breakManager)
        d->breakManager->displayChanged(false);
    KyMainWindowFramework::showMinimized();
}

// ---- signaling events ----------------------------------------------------------------

void KyMainWindow::onSignalResponse(KySignalEventType eventType, QString strValue, int nValue, void *pData)
{
    // The payloads are ours from here on, whatever happens to the event.
    switch (eventType) {
    // Deleted through the type that belongs to the event, since deleting a void pointer would run
    // no destructor. This comes before the leaving test so that an early return does not leak the
    // payload.
    case SIGNAL_STREAM_CHANNEL:
        delete static_cast<StreamChannelInfo *>(pData);
        pData = nullptr;
        break;
    case SIGNAL_WHITEBOARD_INIT:
        delete static_cast<WhiteboardInitInfo *>(pData);
        pData = nullptr;
        break;
    default:
        // The type behind the pointer is unknown for these events, so it is reported and not
        // deleted.
        if (pData)
            qWarning() << "unexpected payload with signaling event" << int(eventType);
        break;
    }
    if (isleaving())
        return;

    const int r = role();
    switch (eventType) {
    case SIGNAL_NSP_CONNECTED:
        // The group is joined when the "/teko" namespace connects with result 0. After a login
        // conflict was shown this automatic join is held back; a successful join clears that mark.
        if (nValue == 0 && strValue == QLatin1String("/teko") && !d->loginConflictShown && d->signalHandle)
            d->signalHandle->joinGroup(QString());
        break;
    case SIGNAL_OPEN:
        d->connectionTip->showText(tr("Server connected successfully"), this, true);
        d->titleWidget->setUploadBtnEnabled(true);
        break;
    case SIGNAL_CLOSE:
    case SIGNAL_FAIL:
    case SIGNAL_ERROR:
        d->connectionTip->showText(tr("Server connection failed"), this, false);
        break;
    case SIGNAL_RECONNECT:
        // The upload button stays off during a reconnect and comes back with the next SIGNAL_OPEN.
        d->titleWidget->setUploadBtnEnabled(false);
        d->connectionTip->showText(tr("The server is reconnecting..."), this, false);
        break;
    case SIGNAL_JOIN_GROUP: {
        qDebug() << "join group result" << nValue << strValue;
        // 0 joined, 1 the join failed, 2 no permission, any other value: the lesson is over.
        QString reason;
        if (nValue == 1)
            reason = tr("join room failed,Please check the network!");
        else if (nValue == 2)
            reason = tr("You have no permission to enter this classroom");
        else if (nValue != 0)
            reason = tr("This lesson is over, its classroom cannot be entered any more");
        onJoinRoomResult(nValue == 0, reason);
        break;
    }
    // The switch messages share one handler, and the event type passed along tells them apart.
    case RPC_VENDOR_STUDENT_SWITCH:
    case RPC_VENDOR_TEACHER_SWITCH:
    case RPC_VENDOR_STUDENT_RESULT:
    case RPC_VENDOR_UNSUPPORTED:
        onSwitchBroadcast(eventType, strValue);
        break;
    case RPC_Start_Speak: {
        if (r == Global::Teacher)
            break;
        KyDeviceManager *devices = KyMainWindowPrivate::devices();
        if (!devices || devices->getMicrophoneList().isEmpty()) {
            criticalBox(tr("error"), tr("no mic, please insert!"));
            break;
        }
        const QStringList parts = strValue.split(QLatin1Char('#'));
        if (parts.size() != 2)
            break;
        // toInt() returns 0 for text that is not a number, so the flag is needed to tell that
        // apart from a real 0.
        bool lineOk = false;
        const int line = parts.at(1).toInt(&lineOk);
        if (!lineOk || !isKnownLine(line)) {
            qWarning() << "start announcement with an unknown line" << parts.at(1);
            break;
        }
        // Called by name, so the slot's name and argument types must match at run time. In the
        // window's own thread this is a direct call and the slot has finished when it returns.
        QMetaObject::invokeMethod(this, "onStartClass", Qt::AutoConnection, Q_ARG(int, 1),
                                  Q_ARG(QString, parts.at(0)), Q_ARG(int, line));
        break;
    }
    default:
        break;
    }
}

void KyMainWindow::onJoinRoomResult(bool ok, const QString &reason)
{
    if (ok) {
        d->loginConflictShown = false;
        d->joined = true;
        // The teacher's start button stays off while its own start is in flight.
        d->titleWidget->setStartEnabled(!d->startPending);
        // Arms the teacher's one accepted lesson status. onUpdateLessonStatus() compares its
        // arrival with the time since joinAnswered was started here.
        d->lessonStatusExpected = role() == Global::Teacher;
        d->joinAnswered.start();
        const KyLoginIfo &login = KyUserInfo::instance()->loginInfo;
        d->chatWidget->setMyselfRole(login.userRole);
        d->chatWidget->setMyselfNickName(login.userNickName);
        d->chatWidget->setMyselfSessionId(login.userId);
        if (d->roomStates & RoomRefreshing) {
            // A refresh ends on the start page with the clock stopped. If a lesson is running, the
            // status that follows the join sets up the page again.
            d->titleWidget->setStackedToStart();
            d->clockTimer->stop();
            d->refreshTimer->stop();
            enableButtonsAfterRefresh();
            showMessageTip(tr("Refresh the success"), MessageTipBar::Complete);
        }
        if (Vendor *vendor = KyMainWindowPrivate::vendor()) {
            // A vendor with index 0 is not initialised here, matching onRefresh(), which does not
            // stop it either.
            if (vendor->vendorName() != 0)
                vendor->initialize();
        }
        if (d->signalHandle)
            d->signalHandle->getGroupMembers();
    } else if (d->firstJoinFailure) {
        // Cleared before the box opens: exec() runs an event loop in which another failed join may
        // arrive, and that one must not open a second box.
        d->firstJoinFailure = false;
        KYSelectMsgBox *box = questionBox(reason, tr("Exit course"), QString(), false);
        connect(box, &KYSelectMsgBox::sigLeftBtClicked, this, &KyMainWindow::emitLeaving);
        runBox(box);
    }
    // After the first answer, good or bad, later join failures stay without a box; a lost
    // connection is reported by the connection tip instead.
    d->firstJoinFailure = false;
}

void KyMainWindow::onUpdateLessonStatus(int iClassType, QString startTime, int nCurLine, qlonglong LessonStatus)
{
    if (nCurLine == 0 || isleaving())
        return;
    qDebug() << "lesson status" << LessonStatus << "line" << nCurLine << "type" << iClassType;
    if (!isKnownLine(nCurLine)) {
        qWarning() << "lesson status with an unknown line" << nCurLine << "ignored";
        return;
    }
    if (role() == Global::Teacher) {
        // The teacher's window runs the lesson: it takes the room's status when it
        // joins (so a restarted client gets its lesson back), never one that someone
        // else caused while it is in the room. The room answers a join at once: a
        // status that comes later (a room that had no lesson to answer with) is
        // someone else's.
        const bool answersJoin = d->lessonStatusExpected && d->joinAnswered.isValid()
                                 && d->joinAnswered.elapsed() <= d->joinStatusWindowMs;
        // Used up by the first status with a known line, whether in time or late, so a further one
        // is accepted only after the next join.
        d->lessonStatusExpected = false;
        if (!answersJoin) {
            qWarning() << "lesson status" << LessonStatus << "not caused by this window: ignored";
            return;
        }
    }
    // The line button follows the room's line even when the status below leads to no lesson step.
    d->vendorSelectButton->SetCurrentLine(nCurLine);
    // Statuses 1 and 3 both start the lesson here, 2 is a pause and 4 an end that only the
    // student's window acts on.
    switch (LessonStatus) {
    case 1:
    case 3:
        d->startRequested = false;
        onStartClass(iClassType, startTime, nCurLine);
        break;
    case 2:
        d->start_time = startTime;
        if (role() == Global::Student) {
            onStudentPauseClass();
        } else {
            // This replaces the other flags, so RoomInClass is gone while the lesson is paused.
            // The teacher and the assistant get the recover page; the student has a pause path of
            // its own.
            setRoomState(RoomPaused);
            d->titleWidget->setStackedToRecover();
        }
        break;
    case 4:
        if (role() == Global::Student)
            onStudentStopClass();
        break;
    default:
        break;
    }
}

void KyMainWindow::onOtherUserIn(QString userNickName)
{
    if (isleaving())
        return;
    if (role() == Global::Teacher) {
        KyMediaManager *media = KyMainWindowPrivate::media();
        if (media && media->isPublishing()) {
            // One share serves the arrivals that come close together (a join flood,
            // a member's new connection beside its old one).
            if (!d->reshareTimer->isActive())
                d->reshareWaiting.start();
            // The timer restarts only while less than 8000 ms have passed since the first waiting
            // arrival, so it fires before 10000 ms. With an arrival each second from 0 on, the
            // last restart is at 7000 and the share goes out at 9000.
            if (d->reshareWaiting.elapsed() < kReshareLongestWaitMs - kReshareQuietMs)
                d->reshareTimer->start();
        }
    }
    if (d->firstUserInPending) {
        // The sound and the chat line are given for the first arrival only; the flag is cleared
        // before they run.
        d->firstUserInPending = false;
        QSound::play(KyOption::getDataPath() + QStringLiteral("/config/online.wav"));
        KyChatInfo info;
        info.setType(KyChatInfo::UserEnter);
        info.setMessage(tr("%1: online").arg(userNickName));
        d->chatWidget->onReciverMessage(info);
    }
}

void KyMainWindow::reshareForArrivals()
{
    // Seconds may lie between the arrival and this call, so role, leaving and publishing are
    // tested again and not taken from the time the timer was started.
    if (isleaving() || role() != Global::Teacher)
        return;
    KyMediaManager *media = KyMainWindowPrivate::media();
    if (media && media->isPublishing())
        d->documentWidget->openDocRpc();
}

// The user's data is used for the log only. Whether a new join follows is decided in
// onLeaveRoomResult() by the refreshing flag.
void KyMainWindow::onUserExitGroup(KyUserInfo userInfo)
{
    qDebug() << "user left the group:" << userInfo.loginInfo.userId << "me:"
             << KyUserInfo::instance()->loginInfo.userId;
    onLeaveRoomResult(false);
}

void KyMainWindow::onLeaveRoomResult(bool result)
{
    Q_UNUSED(result)
    logRoomState("leave room result");
    // The conditions are tested when the timer fires, not when it is started, so leaving during
    // the two seconds prevents the join.
    QTimer::singleShot(kRejoinDelayMs, this, [this] {
        if ((d->roomStates & RoomRefreshing) && !isleaving() && d->signalHandle)
            d->signalHandle->joinGroup(QString());
    });
}

// Takes the window out of the room and lets it join again. The buttons go off first, then the
// playing audio and the vendor are stopped, and the group is left last, because the exit event is
// what starts the way back through onLeaveRoomResult() to onJoinRoomResult().
void KyMainWindow::onRefresh()
{
    if (isleaving())
        return;
    addRoomState(RoomRefreshing);
    KyTitleWidget *title = d->titleWidget;
    const int r = role();
    // The assistant's settings and refresh buttons are not touched here, and
    // enableButtonsAfterRefresh() leaves them out in the same way.
    if (r != Global::Assistant) {
        title->setSettingBtnEnable(false);
        title->setRefreshBtnEnable(false);
    }
    title->setCloseBtnEnable(false);
    title->setCheckBtnEnable(false);
    title->setStartEnabled(false);
    title->setStopEnabled(false);
    d->vendorSelectButton->setEnabled(false);
    // The student's view goes back to its look before class at once; the teacher's clock runs on
    // until the join succeeds.
    if (r == Global::Student) {
        d->clockTimer->stop();
        title->setTimeText(tr("in class 00:00:00"));
        title->hideTime();
        d->documentWidget->setIsClassing(false);
    }
    d->refreshTimer->start();
    showMessageTip(tr("Refresh, please wait..."), MessageTipBar::Loading);
    if (d->audioPlayerBar->isVisible()) {
        d->audioPlayerBar->hide();
        if (KyMediaManager *media = KyMainWindowPrivate::media())
            media->closeAv();
    }
    if (Vendor *vendor = KyMainWindowPrivate::vendor()) {
        if (vendor->vendorName() != 0) {
            // The stop type has to be set before stop() is called. The index test is the same one
            // that guards initialize() after the join.
            vendor->setStopType(Global::STOP_NONE, 0);
            vendor->stop();
        }
    }
    if (d->signalHandle)
        d->signalHandle->exiGroup(QString(), KyUserInfo::instance()->loginInfo.userId);
}

// Undoes what onRefresh() disabled, after a successful join. The two lists of buttons must be kept
// in step, or a button stays off after a refresh.
void KyMainWindow::enableButtonsAfterRefresh()
{
    KyTitleWidget *title = d->titleWidget;
    if (role() != Global::Assistant) {
        title->setSettingBtnEnable(true);
        title->setRefreshBtnEnable(true);
    }
    title->setCloseBtnEnable(true);
    title->setCheckBtnEnable(true);
    // A refresh must not hand the start button back while a start request is still waiting for its
    // answer.
    title->setStartEnabled(!d->startPending);
    title->setStopEnabled(true);
    d->vendorSelectButton->setEnabled(true);
}

// No join came within 15 seconds: the user can refresh again or leave. Start, stop and the line
// button stay off, as they need a joined room.
void KyMainWindow::onRefreshTimeout()
{
    KyTitleWidget *title = d->titleWidget;
    title->setRefreshBtnEnable(true);
    title->setCloseBtnEnable(true);
    title->setCheckBtnEnable(true);
    title->setSettingBtnEnable(true);
}

void KyMainWindow::onRpcReceive(int type, QString nickName, QString message)
{
    Q_UNUSED(type)
    Q_UNUSED(nickName)
    Q_UNUSED(message)
}

// ---- helpers ------------------------------------------------------------------------

int KyMainWindow::runBox(QDialog *box)
{
    // Both conditions are needed: while leaving has begun but disConnects() has not run, boxes may
    // still open.
    if (isleaving() && d->disconnected) {
        // A box that is not run is not closed either, so it would stay until the window goes. The
        // result -1 differs from both Accepted (1) and Rejected (0).
        box->deleteLater();
        return -1;
    }
    return box->exec();
}

KYSelectMsgBox *KyMainWindow::questionBox(const QString &message, const QString &left, const QString &right,
                                          bool closeButton)
{
    auto *box = new KYSelectMsgBox(this);
    // The box deletes itself when it is closed, so callers must not touch the pointer after
    // runBox() returns.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setMessage(message);
    box->setLeftBtText(left);
    // An empty right text stands for a box with a single button.
    if (right.isEmpty())
        box->showLeftBtOnly();
    else
        box->setRightBtText(right);
    if (!closeButton)
        box->hideCloseBt();
    return box;
}

void KyMainWindow::criticalBox(const QString &title, const QString &text)
{
    auto *box = new PmMessageBox(this);
    box->setTitleText(title);
    box->setIcon(PmMessageBox::Critical);
    box->setText(text);
    box->addCustomButton(tr("OK"));
    box->addCustomButton(QString());
    box->setDefaultButton(0);
    box->buttonEnd();
    // The box is a child of the window and exec() runs an event loop, so the box may be deleted
    // before the call returns. The guard is then null and the delete below does nothing.
    QPointer<PmMessageBox> guard(box);
    runBox(box);
    delete guard.data();
}

void KyMainWindow::showMessageTip(const QString &text, MessageTipBar::Icon icon)
{
    if (!d->messageTipBar || !d->documentWidget)
        return;
    // The bar is a separate window and needs screen coordinates: the middle of the document area,
    // 10 pixels below its top edge. An area 900 wide gives the local point (450, 10).
    const QPoint at = d->documentWidget->mapToGlobal(QPoint(d->documentWidget->width() / 2, 10));
    d->messageTipBar->showTip(text, icon, at);
}

// Replaces the whole set of flags; to keep those already there, use addRoomState(). With
// RoomInClass set, passing RoomPaused leaves RoomPaused alone.
void KyMainWindow::setRoomState(int state)
{
    // Once the window is being left it stays so: no later lesson step undoes it.
    if (d->roomStates & RoomLeaving)
        state |= RoomLeaving;
    // Setting the same state again writes nothing to the log.
    if (d->roomStates != state) {
        d->roomStates = state;
        logRoomState("room state");
    }
}

void KyMainWindow::addRoomState(int flag)
{
    setRoomState(d->roomStates | flag);
}

// Read from the shared login information at each call, so there is no copy in the window that
// could fall behind.
int KyMainWindow::role() const
{
    return KyUserInfo::instance()->loginInfo.userRole;
}

void KyMainWindow::logRoomState(const char *where) const
{
    qDebug() << where << "roomStates" << roomStateText(d->roomStates) << "line" << d->nCurrentLine;
}

void KyMainWindow::emitLeaving()
{
    // Several boxes can lead here, and the signal must go out once per window, as the controller
    // starts its way out on it.
    if (d->leavingEmitted)
        return;
    d->leavingEmitted = true;
    // The flag is set before the signal is emitted, so code run by the receivers already finds
    // isleaving() true.
    addRoomState(RoomLeaving);
    emit leaving();
}
