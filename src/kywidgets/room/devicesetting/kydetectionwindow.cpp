/*
 * Takes the user through tests of speaker, microphone, camera, network and memory and ends with
 * one close signal. m_page is the state: the bottom buttons act by it and updateStep() draws the
 * step strip from it. In the interactive flow the user judges each device page; before a class a
 * timer checks instead whether the device lists are empty. Both flows meet in startNetworkTest(),
 * onTestNetworkFinished(), startComputerTest() and runMemoryCheck(), which closes the window or
 * picks the result page. After a crash the window starts on a page of its own and runs none of
 * these tests.
 */
#include "kydetectionwindow.h"

#include "animationwidget.h"
#include "camerarenderwidget.h"
#include "cwidgetpopuphelp.h"
#include "mediaaccess.h"
#include "uicommon/kyanimationbutton.h"
#include "uicommon/kyselectmsgbox.h"
#include "uicommon/pmmessagebox.h"
#include "uicommon/rotatewidget.h"

#include <kylog.h>
#include <kyoption.h>
#include <kyserveraddress.h>
#include <kysysteminfo.h>

#include <QApplication>
#include <QDebug>
#include <QGuiApplication>
#include <QIcon>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QUrl>

namespace {

// %1 is the question and %2 the clickable words. The href value carries no meaning: it makes the
// words a link, so that QLabel emits linkActivated, and the connected slots ignore the argument.
const char kHelpTemplate[] =
    "<p style='font-weight: normal;font-size: 14px;color: #757575;letter-spacing: 0;line-height: 13px;'>%1"
    "<a href='none' style=';font-weight: normal;font-size: 14px;color: #02C386;letter-spacing: 0;"
    "text-decoration: none;line-height: 13px;'>%2</a></p>";

// The handle is 14 pixels high on a groove of 3, and the negative margin is what lets it stand out
// above and below the groove.
const char kSliderStyle[] =
    "QSlider::groove:horizontal{height:3px;background:#E3E7ED;}"
    "QSlider::sub-page:horizontal{height:3px;background:#00C780;}"
    "QSlider::add-page:horizontal{height:3px;background:#E3E7ED;}"
    "QSlider::handle:horizontal{width:4px;height:14px;margin:-6px 0;background:#00C780;}";

// %1 is the picture of the unchecked button and %2 that of the checked one. Both mute buttons use
// it with checked meaning muted, so the green icon comes first and the plain one second.
const char kToggleStyle[] =
    "QPushButton{border:none;border-image:url(%1);}QPushButton:checked{border-image:url(%2);}";

// Gives the base name of a step's picture, to which iconPath() adds folder, suffix and extension.
// The numbers must agree with the DetectionPage values, because updateStepUI() casts a page to int
// and passes it here. Any number other than 1 to 4 yields the computer.
QString stepIcon(int step)
{
    switch (step) {
    case 1:
        return QStringLiteral("loudspeaker");
    case 2:
        return QStringLiteral("microphone");
    case 3:
        return QStringLiteral("camera");
    case 4:
        return QStringLiteral("network");
    default:
        return QStringLiteral("computer");
    }
}

// The suffix selects a colour variant: "camera" with "_red" gives
// :/image/detection/camera_red.svg, and without a suffix the plain picture is used.
QString iconPath(const QString &name, const QString &suffix = QString())
{
    return QStringLiteral(":/image/detection/%1%2.svg").arg(name, suffix);
}

// Half the diameter as corner radius turns a square label into a circle, so the label must be set
// to the same size: 60 gives a radius of 30. The number fills %1 first, and the two strings then
// take %2 and %3.
QString circleStyle(int diameter, const QString &background, const QString &icon)
{
    return QStringLiteral("QLabel{border-radius:%1px;background-color:%2;image:url(%3);}")
        .arg(diameter / 2)
        .arg(background, icon);
}

// The label belongs to its parent and goes with it. It is not shown here: callers add it before
// they show the page, as a child added to a visible widget stays hidden until it gets its own
// show().
QLabel *textLabel(QWidget *parent, const QString &text, const QRect &geometry, int pixelSize,
                  const QString &colour, Qt::Alignment alignment = Qt::AlignCenter, bool bold = false)
{
    auto *label = new QLabel(text, parent);
    label->setGeometry(geometry);
    label->setAlignment(alignment);
    label->setStyleSheet(QStringLiteral("QLabel{font-size:%1px;color:%2;background:transparent;%3}")
                             .arg(pixelSize)
                             .arg(colour, bold ? QStringLiteral("font-weight:bold;") : QString()));
    return label;
}

QString stepName(int step)
{
    switch (step) {
    case 1:
        return KyDetectionWindow::tr("Speaker");
    case 2:
        return KyDetectionWindow::tr("Microphone");
    case 3:
        return KyDetectionWindow::tr("Camera");
    case 4:
        return KyDetectionWindow::tr("Network");
    default:
        return KyDetectionWindow::tr("Computer memory");
    }
}

// Without a camera, step 3 is left out but the later steps keep their numbers. Position in the
// list and step number then differ, so the layout counts positions while m_steps is keyed by
// number.
QList<int> steps(bool withCamera)
{
    return withCamera ? QList<int>{ 1, 2, 3, 4, 5 } : QList<int>{ 1, 2, 4, 5 };
}

} // namespace

KyDetectionWindow::KyDetectionWindow(DetectionType type, bool withCamera, QWidget *parent)
    : KyBaseWindow(900, 566, parent, false)
    , m_type(type)
    , m_withCamera(withCamera)
{
    // startNetworkTest() connects a signal carrying this type through a queued connection, and Qt
    // can store the argument for later delivery only when the type is registered under its name.
    qRegisterMetaType<Global::NetworkState>("Global::NetworkState");
    setWindowTitle(tr("Equipment Testing"));
    m_minimizeButton->hide();

    if (m_type == DetectionAfterCrash) {
        changeSize(480, 220);
        setWindowTitle(tr("Crash window"));
        setTitle(tr("Something unexpected happened"));
        // This must come before the texts below: it creates the two buttons and also gives them
        // the wording of the speaker page. It must come after changeSize() as well, since it
        // places them by the size of the centre widget.
        showBottomButton();
        m_btLeft->setText(tr("Seek manual help"));
        m_btRight->setText(tr("Re-enter the classroom"));
        m_btLeft->hide();
        m_btRight->move((centreWidth() - m_btRight->width()) / 2, m_btRight->y());
        showCrashPage();
        placeOnScreen();
    } else if (m_type == DetectionBeforeClass) {
        changeSize(768, 452);
        setTitle(tr("Pre-class testing"));
        // There is no close button while the automatic checks run. runMemoryCheck() shows it again
        // when something failed; when all went well the window closes by itself.
        m_closeButton->hide();
        showBeforeClassDetectionPage();
    } else {
        setTitle(tr("Inspection of Class Equipment"));
        showFirstPage();
    }
}

// Centres the window in the part of the screen that task bars and docks leave free. With 1920 free
// pixels a window 900 wide starts 510 from the left edge; with 800 the sum gives -50 and the edge
// itself is used. It runs on show and on resize, so a position set earlier does not survive
// either.
void KyDetectionWindow::placeOnScreen()
{
    const QScreen *holder = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!holder)
        return;
    const QRect available = holder->availableGeometry();
    const int x = available.x() + (available.width() - width()) / 2;
    const int y = available.y() + (available.height() - height()) / 2;
    // A window larger than the screen keeps its top-left corner on it.
    move(qMax(available.x(), x), qMax(available.y(), y));
}

void KyDetectionWindow::showEvent(QShowEvent *event)
{
    // A window shown again at an unchanged size gets no resize event, so placing it in
    // resizeEvent() alone would not be enough.
    placeOnScreen();
    KyBaseWindow::showEvent(event);
}

void KyDetectionWindow::resizeEvent(QResizeEvent *event)
{
    KyBaseWindow::resizeEvent(event);
    // Each page sets its own size: the window stays centred.
    placeOnScreen();
}

KyDetectionWindow::~KyDetectionWindow()
{
    // closeOnce() has already stopped everything if it ran. If the window is destroyed in another
    // way, the tests must be stopped here: they run in the media manager, which does not belong to
    // this window.
    if (!m_closed)
        stopAllTests();
}

// Reads the current size of the centre widget. Pages compute their layout from it once, when they
// are built, so a changeSize() has to come before the page is created.
int KyDetectionWindow::centreWidth() const
{
    return m_centreWidget->width();
}

int KyDetectionWindow::centreHeight() const
{
    return m_centreWidget->height();
}

