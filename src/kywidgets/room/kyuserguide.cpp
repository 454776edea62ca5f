/*
 * Dims the screen with a frameless dialog, cuts out the controls being explained and moves a tip
 * from one to the next. The tip's stepChanged signal leads to onStepChanged, which updates and
 * places the tip and sets the m_show flags; paintEvent turns those flags and the stored rectangles
 * into cut-outs. With a compositor the cut-outs are real transparency. Without one the guide
 * paints m_beneath, a picture of the parent's window, which an event filter and two timers keep
 * current. The rectangles have to be set before the step that uses them.
 */
#include "kyuserguide.h"
#include "uicommon/kycompositing.h"
#include "kyuersguidefirst.h"
#include "kyuserguidetip.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>

// Form of the guide: it only names the dialog.
class Ui_KYUserGuide
{
public:
    void setupUi(QDialog *KYUserGuide)
    {
        if (KYUserGuide->objectName().isEmpty())
            KYUserGuide->setObjectName(QString::fromUtf8("KYUserGuide"));
        // Only a starting size: the constructor replaces it with the available area whenever it
        // finds a screen.
        KYUserGuide->resize(1018, 652);
        KYUserGuide->setStyleSheet(QString());
        KYUserGuide->setWindowTitle(QCoreApplication::translate("KYUserGuide", "Dialog", nullptr));
        QMetaObject::connectSlotsByName(KYUserGuide);
    }
};

KYUserGuide::KYUserGuide(bool teacher, QWidget *parent)
    : QDialog(parent)
    , ui(new Ui_KYUserGuide)
    , teacher(teacher)
{
    ui->setupUi(this);
    // Always a window with an alpha channel, whether a compositor runs or not: a
    // compositor draws no shadow under such a window (one under the full-screen guide
    // would show through every cut-out), and the guide can switch between see-through
    // and opaque while it is up. Drawn opaque, its alpha is full everywhere.
    setAttribute(Qt::WA_TranslucentBackground);
    KyCompositing::repaintBeneathWhenGone(this);
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    setAutoFillBackground(true);
    m_seeThrough = KyCompositing::running();
    m_tip = new KYUserGuideTip(teacher, this);
    m_tip->hide();
    QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect available = screen->availableGeometry();
        setGeometry(0, 0, available.width(), available.height());
    }
    // With an interval of 0 it fires once control is back in the event loop, so a burst of move
    // and resize events ends in a single picture.
    m_pictureTimer.setSingleShot(true);
    m_pictureTimer.setInterval(0);
    connect(&m_pictureTimer, &QTimer::timeout, this, &KYUserGuide::takePictureBeneath);
    // The window beneath draws anew in bursts (a page that loads) or all the time (a
    // video, the lesson clock): what it drew is taken into the picture at most each
    // half second.
    m_redrawnTimer.setSingleShot(true);
    m_redrawnTimer.setInterval(500);
    connect(&m_redrawnTimer, &QTimer::timeout, this, &KYUserGuide::takeRedrawnParts);
    m_compositorTimer.setInterval(250);
    connect(&m_compositorTimer, &QTimer::timeout, this, &KYUserGuide::followCompositor);
    QTimer::singleShot(100, this, &KYUserGuide::newUserGuide);
    connect(m_tip, &KYUserGuideTip::stepChanged, this, &KYUserGuide::onStepChanged);
    connect(m_tip, &KYUserGuideTip::finished, this, &KYUserGuide::onFinished);
    connect(m_tip, &KYUserGuideTip::again, this, &KYUserGuide::onAgain);
}

KYUserGuide::~KYUserGuide()
{
    // The base destructors no longer reach this class's hideEvent, so a guide destroyed while
    // visible has to take its filter off the application here. The tip and the card are child
    // widgets and go with the dialog; ui is no QObject and needs the delete.
    qApp->removeEventFilter(this);
    delete ui;
}

QPoint KYUserGuide::inGuide(const QWidget *widget, const QPoint &point) const
{
    // Goes through global coordinates, so the widget may sit in another window. The result holds
    // for the guide's present position only; without a widget the point counts as already
    // converted.
    return widget ? mapFromGlobal(widget->mapToGlobal(point)) : point;
}

// Like the four setters after it, this only stores the values: a cut-out already on screen changes
// with the next repaint, and the tip stays put until the next step.
void KYUserGuide::setBeginClassRect(const QPoint &pos, const QSize &size)
{
    m_beginClassPos = pos;
    m_beginClassSize = size;
}

void KYUserGuide::setNetworkRect(const QPoint &pos, const QSize &size)
{
    m_networkPos = pos;
    m_networkSize = size;
}

void KYUserGuide::setDocumentRect(const QPoint &pos, const QSize &size)
{
    m_documentPos = pos;
    m_documentSize = size;
}

