/*
 * Counts seconds since the class started and turns the count into a tip and then an overlay.
 * startCountdown decides whether the lesson gets a break and starts the timer; onBreakTimeout
 * shows the tip, then stops the timer and hands the countdown to KyBreakWidget. Its sigClose leads
 * to onBreakFinished, which clears up. The tip and overlay are held in QPointers, which turn null
 * when the widgets are deleted.
 */
#include "kybreakmanager.h"
#include "kybreakwidget.h"

#include "kyoption.h"
#include "uicommon/messagetipbar.h"

#include <QDebug>
#include <QTimer>
#include <QWidget>

namespace {
const char kTestGroup[] = "ForTest";
const int kBreakContractHours = 40;
const int kBreakCourseMinutes = 90;
const int kBreakSeconds = 600;
const int kTipLeadSeconds = 60;
} // namespace

KyBreakManager::KyBreakManager(QWidget *watched, QWidget *parent)
    : QObject(parent)
    , m_watched(watched)
    , m_parent(parent)
{
}

KyBreakManager::~KyBreakManager()
{
    delete m_timer;
    // Neither widget is created as a child of this object, so they are deleted here by hand.
    delete m_tip.data();
    delete m_overlay.data();
}

void KyBreakManager::startCountdown(int contractHours, int courseDuration, uint classStartTime, uint now)
{
    // Test settings may replace every figure; the group normally does not exist.
    KyOption *settings = KyOption::settings();
    const QString group = QString::fromLatin1(kTestGroup);
    contractHours = settings->getOption(group, QStringLiteral("contractHours"), contractHours).toInt();
    courseDuration = settings->getOption(group, QStringLiteral("courseDuration"), courseDuration).toInt();
    classStartTime = settings->getOption(group, QStringLiteral("classStartTime"), classStartTime).toUInt();
    m_breakSecond = settings->getOption(group, QStringLiteral("breakTimeSecond"), m_breakSecond).toInt();
    qDebug().noquote() << QStringLiteral("startCountdown : %1 %2 %3 %4")
                              .arg(contractHours)
                              .arg(courseDuration)
                              .arg(classStartTime)
                              .arg(now);

    if (contractHours != kBreakContractHours || courseDuration != kBreakCourseMinutes)
        return;
    // A start in the future gives a negative count that simply counts up.
    m_elapsed = int(qint64(now) - qint64(classStartTime));
    // With m_breakSecond at 2400 the limit is 2995: from 2996 on fewer than five seconds of break
    // would be left, so no overlay is started.
    if (m_elapsed > m_breakSecond + kBreakSeconds - 5)
        return;
    if (!m_timer) {
        m_timer = new QTimer(this);
        m_timer->setInterval(1000);
        // m_elapsed counts ticks and is not compared with the clock again, so the drift of a
        // coarse timer would shift the break.
        m_timer->setTimerType(Qt::PreciseTimer);
        connect(m_timer, &QTimer::timeout, this, &KyBreakManager::onBreakTimeout);
    }
    m_timer->start();
}

void KyBreakManager::onBreakTimeout()
{
    ++m_elapsed;
    const int b = m_breakSecond;
    // With b at 2400 this covers 2340 to 2399. The text is set once, when the tip is created: at
    // 2340 it announces one minute, while someone whose first tick is 2371 reads 29 seconds.
    if (m_elapsed >= b - kTipLeadSeconds && m_elapsed < b) {
        if (m_tip)
            return;
        m_tip = new MessageTipBar(m_parent);
        m_tip->setFixedHeight(60);
        m_tip->setDuration(2000, 70000);
        const QString text = m_elapsed > b - kTipLeadSeconds
            ? QString::number(b - m_elapsed) + tr("seconds, the break time will come")
            : tr("The break will be in 1 minute");
        const QPoint point = m_watched ? m_watched->mapToGlobal(QPoint(m_watched->width() / 2, 70)) : QPoint();
        m_tip->showTip(text, MessageTipBar::NoIcon, point);
    } else if (m_elapsed >= b && m_elapsed < b + kBreakSeconds) {
        delete m_tip.data();
        if (m_timer)
            m_timer->stop();
        if (!m_overlay) {
            // Someone who joins late gets only the remainder: at 2521 the break is 121 seconds
            // old, so 479 are left.
            const int seconds = m_elapsed > b ? kBreakSeconds - (m_elapsed - b) : kBreakSeconds;
            m_overlay = new KyBreakWidget(900, 900, seconds, m_parent);
            connect(m_overlay.data(), &KyBreakWidget::sigClose, this, &KyBreakManager::onBreakFinished);
            m_overlay->show();
        }
        placeOverlay();
    }
}

void KyBreakManager::placeOverlay()
{
    if (!m_overlay || !m_watched)
        return;
    m_overlay->changeSize(m_watched->width() + 60, m_watched->height());
    m_overlay->repaint();
    m_overlay->move(m_watched->mapToGlobal(QPoint(0, 0)));
}

void KyBreakManager::onBreakFinished()
{
    delete m_timer;
    m_timer = nullptr;
    delete m_tip.data();
    // sigClose is emitted from inside the overlay's own code, so deleting it directly would
    // destroy the sender in the middle of its call.
    if (m_overlay)
        m_overlay->deleteLater();
    // Cleared at once, so size and position changes ignore the overlay that is waiting for
    // deletion.
    m_overlay = nullptr;
}

void KyBreakManager::sizeChanged()
{
    placeOverlay();
}

void KyBreakManager::posChanged()
{
    if (m_overlay && m_watched)
        m_overlay->move(m_watched->mapToGlobal(QPoint(0, 0)));
}

void KyBreakManager::displayChanged(bool shown)
{
    // Only visibility changes here; the countdowns run on while the widgets are hidden.
    if (m_tip)
        m_tip->setVisible(shown);
    if (m_overlay)
        m_overlay->setVisible(shown);
}