// Builds the start page of the interactive flow. It covers the whole centre widget and lives until
// showSpeakerDetectionPage() deletes it.
void KyDetectionWindow::showFirstPage()
{
    m_page = FirstPage;
    m_firstPage = new QWidget(m_centreWidget);
    m_firstPage->setObjectName(QStringLiteral("widgetFirstPage"));
    m_firstPage->setGeometry(0, 0, centreWidth(), centreHeight());

    auto *picture = new QLabel(m_firstPage);
    picture->setGeometry(146, 49, 190, 153);
    picture->setScaledContents(true);
    picture->setPixmap(QPixmap(iconPath(QStringLiteral("detecting_computer"))));

    // The two lines grow upwards from the start button when a translation wraps.
    auto *intro = new QLabel(m_firstPage);
    intro->setObjectName(QStringLiteral("labelIntro"));
    intro->setGeometry(398, 30, 480, 111);
    intro->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    intro->setWordWrap(true);
    intro->setText(QStringLiteral("<p style='font-size:20px;font-weight:bold;color:#494949;margin:0;'>%1</p>"
                                  "<p style='font-size:16px;color:#757575;margin-top:6px;'>%2</p>")
                       .arg(tr("In order to have a better class, please start equipment testing"),
                            tr("After all tests, you will be assisted in solving the problems that arise")));

    auto *start = new KyAnimationButton(m_firstPage);
    start->setObjectName(QStringLiteral("btStart"));
    start->setGeometry(398, 156, 156, 44);
    start->setText(tr("Start testing"));
    connect(start, &QPushButton::clicked, this, &KyDetectionWindow::onBtStartClicked);

    auto *rule1 = new QLabel(m_firstPage);
    rule1->setGeometry(41, 262, 819, 1);
    rule1->setStyleSheet(QStringLiteral("background:#D7D7D7;"));
    auto *rule2 = new QLabel(m_firstPage);
    rule2->setGeometry(190, 304, 520, 1);
    rule2->setStyleSheet(QStringLiteral("background:#D7D7D7;"));
    auto *count = textLabel(m_firstPage,
                            tr("Testing of the following %1 equipment is expected to take 2 minutes").arg(stepCount()),
                            QRect(220, 295, 460, 20), 14, QStringLiteral("#bdbdbd"));
    count->setObjectName(QStringLiteral("labelCount"));
    count->setStyleSheet(QStringLiteral("QLabel{font-size:14px;color:#bdbdbd;background:white;}"));
    // The count line sits on the short rule, both as wide as the text needs.
    count->ensurePolished();
    // The label has to be polished before it is measured, or the font metrics would not yet
    // reflect the style sheet. A text of 300 pixels gives a label of 324 at x 288 and a rule of
    // 404 at x 248, so 40 pixels of rule stick out on both sides. The white background hides the
    // rule behind the text.
    const int countWidth = qMax(260, count->fontMetrics().horizontalAdvance(count->text()) + 24);
    count->setGeometry((900 - countWidth) / 2, 295, countWidth, 20);
    rule2->setGeometry((900 - countWidth - 80) / 2, 304, countWidth + 80, 1);

    const QList<int> list = steps(m_withCamera);
    // Icons are 60 wide and 130 apart, so the row is 70 shorter than 130 times the count, which is
    // why 970 stands here for a page of 900. Five steps start at 160 and end at 740, four start at
    // 225 and end at 675, both with equal margins.
    int x = (970 - 130 * list.size()) / 2;
    for (int step : list) {
        auto *icon = new QLabel(m_firstPage);
        icon->setGeometry(x, 345, 60, 60);
        icon->setStyleSheet(circleStyle(60, QStringLiteral("#F3F8FC"), iconPath(stepIcon(step))));
        // The name is 150 wide and starts 45 left of the icon, which puts both on the same centre
        // line, x + 30.
        textLabel(m_firstPage, stepName(step), QRect(x - 45, 425, 150, 20), 16, QStringLiteral("#757575"));
        x += 130;
    }
    m_firstPage->show();
}

// The order matters: the speaker page creates its box inside the step container and writes on the
// bottom buttons, so both must exist first. The buttons come after the container so that they lie
// above it.
void KyDetectionWindow::onBtStartClicked()
{
    showDetectionStepPage();
    showBottomButton();
    showSpeakerDetectionPage();
}

void KyDetectionWindow::showDetectionStepPage()
{
    // The strip is built once and kept for the rest of the tests. A second build would put new
    // labels into m_steps over the old ones and leave the old widgets lying underneath.
    if (m_stepContainer)
        return;
    m_stepContainer = new QWidget(m_centreWidget);
    m_stepContainer->setObjectName(QStringLiteral("widgetStepContainer"));
    m_stepContainer->setGeometry(0, 0, centreWidth(), centreHeight());
    m_stepStrip = new QWidget(m_stepContainer);
    m_stepStrip->setObjectName(QStringLiteral("widgetStep"));
    m_stepStrip->setGeometry(0, 17, centreWidth(), 100);

    const QList<int> list = steps(m_withCamera);
    // The pitch is 122 and the icon 50, so 72 is the gap after the last icon that does not count.
    // For a width of 900 and five steps the row starts at 181 and ends at 719, which leaves 181 on
    // the right too.
    int x = (centreWidth() + 72 - 122 * list.size()) / 2;
    for (int step : list) {
        StepWidgetInfo info;
        info.icon = new QLabel(m_stepStrip);
        info.icon->setGeometry(x, 5, 50, 50);
        info.icon->setStyleSheet(circleStyle(50, QStringLiteral("#F3F8FC"), iconPath(stepIcon(step))));
        // The line belongs to the step on its right. It fills the 72 pixels between two icons
        // except for 10 at either end, and the first step has nothing to its left to connect to.
        if (step != list.first()) {
            info.line = new QLabel(m_stepStrip);
            info.line->setGeometry(x - 62, 27, 52, 7);
            info.line->setStyleSheet(QStringLiteral("QLabel{border-image:url(:/image/detection/connecting_line.svg);}"));
        }
        textLabel(m_stepStrip, stepName(step), QRect(x - 30, 65, 110, 15), 12, QStringLiteral("#757575"));
        m_steps.insert(step, info);
        x += 122;
    }
    m_stepContainer->show();
}

// May be called again at any time: the buttons are created and connected once, while position,
// texts and visibility are set anew on every call. Callers that want other texts, a hidden button
// or a single centred one must therefore make those changes afterwards.
void KyDetectionWindow::showBottomButton()
{
    if (!m_btLeft) {
        m_btLeft = new QPushButton(m_centreWidget);
        m_btLeft->setObjectName(QStringLiteral("btLeft"));
        m_btLeft->setCursor(Qt::PointingHandCursor);
        m_btLeft->setStyleSheet(QStringLiteral(
            "QPushButton{background:white;border:1px solid #00C780;border-radius:3px;font-size:16px;color:#00C780;}"
            "QPushButton:hover{background:#00C780;color:white;}"));
        connect(m_btLeft, &QPushButton::clicked, this, &KyDetectionWindow::onBtLeftClicked);
        m_btRight = new QPushButton(m_centreWidget);
        m_btRight->setObjectName(QStringLiteral("btRight"));
        m_btRight->setCursor(Qt::PointingHandCursor);
        m_btRight->setStyleSheet(QStringLiteral(
            "QPushButton{background:#00C780;border:none;border-radius:3px;font-size:16px;color:white;}"
            "QPushButton:hover{background:#5FD2AE;}QPushButton:disabled{background:#BDBDBD;}"));
        connect(m_btRight, &QPushButton::clicked, this, &KyDetectionWindow::onBtRightClicked);
    }
    // The buttons are 120 wide and stand 20 pixels to the left and right of the middle. The
    // position follows the present height, so a page that resized the window calls this method
    // again.
    const int y = centreHeight() - 65;
    m_btLeft->setGeometry(centreWidth() / 2 - 140, y, 120, 40);
    m_btRight->setGeometry(centreWidth() / 2 + 20, y, 120, 40);
    m_btLeft->setText(tr("Can not hear"));
    m_btRight->setText(tr("Hear"));
    m_btLeft->show();
    m_btRight->show();
    // Pages are siblings of the buttons and fill the whole centre widget. A page created later
    // lies on top, so the buttons have to be raised to stay visible and clickable.
    m_btLeft->raise();
    m_btRight->raise();
}