void KYUserGuide::setToolRect(const QPoint &pos, const QSize &size)
{
    m_toolPos = pos;
    m_toolSize = size;
}

void KYUserGuide::setSettingRect(const QPoint &pos, const QSize &size)
{
    m_settingPos = pos;
    m_settingSize = size;
}

// Each case clears the flags of the step before it and sets its own, so steps have to come in
// order. Going back needs all flags cleared first, as onAgain does before it calls this with 1. A
// step outside the cases leaves the flags alone and puts the tip at (0, 0).
void KYUserGuide::onStepChanged(int step)
{
    // Must come before width() is read, since setStep gives the tip the fixed size of the new
    // step.
    m_tip->setStep(step);
    const int w = m_tip->width();
    const QPoint b = m_beginClassPos, n = m_networkPos, d = m_documentPos, t = m_toolPos, s = m_settingPos;
    const QSize bs = m_beginClassSize, ns = m_networkSize, ds = m_documentSize, ss = m_settingSize;
    QPoint place(0, 0);
    if (teacher) {
        switch (step) {
        case 1:
            m_showBeginClass = true;
            // Centres the tip below the button: with b.x() 1000, a button 100 wide and a tip 294
            // wide, x is 1000 + 50 - 147 = 903.
            place = QPoint(b.x() + bs.width() / 2 - w / 2, b.y() + bs.height() + 10);
            break;
        case 2:
            m_showBeginClass = false;
            m_showNetwork = true;
            m_showSetting = true;
            place = QPoint(n.x() + ns.width() / 2 - w / 2 - 175, n.y() + ns.height() + 15);
            break;
        case 3:
            m_showNetwork = false;
            m_showSetting = false;
            m_showDocument = true;
            place = QPoint(d.x() + ds.width(), d.y());
            break;
        case 4:
            m_showDocument = false;
            m_showTool = true;
            // The tip ends where the tools begin, but its height on the screen is counted from the
            // network control, so this step needs both positions.
            place = QPoint(t.x() - w, n.y() + 205);
            break;
        default:
            break;
        }
    } else {
        switch (step) {
        case 1:
            m_showNetwork = true;
            place = QPoint(n.x() + ns.width() / 2 - w / 2 - 120, n.y() + ns.height() + 15);
            break;
        case 2:
            m_showNetwork = false;
            m_showSetting = true;
            place = QPoint(s.x() + ss.width() / 2 - w / 2 - 120, s.y() + ss.height() + 15);
            break;
        case 3:
            m_showTool = true;
            m_showSetting = false;
            place = QPoint(t.x() - w, n.y() + 130);
            break;
        default:
            break;
        }
    }
    m_tip->move(place);
    m_tip->show();
    update();
}

void KYUserGuide::onBegin()
{
    emit begin();
}

void KYUserGuide::onFinished()
{
    emit finished();
    accept();
}

void KYUserGuide::onAgain()
{
    m_showBeginClass = m_showNetwork = m_showDocument = m_showTool = m_showSetting = false;
    update();
    onStepChanged(1);
}

void KYUserGuide::newUserGuide()
{
    m_first = new KYUersguideFirst(this);
    connect(m_first, &KYUersguideFirst::begin, this, &KYUserGuide::onBegin);
    connect(m_first, &KYUersguideFirst::finished, this, &KYUserGuide::onFinished);
    // A child made after its parent is on screen stays hidden until it is shown explicitly.
    m_first->show();
    m_first->move((width() - m_first->width()) / 2, (height() - m_first->height()) / 2);
}

void KYUserGuide::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_under = parentWidget() ? parentWidget()->window() : nullptr;
    // While the guide is up it sees the events of the whole application: every widget
    // of the window beneath (those in native windows of their own too) that draws
    // anew gets a paint event.
    qApp->installEventFilter(this);
    m_seeThrough = KyCompositing::running();
    takePictureBeneath();
    m_compositorTimer.start();
}

void KYUserGuide::hideEvent(QHideEvent *event)
{
    m_compositorTimer.stop();
    m_redrawnTimer.stop();
    m_redrawn = QRegion();
    qApp->removeEventFilter(this);
    QDialog::hideEvent(event);
}

void KYUserGuide::followCompositor()
{
    if (KyCompositing::running() == m_seeThrough)
        return;
    // Switched first, because takePictureBeneath goes by it: it drops the picture when see-through
    // and takes a new one otherwise. In the see-through case it returns before its own update(),
    // hence the one below.
    m_seeThrough = !m_seeThrough;
    takePictureBeneath();
    update();
}

