/*
 * Shows a paged document, a whiteboard or another web page in Qt WebEngine and drives its drawing
 * tools by running script calls. startLoad clears the load flags; onLoadFinished and the signals
 * of m_handle, the object registered on the web channel, set them and start the replay of what had
 * to wait. m_loaded lets jumps through and m_pageThere lets received drawing through; until then
 * the last jump and the drawing scripts are held. The page reports its turns and pen data through
 * m_handle, and the view passes them on as signals, along with snapshots.
 */
#include "kywebview.h"

#include "kyjsliteral.h"
#include "kywebpage.h"
#include "kywebviewhandle.h"
#include "uicommon/pmmessagebox.h"

#include <QAction>
#include <QCoreApplication>
#include <QContextMenuEvent>
#include <QDebug>
#include <QMouseEvent>
#include <QTimer>
#include <QWebChannel>
#include <QWebEngineProfile>

#include <unistd.h>

namespace {

const char kChannelName[] = "pomi";
const int kReplayDelayMs = 100;
const int kTurnSnapshotDelayMs = 300;
const int kPendingJumpDelayMs = 500;
const int kShowSnapshotDelayMs = 1000;
// A page load with no answer at all (no response, no failure) for this long is started
// once more: the engine can lose a navigation for good, the page then staying on its way
// with no request ever sent (seen for the first page of a process, when the switch of
// the profile's network cache ends while that page is on its way).
const int kLoadAnswerMs = 10000;
// The compact page is laid out at the document area's scene size and scaled to the
// view, within the zoom the engine allows.
const int kSceneWidth = 800;
const int kSceneHeight = 600;
const double kMinZoom = 0.25;

QString flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

// Gives an empty text when none of the checks finds a problem, else a message for the user. It is
// of use before a view is made, since Chromium does not run as root with its sandbox on.
QString KyWebView::engineStartProblem()
{
    if (::getuid() != 0)
        return QString();
    // The engine's own ways of running without its sandbox.
    if (qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        return QString();
    const QString noSandbox = QStringLiteral("--no-sandbox");
    if (QString::fromLocal8Bit(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS")).split(QLatin1Char(' ')).contains(noSandbox)
        || QCoreApplication::arguments().contains(noSandbox))
        return QString();
    return tr("The embedded browser cannot start: the program runs as root, where the browser needs "
              "QTWEBENGINE_DISABLE_SANDBOX=1. Start it as a normal user, or with that setting.");
}

KyWebView::KyWebView(QWidget *parent)
    : QWebEngineView(parent)
{
    m_textFont.setPointSize(24);

    m_page = new KyWebPage(this);
    setPage(m_page);

    // KyWebPage uses the default profile, so these settings reach other pages on that profile as
    // well.
    QWebEngineProfile *profile = m_page->profile();
    profile->setHttpCacheType(QWebEngineProfile::NoCache);
    profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);

    m_handle = new KyWebviewHandle;
    m_channel = new QWebChannel(m_page);
    m_channel->registerObject(QLatin1String(kChannelName), m_handle);
    // The channel goes through the page class, which can take it away from pages of other origins;
    // calling setWebChannel here would bypass that.
    m_page->setTrustedChannel(m_channel);

    m_snapshotTimer = new QTimer(this);
    m_snapshotTimer->setInterval(kShowSnapshotDelayMs);
    m_snapshotTimer->setSingleShot(true);

    m_answerTimer = new QTimer(this);
    m_answerTimer->setInterval(kLoadAnswerMs);
    m_answerTimer->setSingleShot(true);
    connect(m_answerTimer, &QTimer::timeout, this, &KyWebView::onNoAnswer);
    // Each start of a load restarts the wait, including the second try made by onNoAnswer.
    connect(m_page, &QWebEnginePage::loadStarted, m_answerTimer, QOverload<>::of(&QTimer::start));
    connect(m_page, &QWebEnginePage::loadProgress, this, [this](int progress) {
        if (progress > 0)
            m_answerTimer->stop();
    });

    connect(m_page, QOverload<QUrl>::of(&KyWebPage::openUrl), this, QOverload<QUrl>::of(&KyWebView::onOpenUrl));
    connect(m_page, QOverload<QNetworkRequest>::of(&KyWebPage::openUrl), this,
            QOverload<QNetworkRequest>::of(&KyWebView::onOpenUrl));
    connect(m_handle, &KyWebviewHandle::pageChanged, this, &KyWebView::onPageChanged);
    connect(m_handle, &KyWebviewHandle::pptLoaded, this, &KyWebView::onPptLoaded);
    connect(m_handle, &KyWebviewHandle::penActionChanged, this, &KyWebView::onPenActionChanged);
    connect(m_handle, &KyWebviewHandle::penInit, this, &KyWebView::onPenInit);
    connect(m_handle, &KyWebviewHandle::penActionLiveChanged, this, &KyWebView::onPenActionLiveChanged);
    connect(m_handle, &KyWebviewHandle::closeAppraise, this, &KyWebView::closeAppraise);
    connect(m_page, &QWebEnginePage::loadFinished, this, &KyWebView::onLoadFinished);
    connect(m_page, &QWebEnginePage::renderProcessTerminated, this, &KyWebView::onRenderProcessTerminated);
    // Calls are taken only from the page the view trusts, whatever reached the channel.
    connect(m_page, &QWebEnginePage::urlChanged, this,
            [this](const QUrl &url) { m_handle->setOpen(m_page->isTrusted(url)); });
    connect(m_snapshotTimer, &QTimer::timeout, this, &KyWebView::getPptImage);
}

KyWebView::~KyWebView()
{
    qDebug() << "delete webview";
    // The page and its channel are destroyed later, with the view's children, so the handle comes
    // off the channel before it is deleted.
    m_channel->deregisterObject(m_handle);
    delete m_handle;
    m_handle = nullptr;
}

void KyWebView::setUserId(const QString &userId)
{
    m_userId = userId;
    // Dashes go first, then double colons: 12-34::56 becomes 123456. Script calls that name the
    // user carry this short form.
    m_userId.remove(QLatin1Char('-'));
    m_userId.remove(QLatin1String("::"));
    qDebug() << "html userId " << m_userId;
}

// Only switches drawing on: setIsPpt(false) leaves m_canDraw as it is. setIsWhite sets it both
// ways, so setIsWhite(false) after setIsPpt(true) turns drawing off again.
void KyWebView::setIsPpt(bool isPpt)
{
    m_isPpt = isPpt;
    if (isPpt)
        m_canDraw = true;
}

bool KyWebView::isPpt() const { return m_isPpt; }
void KyWebView::setIsWord(bool isWord) { m_isWord = isWord; }
void KyWebView::setIsCanPen(bool canPen) { m_canDraw = canPen; }
void KyWebView::setID(const QString &id) { m_id = id; }
QString KyWebView::id() const { return m_id; }

void KyWebView::setIsWhite(bool isWhite)
{
    m_isWhite = isWhite;
    m_canDraw = isWhite;
}

bool KyWebView::isWhite() const { return m_isWhite; }
void KyWebView::setPptMode(int mode) { m_pptMode = mode; }
int KyWebView::pptMode() const { return m_pptMode; }

void KyWebView::setIsTeacher(bool isTeacher)
{
    m_isTeacher = isTeacher;
    if (isTeacher)
        m_canJump = true;
}

void KyWebView::setIsShared(bool isShared)
{
    m_isShared = isShared;
    if (isShared)
        m_canJump = true;
}

void KyWebView::setIsCanJump(bool canJump) { m_canJump = canJump; }
void KyWebView::setIsGetImage(bool getImage) { m_getImage = getImage; }
void KyWebView::SetdocLinks(const QJsonArray &links) { m_docLinks = links; }
QJsonArray KyWebView::getDocLinks() const { return m_docLinks; }
void KyWebView::SetdocName(const QString &name) { m_docName = name; }
QString KyWebView::getDocName() const { return m_docName; }
int KyWebView::getPageCount() const { return m_pageCount; }
int KyWebView::getCurrentPage() const { return m_currentPage; }
QString KyWebView::pptUrl() const { return m_pptUrl; }

// The text is kept as given, since onLaterLoad loads it again and pageChanged reports it;
// fromUserInput fills in a missing scheme.
void KyWebView::setPptInfo(const QString &url)
{
    m_pptUrl = url;
    startLoad(QUrl::fromUserInput(url));
}

void KyWebView::loadUrl(const QUrl &url)
{
    startLoad(url);
}

void KyWebView::onLaterLoad()
{
    startLoad(QUrl::fromUserInput(m_pptUrl));
}

// The flags are cleared before the load so that jumps and drawing meant for the new page wait
// instead of reaching the old one. Clearing m_loadRestarted gives each new address one second try.
void KyWebView::startLoad(const QUrl &url)
{
    m_loaded = false;
    m_pageThere = false;
    m_loadRestarted = false;
    load(url);
}

// Runs when a load made no progress for kLoadAnswerMs. The first time it stops the load and asks
// again, the second time it only logs. It calls load, not startLoad, which would clear
// m_loadRestarted and let the restarts go on without end.
void KyWebView::onNoAnswer()
{
    const QUrl url = m_page->requestedUrl();
    const QString shown = url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery);
    if (m_loadRestarted || !url.isValid()) {
        // Asked for twice: the server is slow or silent, and the engine waits for it.
        qWarning() << "page load still without an answer:" << shown;
        return;
    }
    qWarning() << "page load without an answer for" << kLoadAnswerMs << "ms, loading it again:" << shown;
    m_loadRestarted = true;
    // Set before the stop, so that onLoadFinished can tell the failure this causes from a real
    // one.
    m_stoppedForRestart = true;
    m_page->triggerAction(QWebEnginePage::Stop);
    load(url);
}

void KyWebView::setTrustedOrigins(const QList<QUrl> &addresses, bool loadTrustedOnly)
{
    m_page->setTrustedOrigins(addresses);
    m_page->setLoadsTrustedOnly(loadTrustedOnly);
    m_handle->setOpen(m_page->url().isEmpty() || m_page->isTrusted(m_page->url()));
}

bool KyWebView::isTrustedAddress(const QUrl &url) const
{
    return m_page->isTrusted(url);
}

// Collects what setPosition needs to put a view back in the same place. A jump still pending wins.
// Otherwise, in a paged document, a non-teacher sent to page 4 who stands on page 2 gets a jump to
// 4, a teacher on page 3 gets one to 3, and page 1 sets no jump.
KyWebView::Position KyWebView::position() const
{
    Position position;
    position.page = m_currentPage;
    position.step = m_currentStep;
    position.count = m_pageCount;
    if (m_pendingJumpPage != -1) {
        position.jumpPage = m_pendingJumpPage;
        position.jumpStep = m_pendingJumpStep;
    } else if (m_isPpt) {
        // A paged document comes back at the page it was on: the teacher's own page,
        // or the page the teacher last sent the others to.
        const bool followed = !m_isTeacher && m_lastJumpPage > 0;
        const int page = followed ? m_lastJumpPage : m_currentPage;
        if (page > 1) {
            position.jumpPage = page;
            position.jumpStep = followed ? m_lastJumpStep : m_currentStep;
        }
    }
    return position;
}

void KyWebView::setPosition(const Position &position)
{
    m_currentPage = position.page;
    m_currentStep = position.step;
    m_pageCount = position.count;
    m_pendingJumpPage = position.jumpPage;
    m_pendingJumpStep = position.jumpStep;
}

// The call returns before the script has run, and the script's result is dropped. Text placed in a
// script has to pass through KyJs::stringLiteral, or a quote in it would end the literal.
void KyWebView::runJs(const QString &script)
{
    m_page->runJavaScript(script);
}

void KyWebView::runJsScript(const QString &script)
{
    m_page->runJavaScript(script);
}

void KyWebView::sendColor(const QColor &color)
{
    // The name has the form #rrggbb, so alpha is not sent: red becomes pomiColor("#ff0000").
    runJs(QStringLiteral("pomiColor(%1);").arg(KyJs::stringLiteral(color.name())));
}

// The tool is stored before the gate is asked, so updateMode can send it later. Type 3 takes
// neither width nor colour; an unknown type selects no pen but still sends both.
void KyWebView::setPenInfo(int type, int width, const QColor &color)
{
    m_toolMode = 2;
    m_penWidth = width;
    m_penColor = color;
    m_penType = type;
    if (!toolGateOpen())
        return;
    if (type == 1)
        runJs(QStringLiteral("pomiPen();"));
    else if (type == 2)
        runJs(QStringLiteral("FluorescentPen();"));
    else if (type == 3)
        runJs(QStringLiteral("pomiPointer();"));
    if (type != 3) {
        runJs(QStringLiteral("pomiLineWidth(%1);").arg(width));
        sendColor(color);
    }
}

void KyWebView::setPenEraserMode(int width)
{
    m_toolMode = 3;
    if (!toolGateOpen())
        return;
    m_eraserWidth = width;
    runJs(QStringLiteral("pomiEraser();"));
    runJs(QStringLiteral("pomiLineWidth(%1);").arg(width));
}

void KyWebView::setTextFont(const QFont &font, const QColor &color)
{
    m_toolMode = 5;
    m_textFont = font;
    m_textColor = color;
    if (!toolGateOpen())
        return;
    // The family goes in last, as a %1 in a font name would otherwise be taken for a place marker
    // by the next arg. A font sized in pixels has a pointSize of -1, so fonts given here need a
    // size in points.
    runJs(QStringLiteral("pomiAddfont(%1, %2);")
              .arg(font.pointSize())
              .arg(KyJs::stringLiteral(font.family(), QLatin1Char('\''))));
    // With normal at 50, medium at 57 and demi-bold at 63, only weights above medium count as
    // bold.
    runJs(QStringLiteral("pomiFontBold(%1);").arg(flag(font.weight() > 57)));
    runJs(QStringLiteral("pomiFontUnderline(%1);").arg(flag(font.underline())));
    runJs(QStringLiteral("pomiFontItalic(%1);").arg(flag(font.style() != QFont::StyleNormal)));
    sendColor(color);
}

void KyWebView::setShape(int type, int width, const QColor &color)
{
    m_toolMode = 6;
    m_shapeType = type;
    m_shapeWidth = width;
    m_shapeColor = color;
    if (!toolGateOpen())
        return;
    if (type == 0)
        runJs(QStringLiteral("pomiLine();"));
    else if (type == 1)
        runJs(QStringLiteral("pomiRect();"));
    else if (type == 2)
        runJs(QStringLiteral("pomiCircle();"));
    runJs(QStringLiteral("pomiLineWidth(%1);").arg(width));
    sendColor(color);
}

void KyWebView::setPenWipeMode()
{
    m_toolMode = 7;
    if (toolGateOpen())
        runJs(QStringLiteral("pomiWipe();"));
}

void KyWebView::setPenEditMode()
{
    m_toolMode = 8;
    if (toolGateOpen())
        runJs(QStringLiteral("pomiEdit();"));
}

void KyWebView::setNormalMode()
{
    m_toolMode = 0;
    if (toolGateOpen() && m_isTeacher)
        runJs(QStringLiteral("pomiClose();"));
}

// Leaves m_toolMode alone, so updateMode does not repeat it. A teacher's call names nobody, while
// others pass their own id.
void KyWebView::penDeleteMode()
{
    if (!toolGateOpen())
        return;
    if (m_isTeacher)
        runJs(QStringLiteral("pomiClear();"));
    else
        runJs(QStringLiteral("pomiClear(%1);").arg(KyJs::stringLiteral(m_userId)));
}

void KyWebView::setPenRevoke()
{
    qDebug() << "back";
    if (toolGateOpen())
        runJs(QStringLiteral("pomiBack(%1);").arg(KyJs::stringLiteral(m_userId)));
}

// Replays the current tool by calling its setter with the stored values, after the page has loaded
// or turned. Modes 1 and 2 both mean the pen; setPenInfo itself stores 2. A new mode needs a case
// here, or it is lost on replay.
void KyWebView::updateMode()
{
    switch (m_toolMode) {
    case 0: setNormalMode(); break;
    case 1:
    case 2: setPenInfo(m_penType, m_penWidth, m_penColor); break;
    case 3: setPenEraserMode(m_eraserWidth); break;
    case 5: setTextFont(m_textFont, m_textColor); break;
    case 6: setShape(m_shapeType, m_shapeWidth, m_shapeColor); break;
    case 7: setPenWipeMode(); break;
    case 8: setPenEditMode(); break;
    default: break;
    }
}

// Until the page is loaded, only the last wanted jump is kept. Clearing the pending jump stops a
// second onDelayJump from repeating it, and noting the last jump keeps onPageChanged from
// reporting it as the teacher's own turn.
void KyWebView::jumpPpt(int page, int step)
{
    if (!m_loaded) {
        m_pendingJumpPage = page;
        m_pendingJumpStep = step;
        return;
    }
    m_pendingJumpPage = -1;
    m_pendingJumpStep = -1;
    m_lastJumpPage = page;
    m_lastJumpStep = step;
    // The message carries the step before the page: jumpPpt(5, 2) posts JUMP_ANIM:2:5.
    runJs(QStringLiteral("window.postMessage('JUMP_ANIM:%1:%2','*');").arg(step).arg(page));
}

// Does not note the last jump, so onPageChanged can report this one as a page turn.
void KyWebView::onJumpPpt(int page)
{
    runJs(QStringLiteral("window.postMessage('JUMP_ANIM:%1:%2','*');").arg(0).arg(page));
}

// Both onPptLoaded and onPenInit may queue this; once one call has jumped, the other finds nothing
// pending.
void KyWebView::onDelayJump()
{
    if (m_pendingJumpPage != -1)
        jumpPpt(m_pendingJumpPage, m_pendingJumpStep);
}

void KyWebView::getPptPaint()
{
    if (m_canDraw && m_canJump)
        runJs(QStringLiteral("pomiPage(%1);").arg(m_currentPage));
}

void KyWebView::setPptAction(const QString &data)
{
    sendDrawing(QStringLiteral("pomiAction(%1);").arg(KyJs::stringLiteral(data)));
}

void KyWebView::setPptLiveAction(const QString &data)
{
    sendDrawing(QStringLiteral("pomiActionLive(%1);").arg(KyJs::stringLiteral(data)));
}

// Drawing that arrives before the page is there is held in order of arrival and run by
// onLoadFinished, since a script run too early could end up in the page being replaced.
void KyWebView::sendDrawing(const QString &script)
{
    if (m_pageThere)
        runJs(script);
    else
        m_heldDrawing << script;
}

void KyWebView::setMinimal(bool minimal)
{
    // Read before m_minimal changes, to catch the step from compact to full size. A hidden view
    // needs no timer here, as showEvent starts it.
    const bool restored = m_minimal && !minimal;
    m_minimal = minimal;
    fitZoom();
    runJs(QStringLiteral("pomiMinimal(%1);").arg(flag(minimal)));
    // Back at its own size: the thumbnail gets that picture once the page has drawn it.
    if (restored && isVisible())
        m_snapshotTimer->start();
}

void KyWebView::fitZoom()
{
    double factor = m_zoomFactor;
    if (m_minimal && width() > 0 && height() > 0) {
        // The smaller ratio fits both sides: 400 x 240 gives min(0.5, 0.4) = 0.4, while 100 x 100
        // gives 0.125, which is raised to 0.25. Outside the compact state m_zoomFactor applies.
        factor = qMin(double(width()) / kSceneWidth, double(height()) / kSceneHeight);
        factor = qBound(kMinZoom, factor, 1.0);
    }
    if (!qFuzzyCompare(zoomFactor(), factor))
        setZoomFactor(factor);
}

void KyWebView::browserGoBack() { back(); }
void KyWebView::browserGoForward() { forward(); }
void KyWebView::browserReload() { reload(); }
bool KyWebView::browserCanGoBack() { return m_page->action(QWebEnginePage::Back)->isEnabled(); }
bool KyWebView::browserCanGoForward() { return m_page->action(QWebEnginePage::Forward)->isEnabled(); }
void KyWebView::setZoomScale(double factor) { setZoomFactor(factor); }
double KyWebView::getZoomScale() const { return zoomFactor(); }

void KyWebView::zoomBig() {}
void KyWebView::zoomSmall() {}

void KyWebView::onZoomIn()
{
    setZoomFactor(m_zoomFactor - 0.5);
    // Read back so that m_zoomFactor holds what the engine reports; fitZoom later returns to it.
    m_zoomFactor = zoomFactor();
}

void KyWebView::onZoomOut()
{
    setZoomFactor(m_zoomFactor + 0.5);
    m_zoomFactor = zoomFactor();
}

void KyWebView::onActionChanged()
{
    emit loadStateChange(m_firstLoaded, browserCanGoBack(), browserCanGoForward());
}

// A success marks a drawable page as loaded at once; a page without drawing waits for onPptLoaded.
// A refused navigation leaves the flags of the shown page alone, while a real failure makes new
// drawing wait again.
void KyWebView::onLoadFinished(bool result)
{
    // The end of the load that was stopped to be started again is no failure of the page.
    if (m_stoppedForRestart) {
        m_stoppedForRestart = false;
        if (!result)
            return;
    }
    m_answerTimer->stop();
    m_loadRestarted = false;
    // A new document starts at the engine's own zoom.
    if (m_minimal)
        fitZoom();
    if (result) {
        getPptImage();
        m_firstLoaded = true;
        if (m_canDraw)
            m_loaded = true;
        m_pageThere = true;
        // The list is copied and emptied before its scripts run, so none of them is sent twice.
        const QStringList held = m_heldDrawing;
        m_heldDrawing.clear();
        for (const QString &script : held)
            runJs(script);
        emit loadViewFinished();
    } else if (m_page->takeRefusedNavigation()) {
        // The page tried to leave for a page the view does not load: it is still shown.
        qDebug() << "navigation refused, the page stays";
    } else {
        m_pageThere = false;
        emit loadError();
    }
    slotPopulateJavaScriptWindowObject();
}

void KyWebView::slotPopulateJavaScriptWindowObject()
{
    if (m_channel->registeredObjects().isEmpty())
        m_channel->registerObject(QLatin1String(kChannelName), m_handle);
}

void KyWebView::onOpenUrl(QNetworkRequest request)
{
    Q_UNUSED(request)
}

void KyWebView::onOpenUrl(QUrl request)
{
    load(request);
    emit openNewUrl(request.toString());
}

void KyWebView::onPptLoaded()
{
    if (m_isPpt && !m_isTeacher)
        runJs(QStringLiteral("pomiFilp(0);"));
    m_loaded = true;
    // The tool and the snapshot come after 100 ms, a waiting jump after 500 ms; jumpPpt lets it
    // through because m_loaded is set above.
    QTimer::singleShot(kReplayDelayMs, this, &KyWebView::updateMode);
    QTimer::singleShot(kReplayDelayMs, this, &KyWebView::getPptImage);
    if (m_pendingJumpPage != -1)
        QTimer::singleShot(kPendingJumpDelayMs, this, &KyWebView::onDelayJump);
}

// Unlike onPptLoaded it leaves m_loaded alone, so a jump queued here stays pending if the page is
// not loaded by then.
void KyWebView::onPenInit()
{
    runJs(QStringLiteral("pomiCanvasInit(%1);").arg(KyJs::stringLiteral(m_userId)));
    if (m_isPpt)
        runJs(QStringLiteral("pomiPaging(1);"));
    if (!m_isTeacher)
        runJs(QStringLiteral("pomiFilp(0);"));
    runJs(QStringLiteral("pomiWinResize(%1,%2);").arg(width()).arg(height()));
    QTimer::singleShot(kReplayDelayMs, this, &KyWebView::updateMode);
    QTimer::singleShot(kReplayDelayMs, this, &KyWebView::getPptImage);
    if (m_pendingJumpPage != -1)
        QTimer::singleShot(kPendingJumpDelayMs, this, &KyWebView::onDelayJump);
}

// Each report updates the stored position, but only a teacher's view that is not shared can go on
// to the snapshots and the signal. After jumpPpt(5, 2) a report of page 5, step 2 gives snapshots
// but no pageChanged; a turn to page 6 gives both.
void KyWebView::onPageChanged(int page, int step, int count)
{
    runJs(QStringLiteral("pomiPageCount(%1);").arg(count));
    m_currentPage = page;
    m_currentStep = step;
    m_pageCount = count;
    if (m_isPpt) {
        runJs(QStringLiteral("pomiPage(%1);").arg(m_currentPage));
        QTimer::singleShot(kReplayDelayMs, this, &KyWebView::updateMode);
    }
    if (!m_isTeacher || !(m_loaded || m_canJump) || m_isShared)
        return;
    // A page still on its way to the jump it waits for (a page made again goes back
    // to where it was): where it stands now is nobody's page turn.
    if (m_pendingJumpPage != -1)
        return;
    getPptImage();
    // The report comes before the page has drawn the new page: the thumbnail gets
    // that one too once it is on the screen.
    QTimer::singleShot(kTurnSnapshotDelayMs, this, &KyWebView::getPptImage);
    if (page != m_lastJumpPage || step != m_lastJumpStep)
        emit pageChanged(m_pptUrl, page, step, count);
}

// Does nothing in the compact state, where the picture would show the shrunken page, nor while
// m_getImage is off. Timers call it too, so both are checked when it runs, not when it is queued.
void KyWebView::getPptImage()
{
    if (!m_getImage || m_minimal)
        return;
    QImage image(width(), height(), QImage::Format_RGB888);
    render(&image, QPoint(0, 0), QRegion(rect()), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    emit pptImageChanged(image);
}

void KyWebView::onPenActionChanged(QString data)
{
    emit penActionChanged(m_id, data);
}

void KyWebView::onPenActionLiveChanged(QString data)
{
    emit penActionLiveChanged(m_id, data, m_currentPage);
}

// The first abnormal end before any page has loaded makes m_failedStarts 1 and leads to a reload;
// the second makes it 2 and gives up. Once a page has loaded, the count is no longer touched and
// each end leads to a reload.
void KyWebView::onRenderProcessTerminated(QWebEnginePage::RenderProcessTerminationStatus status, int exitCode)
{
    QString text;
    switch (status) {
    case QWebEnginePage::NormalTerminationStatus: text = QStringLiteral("(normal exit)"); break;
    case QWebEnginePage::AbnormalTerminationStatus: text = QStringLiteral("(abnormal exit)"); break;
    case QWebEnginePage::CrashedTerminationStatus: text = QStringLiteral("(crashed)"); break;
    case QWebEnginePage::KilledTerminationStatus: text = QStringLiteral("(killed)"); break;
    }
    qInfo() << "Render process exited with code" << exitCode << text;
    // A page process that ends again before any page has loaded does not start at all
    // (a missing or refused helper program): reloading would only repeat it.
    if (status != QWebEnginePage::NormalTerminationStatus && !m_firstLoaded && ++m_failedStarts >= 2) {
        qCritical() << "web engine cannot start its page process, exit code" << exitCode << text;
        // Static, so all views of the process share one message.
        static bool told = false;
        if (!told) {
            told = true;
            QTimer::singleShot(0, this, [this] {
                PmMessageBox::critical(window(), tr("error"),
                                       tr("The embedded browser cannot start its pages: documents and the whiteboard "
                                          "cannot be shown. Please quit and start the program again."),
                                       tr("OK"), QString());
            });
        }
        return;
    }
    // Queued so that the engine's signal has returned before the page is loaded again.
    QTimer::singleShot(0, this, [this] { reload(); });
}

void KyWebView::mousePressEvent(QMouseEvent *event)
{
    if (m_canDraw)
        QWidget::mousePressEvent(event);
    else
        event->ignore();
}

void KyWebView::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_canDraw)
        QWidget::mouseReleaseEvent(event);
    else
        event->ignore();
}

void KyWebView::mouseDoubleClickEvent(QMouseEvent *event)
{
    QWidget::mouseDoubleClickEvent(event);
}

void KyWebView::keyPressEvent(QKeyEvent *event)
{
    QWidget::keyPressEvent(event);
}

// Accepting the event without showing anything keeps the browser's menu away and stops the event
// from going on to the parent.
void KyWebView::contextMenuEvent(QContextMenuEvent *event)
{
    event->accept();
}

// Focus is taken from the event loop, after the show has finished. The snapshot waits a second to
// give the page time to draw, and hideEvent cancels it.
void KyWebView::showEvent(QShowEvent *event)
{
    if (m_isPpt)
        QTimer::singleShot(0, this, [this] { setFocus(); });
    m_snapshotTimer->start();
    QWebEngineView::showEvent(event);
}

void KyWebView::hideEvent(QHideEvent *event)
{
    m_snapshotTimer->stop();
    QWebEngineView::hideEvent(event);
}

// The compact zoom depends on the view's size, so each resize works it out again.
void KyWebView::resizeEvent(QResizeEvent *event)
{
    QWebEngineView::resizeEvent(event);
    if (m_minimal)
        fitZoom();
}

void releaseBrowserView()
{
}