void KyDetectionWindow::showBeforeClassDetectionPage()
{
    m_page = BeforeClassPage;
    showDetectionStepPage();
    showBottomButton();

    m_beforeClassText = new QLabel(m_stepContainer);
    m_beforeClassText->setObjectName(QStringLiteral("labelBeforeClass"));
    m_beforeClassText->setGeometry((centreWidth() - 560) / 2, 50, 560, 70);
    m_beforeClassText->setAlignment(Qt::AlignCenter);
    m_beforeClassText->setText(
        QStringLiteral("<p style='font-size:18px;color:#494949;'>%1</p><p style='font-size:16px;color:#757575;'>%2</p>")
            .arg(tr("Testing equipment in progress"),
                 tr("Testing of the following %1 equipment is expected to take 2 minutes").arg(stepCount())));
    m_beforeClassText->setWordWrap(true);
    // Makes room for the text, which covers y 50 to 120 of the same container, where the strip
    // would otherwise lie.
    m_stepStrip->move(0, 140);
    m_btLeft->hide();
    m_btRight->hide();

    m_btEnterClass = new QPushButton(tr("Direct access to the classroom") + QStringLiteral(" >"), m_centreWidget);
    m_btEnterClass->setObjectName(QStringLiteral("btEnterClass"));
    m_btEnterClass->setFlat(true);
    m_btEnterClass->setCursor(Qt::PointingHandCursor);
    m_btEnterClass->ensurePolished();
    // The width follows the translated text but is at least 110, and the x position is derived
    // from it, so the button keeps its right edge 20 pixels from the border in every language.
    const int enterWidth = qMax(110, m_btEnterClass->fontMetrics().horizontalAdvance(m_btEnterClass->text()) + 8);
    m_btEnterClass->setGeometry(centreWidth() - 20 - enterWidth, centreHeight() - 40, enterWidth, 20);
    m_btEnterClass->setStyleSheet(QStringLiteral("QPushButton{border:none;background:transparent;font-size:14px;color:#757575;}"));
    connect(m_btEnterClass, &QPushButton::clicked, this, &KyDetectionWindow::onBtEnterClassClicked);

    m_waitIcon = new RotateWidget(m_stepStrip);
    m_waitIcon->resize(40, 40);
    m_waitIcon->startAnimation(QPixmap(QStringLiteral(":/image/detection/loading.svg")), 10, 5);
    m_waitIcon->resize(40, 40);

    m_stepTimer = new QTimer(this);
    // The device checks are plain lookups, so this interval decides how long a step is shown as
    // the current one. With a camera three ticks pass, 1.5 seconds, before the network test
    // starts.
    m_stepTimer->setInterval(500);
    connect(m_stepTimer, &QTimer::timeout, this, &KyDetectionWindow::onStepTimerTimeout);

    // The page must be set before the two update calls, since both read it: the strip marks the
    // speaker as current and the turning icon moves onto it.
    m_page = SpeakerPage;
    updateStep();
    updateWaitIconPos();
    m_waitIcon->show();
    m_waitIcon->raise();
    m_stepTimer->start();
}

// Puts the turning icon over the current step. It exists in the before-class flow alone, so the
// method does nothing in the others. It shares the strip as parent with the step icons, which lets
// their positions be used directly.
void KyDetectionWindow::updateWaitIconPos()
{
    if (!m_waitIcon)
        return;
    const StepWidgetInfo info = m_steps.value(int(m_page));
    // An icon of 40 inside a circle of 50 needs an offset of 5 on both axes to sit in the middle.
    if (info.icon)
        m_waitIcon->move(info.icon->pos() + QPoint(5, 5));
}

// Shows the result of the step just finished and marks the new one as current. Earlier steps are
// not redrawn, so it has to be called once for every page change, after both m_page and the result
// flag of the previous step have been set.
void KyDetectionWindow::updateStep()
{
    switch (m_page) {
    case SpeakerPage:
        updateStepUI(SpeakerPage, false, false, QString(), QString());
        break;
    case MicPage:
        updateStepUI(SpeakerPage, true, m_speakerOk, iconPath(QStringLiteral("loudspeaker"), QStringLiteral("_green")),
                     iconPath(QStringLiteral("loudspeaker"), QStringLiteral("_red")));
        updateStepUI(MicPage, false, false, QString(), QString());
        break;
    case CameraPage:
        updateStepUI(MicPage, true, m_micOk, iconPath(QStringLiteral("microphone"), QStringLiteral("_green")),
                     iconPath(QStringLiteral("microphone"), QStringLiteral("_red")));
        updateStepUI(CameraPage, false, false, QString(), QString());
        break;
    case NetworkPage:
        // What came before the network depends on the flow: without a camera m_steps has no entry
        // for it, and the microphone is the step whose result is still to be drawn.
        if (m_withCamera)
            updateStepUI(CameraPage, true, m_cameraOk, iconPath(QStringLiteral("camera"), QStringLiteral("_green")),
                         iconPath(QStringLiteral("camera"), QStringLiteral("_red")));
        else
            updateStepUI(MicPage, true, m_micOk, iconPath(QStringLiteral("microphone"), QStringLiteral("_green")),
                         iconPath(QStringLiteral("microphone"), QStringLiteral("_red")));
        updateStepUI(NetworkPage, false, false, QString(), QString());
        break;
    case ComputerPage:
        updateStepUI(NetworkPage, true, m_networkOk, iconPath(QStringLiteral("network"), QStringLiteral("_green")),
                     iconPath(QStringLiteral("network"), QStringLiteral("_red")));
        updateStepUI(ComputerPage, false, false, QString(), QString());
        break;
    default:
        break;
    }
}

// With done set, the icon takes the colour and picture of the result. Otherwise the step is drawn
// as current, ok and both icon paths are ignored, and callers pass empty strings for them.
void KyDetectionWindow::updateStepUI(DetectionPage page, bool done, bool ok, QString okIcon, QString failIcon)
{
    // value() returns a default entry for a step that is not in the strip, and the test of its
    // icon then ends the call without adding anything to the map.
    const StepWidgetInfo info = m_steps.value(int(page));
    if (!info.icon)
        return;
    if (done) {
        info.icon->setStyleSheet(circleStyle(50, ok ? QStringLiteral("#E5F9F2") : QStringLiteral("#FDF0F0"),
                                             ok ? okIcon : failIcon));
        // Records the state as a word next to the style. The style sheets set here do not refer to
        // this property.
        info.icon->setProperty("stepState", ok ? QStringLiteral("ok") : QStringLiteral("failed"));
        return;
    }
    info.icon->setStyleSheet(
        QStringLiteral("QLabel{border-image:url(:/image/detection/meter_static.png);background:white;image:url(%1);}")
            .arg(iconPath(stepIcon(int(page)), QStringLiteral("_green"))));
    info.icon->setProperty("stepState", QStringLiteral("current"));
    // The line leading to a step turns green when the step becomes current and stays so
    // afterwards, whatever the result, because the branch for finished steps does not touch it.
    if (info.line)
        info.line->setStyleSheet(QStringLiteral("QLabel{border-image:url(:/image/detection/connecting_line_green.svg);}"));
}

// One tick settles one device. A device passes when its list has at least one entry, and a missing
// device manager counts as a failure. Result, page, strip and turning icon are updated in this
// order because the later ones read the earlier ones.
void KyDetectionWindow::onStepTimerTimeout()
{
    KyDeviceManager *devices = KyMediaAccess::devices();
    switch (m_page) {
    case SpeakerPage:
        m_speakerOk = devices && !devices->getLoudspeakerList().isEmpty();
        m_page = MicPage;
        updateStep();
        updateWaitIconPos();
        break;
    case MicPage:
        m_micOk = devices && !devices->getMicrophoneList().isEmpty();
        m_page = m_withCamera ? CameraPage : NetworkPage;
        updateStep();
        updateWaitIconPos();
        // The network test reports by signal and not by tick, so the timer ends here when there is
        // no camera step. With a camera it goes on for one more tick and ends in the next case.
        if (!m_withCamera) {
            m_stepTimer->stop();
            startNetworkTest();
        }
        break;
    case CameraPage:
        m_cameraOk = devices && !devices->getCameraList().isEmpty();
        m_page = NetworkPage;
        updateStep();
        updateWaitIconPos();
        m_stepTimer->stop();
        startNetworkTest();
        break;
    default:
        m_stepTimer->stop();
        break;
    }
}