bool KYUserGuide::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_under || !isVisible() || !watched->isWidgetType())
        return QDialog::eventFilter(watched, event);
    if (watched == m_under) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::WindowStateChange:
        case QEvent::Show:
            // Once the window has laid itself out in its new geometry.
            m_pictureTimer.start();
            break;
        default:
            break;
        }
    }
    // What the window drew anew, outside the guide's own grabs of it.
    auto *widget = static_cast<QWidget *>(watched);
    // The region comes in the widget's own coordinates and is kept in those of the window: (0, 0,
    // 10, 10) in a widget at (20, 50) becomes (20, 50, 10, 10). Comparing window() leaves out the
    // guide's own painting and separate windows such as popups, and makes sure that mapTo gets an
    // ancestor or the widget itself.
    if (event->type() == QEvent::Paint && !m_seeThrough && !m_grabbing && widget->window() == m_under) {
        m_redrawn += static_cast<QPaintEvent *>(event)->region().translated(widget->mapTo(m_under, QPoint(0, 0)));
        // A running timer is not started again: that would push its end back each time, and a
        // window that draws constantly would never get into the picture.
        if (!m_redrawnTimer.isActive())
            m_redrawnTimer.start();
    }
    return QDialog::eventFilter(watched, event);
}

void KYUserGuide::takePictureBeneath()
{
    m_beneath = QPixmap();
    m_redrawn = QRegion();
    if (m_seeThrough || !m_under)
        return;
    // grab() makes the widgets paint, and those paint events pass through eventFilter too. The
    // flag keeps them out of m_redrawn; otherwise every picture would cause the next one.
    m_grabbing = true;
    m_beneath = m_under->grab();
    m_grabbing = false;
    m_beneathPos = mapFromGlobal(m_under->mapToGlobal(QPoint(0, 0)));
    update();
}

void KYUserGuide::takeRedrawnParts()
{
    QRegion redrawn = m_redrawn & QRegion(m_under ? m_under->rect() : QRect());
    m_redrawn = QRegion();
    if (m_seeThrough || !m_under || redrawn.isEmpty())
        return;
    // The picture counts in device pixels, the window in logical ones: 2400 x 1600 at ratio 2 fits
    // a window of 1200 x 800. If they differ, the window has changed size since, and patching
    // parts would mix two layouts.
    const qreal ratio = m_beneath.devicePixelRatio();
    if (m_beneath.isNull() || QSizeF(m_beneath.size()) / ratio != QSizeF(m_under->size())) {
        takePictureBeneath();
        return;
    }
    // A few rectangles one by one, many as the one around them all.
    if (redrawn.rectCount() > 8)
        redrawn = redrawn.boundingRect();
    QPainter painter(&m_beneath);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect &part : redrawn) {
        m_grabbing = true;
        const QPixmap picture = m_under->grab(part);
        m_grabbing = false;
        painter.drawPixmap(part.topLeft(), picture);
        update(QRect(m_beneathPos + part.topLeft(), part.size()));
    }
}

void KYUserGuide::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QColor dimming(0, 0, 0, 100);
    const bool seeThrough = m_seeThrough;
    if (seeThrough) {
        // Source mode writes the half-transparent black as it is instead of blending it with what
        // the window's buffer holds; the cut-outs then bring the alpha down to 0.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(rect(), dimming);
    } else {
        // The same picture drawn opaque: the window beneath dimmed, and the screen
        // around it in the dimmed grey of an empty desktop.
        painter.fillRect(rect(), QColor(96, 96, 96));
        painter.drawPixmap(m_beneathPos, m_beneath);
        painter.fillRect(rect(), dimming);
    }
    const struct
    {
        bool on;
        QPoint pos;
        QSize size;
    } holes[] = {
        { m_showBeginClass, m_beginClassPos, m_beginClassSize },
        { m_showNetwork, m_networkPos, m_networkSize },
        { m_showDocument, m_documentPos, m_documentSize },
        { m_showTool, m_toolPos, m_toolSize },
        { m_showSetting, m_settingPos, m_settingSize },
    };
    if (seeThrough) {
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        for (const auto &hole : holes)
            if (hole.on)
                painter.fillRect(QRect(hole.pos, hole.size), Qt::transparent);
        return;
    }
    const qreal ratio = m_beneath.devicePixelRatio();
    for (const auto &hole : holes) {
        if (!hole.on)
            continue;
        const QRect target(hole.pos, hole.size);
        // The source rectangle is in device pixels of the picture: a control at (200, 60) over a
        // picture at (100, 20) with ratio 2 is read from (200, 80), at twice its size. This puts
        // the undimmed pixels back over the dimming, so it has to come last.
        const QRectF source(QPointF(target.topLeft() - m_beneathPos) * ratio, QSizeF(target.size()) * ratio);
        painter.drawPixmap(QRectF(target), m_beneath, source);
    }
}