// Starts the network test for both flows. The result arrives in onTestNetworkFinished(), either
// from the media manager or, after 20 seconds without an answer, from the guard timer. Without a
// media manager the guard is the one source of a result, and the test ends as bad.
void KyDetectionWindow::startNetworkTest()
{
    KyMediaManager *media = KyMediaAccess::media();
    if (!m_networkTimer) {
        m_networkTimer = new QTimer(this);
        m_networkTimer->setSingleShot(true);
        m_networkTimer->setInterval(20000);
        connect(m_networkTimer, &QTimer::timeout, this, &KyDetectionWindow::onNetworkTestTimeout);
    }
    // This must be set before the test starts, since onTestNetworkFinished() drops every result
    // that arrives while it is false.
    m_networkTesting = true;
    if (media) {
        // Queued delivery lets the handler run from the event loop and not inside the emitting
        // call, which matters because it stops the very test that reports. The unique flag keeps a
        // repeated start from connecting twice.
        connect(media, &KyMediaManager::testNetworkFinished, this, &KyDetectionWindow::onTestNetworkFinished,
                Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
        media->startNetworkTest();
    }
    m_networkTimer->start();
}

void KyDetectionWindow::onNetworkTestTimeout()
{
    // No answer in time is treated like a bad line, so the flow goes on along the same path as
    // with a real result.
    onTestNetworkFinished(Global::NetworkBad);
}

void KyDetectionWindow::onTestNetworkFinished(Global::NetworkState state)
{
    // The line keeps reporting while its probe runs down, and the guard may fire
    // after a late answer: only the first result of a test counts.
    if (!m_networkTesting || m_closed)
        return;
    // Cleared before anything else. Disconnecting does not take back a queued call that is already
    // waiting, and this flag is what makes such a call return early.
    m_networkTesting = false;
    if (m_networkTimer)
        m_networkTimer->stop();
    if (KyMediaManager *media = KyMediaAccess::media()) {
        disconnect(media, &KyMediaManager::testNetworkFinished, this, &KyDetectionWindow::onTestNetworkFinished);
        media->stopNetworkTest();
    }
    // Fine and great pass; every other state, including the one the guard timer passes in, puts
    // the network on the failed page.
    m_networkOk = state == Global::NetworkFine || state == Global::NetworkGreat;
    if (m_type != DetectionBeforeClass) {
        showComputerDetectionPage();
        return;
    }
    // The before-class flow has no page per test, so it moves the strip and the turning icon
    // itself. showComputerDetectionPage() does the corresponding work for the interactive flow.
    m_page = ComputerPage;
    updateStep();
    updateWaitIconPos();
    startComputerTest();
}

// Waits one second before the memory is read. The reading is a single call, and without the wait
// the step would be over before it could be seen. As a member the timer can be stopped by
// stopAllTests().
void KyDetectionWindow::startComputerTest()
{
    if (!m_memoryTimer) {
        m_memoryTimer = new QTimer(this);
        m_memoryTimer->setSingleShot(true);
        m_memoryTimer->setInterval(1000);
        connect(m_memoryTimer, &QTimer::timeout, this, &KyDetectionWindow::runMemoryCheck);
    }
    m_memoryTimer->start();
}

// The last test and the point where all results meet. It expects the speaker, microphone, camera
// and network flags to be settled and then either closes the window, shows the success page or
// shows the failures.
void KyDetectionWindow::runMemoryCheck()
{
    if (m_closed)
        return;
    const int free = KySystemInfo::instance()->memFree();
    // The value is used as a percentage of free memory, and more than 20 must be free: 21 passes,
    // while 20 fails and is reported on the failed page as a usage of 80 percent.
    m_memoryOk = free > 20;
    m_memoryUsage = 100 - free;
    // A camera that was not part of the test must not make the combined condition below fail.
    if (!m_withCamera)
        m_cameraOk = true;
    if (m_waitIcon) {
        m_waitIcon->stop();
        m_waitIcon->hide();
    }
    // Before a class a full success needs no answer from the user, so the window closes without a
    // result page. In the interactive flow the success page waits for OK.
    if (m_speakerOk && m_micOk && m_cameraOk && m_networkOk && m_memoryOk) {
        if (m_type == DetectionBeforeClass)
            closeOnce(false);
        else
            showAllOKPage();
        return;
    }
    m_closeButton->show();
    showFailedPage();
}

// Replaces the test pages with a success picture and a single OK button, which onBtRightClicked()
// turns into closing the window.
void KyDetectionWindow::showAllOKPage()
{
    m_page = AllOKPage;
    m_resultPage = new QWidget(m_centreWidget);
    m_resultPage->setObjectName(QStringLiteral("widgetAllOK"));
    m_resultPage->setGeometry(0, 0, centreWidth(), centreHeight());
    auto *picture = new QLabel(m_resultPage);
    picture->setObjectName(QStringLiteral("labelResultOk"));
    picture->setGeometry((centreWidth() - 322) / 2, 80, 322, 217);
    picture->setStyleSheet(QStringLiteral("QLabel#labelResultOk{border-image:url(:/image/detection/result_ok.svg);}"));
    textLabel(m_resultPage,
              tr("Your equipment is tested normally. Please keep the same condition in the following class"),
              QRect((centreWidth() - 600) / 2, 317, 600, 20), 18, QStringLiteral("#494949"));
    m_resultPage->show();
    if (m_stepContainer)
        m_stepContainer->hide();
    m_btLeft->hide();
    m_btRight->setText(tr("OK"));
    m_btRight->move((centreWidth() - m_btRight->width()) / 2, centreHeight() - 130);
    m_btRight->show();
    // The result page was created after the buttons and covers the whole centre widget, so without
    // this the OK button would lie behind it.
    m_btRight->raise();
    // Deleting the page deletes its children as well, so the pointers to the label and both
    // animations are cleared together with it. Otherwise they would refer to destroyed widgets.
    if (m_networkPage) {
        m_networkPage->deleteLater();
        m_networkPage = nullptr;
        m_networkLabel = nullptr;
        m_animation = nullptr;
        m_memoryAnimation = nullptr;
    }
}

// Lists the failed tests, one row each, in a window whose height follows their number. It is
// called from runMemoryCheck() with at least one flag false, for the before-class flow as well as
// for the interactive one.
void KyDetectionWindow::showFailedPage()
{
    struct Item
    {
        QString icon;
        QString name;
        QString text;
    };
    QList<Item> items;
    if (!m_networkOk)
        items.append({ iconPath(QStringLiteral("network"), QStringLiteral("_red")), tr("Network"),
                       tr("You may drop the line at any time in class") });
    if (!m_memoryOk)
        items.append({ iconPath(QStringLiteral("computer"), QStringLiteral("_red")), tr("Computer memory"),
                       tr("Utilization rate is up to%1%. It may flicker, collapse and operate slowly in class")
                           .arg(m_memoryUsage) });
    if (!m_speakerOk)
        items.append({ iconPath(QStringLiteral("loudspeaker"), QStringLiteral("_red")), tr("Speaker"),
                       tr("Can't hear the sound") });
    if (!m_micOk)
        items.append({ iconPath(QStringLiteral("microphone"), QStringLiteral("_red")), tr("Microphone"),
                       tr("No voice, the other party can't hear") });
    if (m_withCamera && !m_cameraOk)
        items.append({ iconPath(QStringLiteral("camera"), QStringLiteral("_red")), tr("Camera"),
                       tr("Can't see the picture") });

    m_page = FailedPage;
    // Each row takes 88 pixels, with 50 above and 150 below for headline and buttons: two failures
    // give a height of 376, five give 640. The resize comes before the page is created because its
    // geometry is taken from the centre widget.
    changeSize(900, 50 + 88 * items.size() + 150);
    m_resultPage = new QWidget(m_centreWidget);
    m_resultPage->setObjectName(QStringLiteral("widgetFailed"));
    m_resultPage->setGeometry(0, 0, centreWidth(), centreHeight());
    auto *headline = new QLabel(m_resultPage);
    headline->setObjectName(QStringLiteral("labelFailedHeadline"));
    headline->setGeometry(50, 25, 800, 25);
    headline->setAlignment(Qt::AlignCenter);
    headline->setText(QStringLiteral("<span style='font-size:18px;color:#494949;'>%1<span style='color:#FF2D2D;'> %2 </span>%3</span>")
                          .arg(tr("Your equipment has"))
                          .arg(items.size())
                          .arg(tr("abnormal items, which may affect class experience")));
    for (int i = 0; i < items.size(); ++i) {
        // Base is the bottom edge of a row, 148 for the first and 236 for the second. Icon, name
        // and text are placed upwards from it, so the first icon starts at y 70 and the second at
        // 158.
        const int base = 148 + 88 * i;
        auto *icon = new QLabel(m_resultPage);
        icon->setObjectName(QStringLiteral("failedIcon%1").arg(i));
        icon->setGeometry(250, base - 78, 50, 50);
        icon->setStyleSheet(circleStyle(50, QStringLiteral("#FDF0F0"), items.at(i).icon));
        textLabel(m_resultPage, items.at(i).name, QRect(215, base - 20, 120, 15), 12, QStringLiteral("#757575"))
            ->setObjectName(QStringLiteral("failedName%1").arg(i));
        textLabel(m_resultPage, items.at(i).text, QRect(310, base - 68, 400, 25), 18, QStringLiteral("#494949"),
                  Qt::AlignLeft | Qt::AlignVCenter)
            ->setObjectName(QStringLiteral("failedText%1").arg(i));
        // The dashed rule separates two rows, so the last row gets none.
        if (i + 1 < items.size()) {
            auto *rule = new QLabel(m_resultPage);
            rule->setGeometry(230, base, 500, 1);
            rule->setStyleSheet(QStringLiteral("QLabel{border-top:1px dashed #757575;}"));
        }
    }
    m_resultPage->show();
    if (m_stepContainer)
        m_stepContainer->hide();
    if (m_btEnterClass)
        m_btEnterClass->hide();
    // The window has a new height, so the buttons must be placed again. The call also resets their
    // texts and shows both, which is why wording and hiding follow it.
    showBottomButton();
    m_btLeft->setText(tr("Seek manual help"));
    m_btLeft->hide();
    m_btRight->setText(m_type == DetectionBeforeClass ? tr("Direct access to the classroom") : tr("View solutions"));
    // Wide enough for its text, still centred.
    m_btRight->ensurePolished();
    // The text gets 16 pixels on either side but the button is not narrower than 120: a text of
    // 200 gives 232, one of 80 stays at 120. The x position below uses the new width, so the
    // resize has to come first.
    m_btRight->resize(qMax(120, m_btRight->fontMetrics().horizontalAdvance(m_btRight->text()) + 32), 40);
    m_btRight->move((centreWidth() - m_btRight->width()) / 2, centreHeight() - 65);
    m_btRight->show();
    m_btRight->raise();
    // This page exists in the interactive flow alone; before a class the tests run on the strip
    // and the pointer is null here. The pointers to its children are cleared with it.
    if (m_networkPage) {
        m_networkPage->deleteLater();
        m_networkPage = nullptr;
        m_networkLabel = nullptr;
        m_animation = nullptr;
        m_memoryAnimation = nullptr;
    }
}

// The text sits directly on the centre widget without a page of its own, so showReportPage() has
// to hide this label itself.
void KyDetectionWindow::showCrashPage()
{
    m_page = CrashPage;
    m_crashLabel = new QLabel(m_centreWidget);
    m_crashLabel->setObjectName(QStringLiteral("labelCrash"));
    m_crashLabel->setGeometry(0, 30, centreWidth(), 40);
    m_crashLabel->setAlignment(Qt::AlignCenter);
    m_crashLabel->setWordWrap(true);
    m_crashLabel->setStyleSheet(QStringLiteral("QLabel{font-size:16px;color:#494949;}"));
    m_crashLabel->setText(tr("I'm sorry that the platform just quit unexpectedly") + QLatin1Char('\n')
                          + tr("may be due to the full computer memory, please close other unused programs, release computer memory"));
    m_crashLabel->show();
}

// The left button is the negative answer. It records the failure and goes on to the next test all
// the same, so one broken device does not end the run and the failed page can list everything at
// once.
void KyDetectionWindow::onBtLeftClicked()
{
    switch (m_page) {
    case SpeakerPage:
        m_speakerOk = false;
        showMicDetectionPage();
        break;
    case MicPage:
        m_micOk = false;
        if (m_withCamera)
            showCameraDetectionPage();
        else
            showNetworkDetectionPage();
        break;
    case CameraPage:
        m_cameraOk = false;
        showNetworkDetectionPage();
        break;
    case FailedPage:
    case CrashPage:
        showReportPage();
        break;
    default:
        break;
    }
}

// The right button is the positive answer on the device pages and the main action on the others.
// The page decides what a click means, so m_page has to be changed together with the button's
// text.
void KyDetectionWindow::onBtRightClicked()
{
    switch (m_page) {
    case SpeakerPage:
        m_speakerOk = true;
        showMicDetectionPage();
        break;
    case MicPage:
        m_micOk = true;
        if (m_withCamera)
            showCameraDetectionPage();
        else
            showNetworkDetectionPage();
        break;
    case CameraPage:
        m_cameraOk = true;
        // The camera becomes the chosen one after the user has confirmed its picture. The left
        // button skips this step and leaves the earlier choice as it is.
        rememberShownCamera();
        showNetworkDetectionPage();
        break;
    case AllOKPage:
        onQuitDetection();
        break;
    case FailedPage:
        // Before a class the button leads on into the classroom by closing this window. In the
        // interactive flow it opens the help page in the browser and this window stays open.
        if (m_type == DetectionBeforeClass)
            onQuitDetection();
        else
            QDesktopServices::openUrl(QUrl(KyServerAddress::instance()->help));
        break;
    case ReportPage: {
        // The report is filed under the flow it came from. Types other than first run and before
        // class, the crash window among them, share the last node.
        const TEKOLOG_FeedbackNode node = m_type == DetectionFirstRun ? FeedbackFirstRunCheck
            : m_type == DetectionBeforeClass                          ? FeedbackPreClassCheck
                                                                      : FeedbackOtherCheck;
        const bool sent = KyLog::instance()->tekoCreatWorkList(node, m_editInfo->toPlainText(), m_editQQ->text(),
                                                               m_editPhone->text());
        if (!sent) {
            // Nothing went out: say so and keep the page, so the user neither believes
            // support was told nor loses what was written.
            PmMessageBox::critical(this, tr("Error"),
                                   tr("The report could not be sent. Please try again later or contact us by phone"),
                                   tr("OK"));
            break;
        }
        // After a crash a sent report ends with quit set, as onCloseWindow() does in that flow.
        // The button on the crash page itself passes false.
        if (m_type == DetectionAfterCrash)
            closeOnce(true);
        else
            onQuitDetection();
        break;
    }
    case CrashPage:
        closeOnce(false);
        break;
    default:
        break;
    }
}

// Ends the delivery of microphone levels to the bars. The flag makes repeated calls harmless, and
// they do occur: leaving the microphone page, opening the network page and stopping all tests each
// come through here.
void KyDetectionWindow::stopLevels()
{
    if (!m_levelsConnected)
        return;
    m_levelsConnected = false;
    if (KyMediaManager *media = KyMediaAccess::media())
        disconnect(media, &KyMediaManager::localRecordAudioVolumeListChanged, this,
                   &KyDetectionWindow::onLocalRecordAudioVolumeListChanged);
}

// Brings everything to rest, whichever step was reached. Timers are created when their step first
// runs and may still be null, while the media manager is told to stop all four tests without
// asking which of them were started.
void KyDetectionWindow::stopAllTests()
{
    stopLevels();
    if (m_stepTimer)
        m_stepTimer->stop();
    if (m_networkTimer)
        m_networkTimer->stop();
    if (m_memoryTimer)
        m_memoryTimer->stop();
    if (m_countdownTimer)
        m_countdownTimer->stop();
    // An answer that was queued before the disconnect below can still be delivered. With the flag
    // cleared onTestNetworkFinished() ignores it.
    m_networkTesting = false;
    if (KyMediaManager *media = KyMediaAccess::media()) {
        disconnect(media, &KyMediaManager::testNetworkFinished, this, &KyDetectionWindow::onTestNetworkFinished);
        media->stopLoudspeakerTest();
        media->stopMicrophoneTest();
        media->stopCameraTest();
        media->stopNetworkTest();
    }
}

void KyDetectionWindow::closeOnce(bool quit)
{
    // The flow controller deletes the window on this signal: a second one (a timer
    // or a late network answer after the user left) would delete it twice.
    if (m_closed)
        return;
    stopAllTests();
    m_closed = true;
    // This has to stay the last statement. The receiver may delete the window while handling the
    // signal, so no member may be touched after it.
    emit sigCloseWindows(quit);
}

void KyDetectionWindow::onQuitDetection()
{
    closeOnce(false);
}

void KyDetectionWindow::onBtEnterClassClicked()
{
    onQuitDetection();
}

// Decides what closing means at this point. After a crash it ends with quit set, on a result or
// report page it leaves at once, and while tests are unfinished it asks first.
void KyDetectionWindow::onCloseWindow()
{
    if (m_type == DetectionAfterCrash) {
        closeOnce(true);
        return;
    }
    if (m_page == AllOKPage || m_page == FailedPage || m_page == ReportPage) {
        onQuitDetection();
        return;
    }
    auto *box = new KYSelectMsgBox(this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setMessage(QStringLiteral("<p style='font-size: 18px;color: #757575;letter-spacing: 0;text-align: centerline-height: 35px;'>"
                                   "%1<br>%2<span style='font-size: 18px;color: #02C386;letter-spacing: 0;line-height: 35px;'>"
                                   "%3</span>%4</p>")
                        .arg(tr("Equipment testing has not been completed, which may affect the effectiveness of the class"),
                             tr("Strong recommendations spend"), tr("2 minutes"), tr("Continue to complete")));
    box->setLeftBtText(tr("End detection"));
    box->setRightBtText(tr("Continue to detection"));
    connect(box, &KYSelectMsgBox::sigLeftBtClicked, this, &KyDetectionWindow::onQuitDetection);
    // exec() runs its own event loop, so timers and tests go on behind the question and may change
    // the page meanwhile. The left button can even close the whole window from inside this call,
    // so nothing that uses members should be added after it.
    box->exec();
}

// ---- device test pages ------------------------------------------------------

QWidget *KyDetectionWindow::createDeviceBox(const QString &objectName)
{
    // The box is a child of the step container, so showDetectionStepPage() must have run. It comes
    // back hidden, and the page methods show it after filling it.
    auto *box = new QWidget(m_stepContainer);
    box->setObjectName(objectName);
    box->setAttribute(Qt::WA_StyledBackground);
    box->setGeometry((centreWidth() - 760) / 2, 115, 760, 305);
    // The rule names the object. A rule for QWidget in general would also apply to the children
    // and draw the dashed border around every label, button and slider in the box.
    box->setStyleSheet(QStringLiteral("QWidget#%1{border:1px dashed #757575;border-radius:5px;}").arg(objectName));
    return box;
}

QLabel *KyDetectionWindow::createHelpLink(QWidget *box, int y, const QString &question)
{
    auto *link = new QLabel(box);
    // The box is 760 wide, so a link of 300 starting at 230 is centred in it.
    link->setGeometry(230, y, 300, 18);
    link->setAlignment(Qt::AlignCenter);
    link->setTextFormat(Qt::RichText);
    link->setText(QString::fromLatin1(kHelpTemplate).arg(question, tr("view help")));
    return link;
}

// Opens the hints above the link. The pop-up deletes itself when it closes, so no pointer is kept
// and every click builds a new one. The position is converted to global coordinates because the
// pop-up is a window of its own.
void KyDetectionWindow::showHelp(QLabel *link, QStringList hints)
{
    auto *popup = new CWidgetPopupHelp(hints, this);
    popup->showAbove(link->mapToGlobal(QPoint(0, 0)));
}

// First page of the interactive flow. It fills the box from the present state of the device, puts
// the speaker wording on the bottom buttons and removes the start page.
void KyDetectionWindow::showSpeakerDetectionPage()
{
    m_page = SpeakerPage;
    KyDeviceManager *devices = KyMediaAccess::devices();
    m_speakerBox = createDeviceBox(QStringLiteral("widgetSpeaker"));
    textLabel(m_speakerBox, tr("Please click the Play button and make sure you hear the sound"),
              QRect(130, 40, 500, 20), 16, QStringLiteral("#494949"));

    m_btPlay = new QPushButton(m_speakerBox);
    m_btPlay->setObjectName(QStringLiteral("btPlay"));
    m_btPlay->setGeometry(346, 90, 68, 68);
    m_btPlay->setCursor(Qt::PointingHandCursor);
    m_btPlay->setStyleSheet(QStringLiteral(
        "QPushButton{border:none;border-radius:34px;background:#02C386;image:url(:/image/detection/triangle_white.svg);"
        "padding:20px 18px 20px 24px;color:white;font-size:14px;}QPushButton:hover{background:#5FD2AE;}"));
    connect(m_btPlay, &QPushButton::clicked, this, &KyDetectionWindow::onBtPlayAudioClicked);

    m_btSpeakerMute = new QPushButton(m_speakerBox);
    m_btSpeakerMute->setObjectName(QStringLiteral("btSpeakerMute"));
    m_btSpeakerMute->setGeometry(180, 180, 19, 18);
    m_btSpeakerMute->setCheckable(true);
    m_btSpeakerMute->setStyleSheet(QString::fromLatin1(kToggleStyle)
                                       .arg(iconPath(QStringLiteral("loudspeaker"), QStringLiteral("_green")),
                                            iconPath(QStringLiteral("loudspeaker"))));
    // Setting the state from code does not emit clicked, so showing the present mute state does
    // not write it back to the device.
    m_btSpeakerMute->setChecked(devices && devices->loudspeakerMute());
    connect(m_btSpeakerMute, &QPushButton::clicked, this, &KyDetectionWindow::onBtSpeakerMuteClicked);

    m_sliderSpeaker = new QSlider(Qt::Horizontal, m_speakerBox);
    m_sliderSpeaker->setObjectName(QStringLiteral("sliderSpeaker"));
    m_sliderSpeaker->setGeometry(208, 180, 340, 18);
    m_sliderSpeaker->setRange(0, 100);
    m_sliderSpeaker->setTracking(true);
    m_sliderSpeaker->setStyleSheet(QString::fromLatin1(kSliderStyle));
    const int volume = devices ? devices->loudspeakerVolume() : 0;
    // The value is set before valueChanged is connected further down. In the other order, merely
    // opening the page would write the volume back and let the slot overwrite the mute button: a
    // muted device at volume 40 would appear unmuted.
    m_sliderSpeaker->setValue(volume);
    m_speakerValue = textLabel(m_speakerBox, QString::number(volume), QRect(568, 180, 30, 18), 14,
                               QStringLiteral("#00C780"), Qt::AlignLeft | Qt::AlignVCenter);
    m_speakerValue->setObjectName(QStringLiteral("labelSpeakerValue"));
    connect(m_sliderSpeaker, &QSlider::valueChanged, this, &KyDetectionWindow::onSliderSpeakerVolumeValueChanged);

    m_speakerHelp = createHelpLink(m_speakerBox, 230, tr("Can not hear?"));
    m_speakerHelp->setObjectName(QStringLiteral("labelSpeakerHelp"));
    connect(m_speakerHelp, &QLabel::linkActivated, this, &KyDetectionWindow::onSpeakerLinkActivated);

    m_btLeft->setText(tr("Can not hear"));
    m_btRight->setText(tr("Hear"));
    m_speakerBox->show();
    // The click that led here came from the start button, a child of this page, and its handler is
    // still running. Deletion therefore has to wait until control is back in the event loop.
    if (m_firstPage) {
        m_firstPage->deleteLater();
        m_firstPage = nullptr;
    }
    updateStep();
}

void KyDetectionWindow::onBtPlayAudioClicked()
{
    m_btPlay->setEnabled(false);
    m_btPlay->setStyleSheet(QStringLiteral(
        "QPushButton{border:none;border-radius:34px;background:#02C386;color:white;font-size:14px;}"));
    m_btPlay->setText(QStringLiteral("44s"));
    // The button already reads 44s, so the first tick, one second later, shows 43. A tick shows
    // the value before lowering it, so the 44th one shows 0s and then stops the timer.
    m_countdown = 43;
    if (!m_countdownTimer) {
        m_countdownTimer = new QTimer(this);
        m_countdownTimer->setInterval(1000);
        connect(m_countdownTimer, &QTimer::timeout, this, [this] {
            // The button goes away with the speaker box, and showMicDetectionPage() sets the
            // pointer to null, so a tick must check it first.
            if (m_btPlay)
                m_btPlay->setText(QStringLiteral("%1s").arg(m_countdown));
            if (m_countdown-- <= 0) {
                m_countdownTimer->stop();
                m_countdown = 43;
            }
        });
    }
    m_countdownTimer->start();

    KyMediaManager *media = KyMediaAccess::media();
    KyDeviceManager *devices = KyMediaAccess::devices();
    if (!media || !devices)
        return;
    const QString file = KyOption::getDataPath()
        + (KyMediaAccess::vendorIndex() == 4 ? QStringLiteral("/config/testsound.mp3") : QStringLiteral("/config/sound.wav"));
    // The sound is not stopped by the countdown. It is ended by showMicDetectionPage() or, when
    // the window closes, by stopAllTests().
    media->startLoudspeakerTest(file.toStdString(), devices->getLoudspeaker());
}

void KyDetectionWindow::onBtSpeakerMuteClicked()
{
    if (KyDeviceManager *devices = KyMediaAccess::devices())
        devices->setLoudspeakerMute(m_btSpeakerMute->isChecked());
}

void KyDetectionWindow::onSliderSpeakerVolumeValueChanged(int value)
{
    if (KyDeviceManager *devices = KyMediaAccess::devices())
        devices->setLoudspeakerVolume(value);
    m_speakerValue->setText(QString::number(value));
    // This changes the look of the button and nothing more: setChecked() does not emit clicked, so
    // onBtSpeakerMuteClicked() does not run.
    m_btSpeakerMute->setChecked(value == 0);
}

void KyDetectionWindow::onSpeakerLinkActivated(QString)
{
    showHelp(m_speakerHelp,
             { tr("Make sure the playback device is connected and turned on"),
               tr("Make sure that the loudspeaker is tuned to its maximum volume"),
               tr("Please re-plug the speaker or replace other headphone devices"),
               tr("If prohibited by anti-virus software, please click Yes in the prompt message popped up by anti-virus software"),
               tr("Please try to restart the computer") });
}

// Second page of the interactive flow. It silences the test sound first, since the speakers would
// otherwise be heard by the microphone, then builds the level bars and starts the recording test
// once they exist.
void KyDetectionWindow::showMicDetectionPage()
{
    KyMediaManager *media = KyMediaAccess::media();
    KyDeviceManager *devices = KyMediaAccess::devices();
    if (media)
        media->stopLoudspeakerTest();
    if (m_countdownTimer)
        m_countdownTimer->stop();
    m_page = MicPage;
    m_micBox = createDeviceBox(QStringLiteral("widgeMic"));
    auto *prompt = new QLabel(m_micBox);
    prompt->setGeometry(80, 40, 600, 53);
    prompt->setAlignment(Qt::AlignCenter);
    // The markers are filled by number and not by place: the second argument goes into the lower
    // grey line, and the third is the word to say, in green at the end of the first line.
    prompt->setText(QStringLiteral(
        "<p style='font-size: 18px;color: #494949;letter-spacing: 0;text-align: center;line-height: 6px;'>%1"
        "<span style='font-size: 18px;color: #02C386;letter-spacing: 0;line-height: 6px;'>%3</span></p>"
        "<p style='font-size: 14px;color: #757575;letter-spacing: 0;text-align: center;line-height: 6px;'>%2</p>")
                        .arg(tr("Please speak loudly to the computer:"), tr("And see if the lower column beats"),
                             tr("Hello", "the word to say into the microphone")));

    m_micBars.clear();
    // Lower edge of the columns, 113 + 60. A bar is held at this line and grows upwards; at rest
    // it runs from 168 to 173, so 5 pixels stay visible even in silence.
    m_barBottom = 173;
    for (int i = 0; i < 6; ++i) {
        auto *background = new QLabel(m_micBox);
        background->setGeometry(287 + 35 * i, 113, 10, 60);
        background->setStyleSheet(QStringLiteral("background:rgb(229,249,242);"));
        auto *bar = new QLabel(m_micBox);
        bar->setObjectName(QStringLiteral("micBar%1").arg(i));
        bar->setGeometry(287 + 35 * i, 168, 10, m_barBottom - 168);
        bar->setStyleSheet(QStringLiteral("background:#02C386;"));
        m_micBars.append(bar);
    }

    m_btMicMute = new QPushButton(m_micBox);
    m_btMicMute->setObjectName(QStringLiteral("btMicMute"));
    m_btMicMute->setGeometry(180, 188, 16, 22);
    m_btMicMute->setCheckable(true);
    m_btMicMute->setStyleSheet(QString::fromLatin1(kToggleStyle)
                                   .arg(iconPath(QStringLiteral("microphone"), QStringLiteral("_green")),
                                        iconPath(QStringLiteral("microphone"))));
    m_btMicMute->setChecked(devices && devices->microphoneMute());
    connect(m_btMicMute, &QPushButton::clicked, this, &KyDetectionWindow::onBtMicMuteClicked);

    m_sliderMic = new QSlider(Qt::Horizontal, m_micBox);
    m_sliderMic->setObjectName(QStringLiteral("sliderMic"));
    m_sliderMic->setGeometry(208, 190, 340, 18);
    m_sliderMic->setRange(0, 100);
    m_sliderMic->setTracking(true);
    m_sliderMic->setStyleSheet(QString::fromLatin1(kSliderStyle));
    const int volume = devices ? devices->microphoneVolume() : 0;
    // As on the speaker page, the value is set before the slot is connected, so opening the page
    // does not write to the device.
    m_sliderMic->setValue(volume);
    m_micValue = textLabel(m_micBox, QString::number(volume), QRect(568, 190, 30, 18), 14, QStringLiteral("#00C780"),
                           Qt::AlignLeft | Qt::AlignVCenter);
    m_micValue->setObjectName(QStringLiteral("labelMicValue"));
    connect(m_sliderMic, &QSlider::valueChanged, this, &KyDetectionWindow::onSliderMicVolumeValueChanged);

    m_micHelp = createHelpLink(m_micBox, 230, tr("Can't you see the beat?"));
    m_micHelp->setObjectName(QStringLiteral("labelMicHelp"));
    connect(m_micHelp, &QLabel::linkActivated, this, &KyDetectionWindow::onMicLinkActivated);

    m_btLeft->setText(tr("No beating"));
    m_btRight->setText(tr("Beat"));
    m_micBox->show();
    // The play button is a child of the box, and its pointer is cleared as well because the
    // countdown tests it before writing to it.
    if (m_speakerBox) {
        m_speakerBox->deleteLater();
        m_speakerBox = nullptr;
        m_btPlay = nullptr;
    }
    updateStep();
    if (media) {
        // The slot is connected before the test starts so that the first levels are not lost. The
        // flag set below tells stopLevels() that there is something to disconnect.
        connect(media, &KyMediaManager::localRecordAudioVolumeListChanged, this,
                &KyDetectionWindow::onLocalRecordAudioVolumeListChanged, Qt::UniqueConnection);
        m_levelsConnected = true;
        if (devices)
            media->startMicrophoneTest(devices->getMicrophone());
    }
}

void KyDetectionWindow::onBtMicMuteClicked()
{
    if (KyDeviceManager *devices = KyMediaAccess::devices())
        devices->setMicrophoneMute(m_btMicMute->isChecked());
}

void KyDetectionWindow::onSliderMicVolumeValueChanged(int value)
{
    if (KyDeviceManager *devices = KyMediaAccess::devices())
        devices->setMicrophoneVolume(value);
    m_micValue->setText(QString::number(value));
    m_btMicMute->setChecked(value == 0);
}

void KyDetectionWindow::onMicLinkActivated(QString)
{
    showHelp(m_micHelp,
             { tr("Make sure the microphone is connected and turned on"),
               tr("Make sure that the microphone is tuned to its maximum volume"),
               tr("Please re-insert the headset or replace other headset equipment"),
               tr("If prohibited by anti-virus software, please click Yes in the prompt message popped up by anti-virus software"),
               tr("Please try to restart the computer") });
}

// Draws one set of levels, one value per bar. Sets with fewer than six values are ignored, and so
// are levels that arrive after the page was left, because m_micBars is emptied when the box goes
// away.
void KyDetectionWindow::onLocalRecordAudioVolumeListChanged(QList<int> volumes, int)
{
    if (volumes.size() < 6 || m_micBars.size() < 6)
        return;
    for (int i = 0; i < 6; ++i) {
        const int level = qBound(0, volumes.at(i), 32767);
        // Maps 0 to 32767 onto 55 pixels: silence leaves the top at 168, full level reaches 113,
        // the top of the column, and 16384 gives 141. The value is limited first so that a bar
        // cannot leave its column.
        const int top = 168 - level * 55 / 32767;
        QLabel *bar = m_micBars.at(i);
        bar->setGeometry(bar->x(), top, bar->width(), m_barBottom - top);
    }
}

// Third page, reached when the flow includes a camera. Levels are disconnected and the recording
// stopped before the bars are removed, and the camera starts last, when the preview is already
// connected.
void KyDetectionWindow::showCameraDetectionPage()
{
    KyMediaManager *media = KyMediaAccess::media();
    KyDeviceManager *devices = KyMediaAccess::devices();
    stopLevels();
    if (media)
        media->stopMicrophoneTest();
    m_page = CameraPage;
    m_cameraBox = createDeviceBox(QStringLiteral("widgetCamera"));
    textLabel(m_cameraBox, tr("Please look below and make sure you see the picture"), QRect(130, 40, 500, 20), 16,
              QStringLiteral("#494949"));
    m_cameraRender = new CameraRenderWidget(271, 160, m_cameraBox);
    m_cameraRender->setObjectName(QStringLiteral("cameraRender"));
    m_cameraRender->move(244, 80);
    // The preview widget is the receiver, so Qt drops this connection when the widget is destroyed
    // together with the camera box. That is why no other method disconnects it.
    if (media)
        connect(media, &KyMediaManager::publishImageChanged, m_cameraRender, &CameraRenderWidget::onImageChange);
    m_cameraHelp = createHelpLink(m_cameraBox, 260, tr("Can't see the picture?"));
    m_cameraHelp->setObjectName(QStringLiteral("labelCameraHelp"));
    connect(m_cameraHelp, &QLabel::linkActivated, this, &KyDetectionWindow::onCameraLinkActivated);
    m_btLeft->setText(tr("Out of sight"));
    m_btRight->setText(tr("notice"));
    m_cameraBox->show();
    if (m_micBox) {
        m_micBox->deleteLater();
        m_micBox = nullptr;
        m_micBars.clear();
    }
    updateStep();
    // The ID is kept because the user's answer refers to the camera shown now.
    // rememberShownCamera() uses this value and does not ask again which camera is current.
    m_shownCameraId = devices ? QString::fromStdString(devices->getCamera()) : QString();
    if (media && devices)
        media->startCameraTest(m_shownCameraId.toStdString());
}

// Makes the confirmed camera the chosen one. Without a device manager, or when no camera was shown
// and the ID is empty, the earlier choice stays untouched.
void KyDetectionWindow::rememberShownCamera()
{
    KyDeviceManager *devices = KyMediaAccess::devices();
    if (!devices || m_shownCameraId.isEmpty())
        return;
    // The name is looked up by ID and stays empty when the camera has left the list since; the
    // choice is then still made by its ID.
    QString name;
    for (const KyDeviceInfo &d : devices->getCameraList()) {
        if (QString::fromStdString(d.deviceUuid()) == m_shownCameraId) {
            name = QString::fromStdString(d.deviceName());
            break;
        }
    }
    qDebug() << "camera confirmed:" << m_shownCameraId << name;
    KyMediaAccess::chooseCamera(m_shownCameraId, name, false);
}

void KyDetectionWindow::onCameraLinkActivated(QString)
{
    showHelp(m_cameraHelp,
             { tr("Make sure the camera is connected and turned on"),
               tr("Make sure the camera is not occupied by other programs"),
               tr("Please re-insert the camera or replace other cameras"), tr("Please try to restart the computer") });
}

// Reached from the camera page or, without a camera, straight from the microphone page. It
// therefore stops both tests and removes whichever of the two boxes exists. No answer is needed
// here, so both buttons are hidden until a result page.
void KyDetectionWindow::showNetworkDetectionPage()
{
    KyMediaManager *media = KyMediaAccess::media();
    stopLevels();
    if (media) {
        media->stopMicrophoneTest();
        media->stopCameraTest();
    }
    m_page = NetworkPage;
    m_networkPage = new QWidget(m_stepContainer);
    m_networkPage->setObjectName(QStringLiteral("widgetNetwork"));
    m_networkPage->setGeometry(0, 100, centreWidth(), centreHeight() - 100);
    m_networkLabel = textLabel(m_networkPage, tr("Network detection under way..."),
                               QRect((centreWidth() - 400) / 2, 40, 400, 20), 16, QStringLiteral("#494949"));
    m_networkLabel->setObjectName(QStringLiteral("labelNetwork"));
    m_animation = new AnimationWidget(m_networkPage);
    m_animation->move((m_networkPage->width() - m_animation->width()) / 2,
                      (m_networkPage->height() - m_animation->height()) / 2);
    // The animation was created after the text and is 400 pixels high, so it can reach over the
    // text; raising the label keeps it readable.
    m_networkLabel->raise();
    m_btLeft->hide();
    m_btRight->hide();
    m_networkPage->show();
    if (m_micBox) {
        m_micBox->deleteLater();
        m_micBox = nullptr;
        m_micBars.clear();
    }
    if (m_cameraBox) {
        m_cameraBox->deleteLater();
        m_cameraBox = nullptr;
        m_cameraRender = nullptr;
    }
    updateStep();
    // Comes last, when page and strip already stand on the network step.
    startNetworkTest();
}

// Follows the network test in the interactive flow. It keeps the network page and changes its text
// and picture; the page is removed later by the success or failed page.
void KyDetectionWindow::showComputerDetectionPage()
{
    m_page = ComputerPage;
    if (m_networkPage) {
        m_networkLabel->setText(tr("Computer memory detection under way..."));
        // The memory step has its own picture: the computer inside a turning ring.
        m_animation->hide();
        m_memoryAnimation = new QWidget(m_networkPage);
        m_memoryAnimation->setObjectName(QStringLiteral("memoryAnimation"));
        m_memoryAnimation->resize(200, 200);
        m_memoryAnimation->move((m_networkPage->width() - 200) / 2, (m_networkPage->height() - 200) / 2);
        auto *ring = new RotateWidget(m_memoryAnimation);
        ring->setObjectName(QStringLiteral("memoryRing"));
        ring->setGeometry(0, 0, 200, 200);
        // Taking the pixmap from a QIcon draws the vector picture at the 200 pixels needed here
        // and not at the size stored in it.
        ring->startAnimation(QIcon(QStringLiteral(":/image/detection/loading.svg")).pixmap(200, 200), 10, 5);
        auto *computer = new QLabel(m_memoryAnimation);
        computer->setGeometry(60, 60, 80, 80);
        computer->setPixmap(QIcon(QStringLiteral(":/image/detection/computer.svg")).pixmap(80, 80));
        computer->setAlignment(Qt::AlignCenter);
        // The network page is already visible, and a child added to a visible parent does not
        // appear without its own show().
        m_memoryAnimation->show();
        m_networkLabel->raise();
    }
    updateStep();
    startComputerTest();
}

void KyDetectionWindow::showReportPage()
{
    m_page = ReportPage;
    // The failed and crash pages have other sizes. The window gets its size before the report page
    // is created, because the page and the button take their positions from it.
    changeSize(900, 566);
    m_reportPage = new QWidget(m_centreWidget);
    m_reportPage->setObjectName(QStringLiteral("widgetReport"));
    m_reportPage->setGeometry(0, 0, centreWidth(), centreHeight());
    textLabel(m_reportPage,
              tr("The test report will be sent to the technical support teacher. We will contact you as soon as possible"),
              QRect(100, 20, 700, 25), 18, QStringLiteral("#494949"));
    textLabel(m_reportPage, tr("Supplementary Notes:"), QRect(100, 75, 250, 25), 16, QStringLiteral("#494949"),
              Qt::AlignLeft | Qt::AlignVCenter);
    m_editInfo = new QTextEdit(m_reportPage);
    m_editInfo->setObjectName(QStringLiteral("editInfo"));
    m_editInfo->setGeometry(100, 110, 700, 250);
    m_editInfo->setAcceptRichText(false);
    m_editInfo->setStyleSheet(QStringLiteral("QTextEdit{border:1px solid #BDBDBD;border-radius:3px;font-size:14px;}"));
    m_editInfo->setPlaceholderText(tr("Please explain what you have tried, which will help us solve the problem faster"));
    connect(m_editInfo, &QTextEdit::textChanged, this, &KyDetectionWindow::onEditInfoTextChanged);
    // The text slot connected just above writes to this counter, so nothing may put text into the
    // editor before the label exists.
    m_infoCounter = textLabel(m_reportPage, QStringLiteral("0/200"), QRect(750, 370, 50, 20), 14,
                              QStringLiteral("#757575"), Qt::AlignRight | Qt::AlignVCenter);
    m_infoCounter->setObjectName(QStringLiteral("labelInfoCounter"));

    // %1 takes the name of the field. The red star marks it as required, in line with
    // onLineEditTextChanged(), which wants both fields filled.
    const QString required = QStringLiteral("<span style='font-size:16px;color:black;'>%1</span>"
                                            "<span style='font-size:16px;color:red;'>*</span>"
                                            "<span style='font-size:16px;color:black;'>:</span>");
    auto *contact = new QLabel(required.arg(tr("Contact number")), m_reportPage);
    contact->setGeometry(100, 400, 91, 20);
    m_editPhone = new QLineEdit(m_reportPage);
    m_editPhone->setObjectName(QStringLiteral("editPhone"));
    m_editPhone->setGeometry(191, 400, 230, 25);
    m_editPhone->setMaxLength(20);
    connect(m_editPhone, &QLineEdit::textChanged, this, &KyDetectionWindow::onLineEditTextChanged);
    auto *qq = new QLabel(required.arg(QStringLiteral("QQ")), m_reportPage);
    qq->setGeometry(520, 400, 51, 20);
    m_editQQ = new QLineEdit(m_reportPage);
    m_editQQ->setObjectName(QStringLiteral("editQQ"));
    m_editQQ->setGeometry(571, 400, 230, 25);
    m_editQQ->setMaxLength(20);
    connect(m_editQQ, &QLineEdit::textChanged, this, &KyDetectionWindow::onLineEditTextChanged);

    if (m_stepContainer)
        m_stepContainer->hide();
    // Places the buttons for the new window height. It also restores both texts and shows the left
    // button, so the changes for this page come after it.
    showBottomButton();
    m_btLeft->hide();
    m_btRight->setText(tr("Send"));
    m_btRight->move((centreWidth() - m_btRight->width()) / 2, centreHeight() - 20 - m_btRight->height());
    // The fields start empty, and onLineEditTextChanged() enables the button once both have
    // content.
    m_btRight->setEnabled(false);
    m_btRight->raise();
    m_reportPage->show();
    if (m_resultPage) {
        m_resultPage->deleteLater();
        m_resultPage = nullptr;
    }
    if (m_crashLabel)
        m_crashLabel->hide();
}

void KyDetectionWindow::onEditInfoTextChanged()
{
    const QString text = m_editInfo->toPlainText();
    // The length is counted in UTF-16 units, so a character such as an emoji takes two of the 200.
    if (text.size() > 200) {
        // Each deletion changes the text again and comes back here, so a longer
        // paste is cut back to its first 200 characters.
        QTextCursor cursor = m_editInfo->textCursor();
        cursor.movePosition(QTextCursor::End);
        cursor.deletePreviousChar();
        m_editInfo->setTextCursor(cursor);
        // The nested call has already updated the counter. With 203 characters three calls delete
        // one each and the fourth writes 200/200, while the text held here is out of date.
        return;
    }
    m_infoCounter->setText(QStringLiteral("%1/200").arg(text.size()));
}

void KyDetectionWindow::onLineEditTextChanged(QString)
{
    // Both contact fields must have content, which is checked without looking at their format. The
    // notes above them may stay empty. The slot serves both fields and reads them directly, so it
    // ignores its argument.
    m_btRight->setEnabled(!m_editPhone->text().isEmpty() && !m_editQQ->text().isEmpty());
}
