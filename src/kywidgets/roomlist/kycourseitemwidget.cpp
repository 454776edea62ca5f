/*
 * Shows one lesson as a row and keeps its state current. setCourseInfo stores the record, fills in
 * the names and runs onSetTime, which the timer then repeats to renew the state text and the enter
 * button. displayTypeLogo only stores its flag, so it takes effect with the next setCourseInfo or
 * setCourseType. A click hands the stored record on through courseClicked.
 */
#include "kycourseitemwidget.h"
#include "kycourseitemwidget_form.h"

#include <kyservertime.h>

#include <QFontMetrics>
#include <QTimer>

KyCourseItemWidget::KyCourseItemWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui_KyCourseItemWidget)
{
    ui->setupUi(this);
    m_logoLabel = new QLabel(this);
    m_logoLabel->setObjectName(QStringLiteral("labelTypeLogo"));
    m_logoLabel->setGeometry(0, 0, 65, 48);
    m_logoLabel->hide();
    m_timer = new QTimer(this);
    m_timer->setInterval(30000);
    connect(m_timer, &QTimer::timeout, this, &KyCourseItemWidget::onSetTime);
    m_timer->start();
    connect(ui->pushButton, &QPushButton::clicked, this, &KyCourseItemWidget::onStartClicked);
}

KyCourseItemWidget::~KyCourseItemWidget()
{
    delete ui;
}

QDateTime KyCourseItemWidget::serverNow()
{
    const uint seconds = KyServerTime::instance()->getServerTime();
    return seconds ? QDateTime::fromSecsSinceEpoch(seconds) : QDateTime::currentDateTime();
}

void KyCourseItemWidget::setCourseInfo(const KyCourseInfo &info)
{
    m_courseInfo = info;
    m_shownStart = info.startTime;
    // The fonts come from the style sheet: measure with them.
    ensurePolished();
    ui->labelTeacher->ensurePolished();
    // Both name labels take the form's 16px rule, so one set of metrics serves both.
    const QFontMetrics metrics(ui->labelTeacher->font());
    const bool teacher = KyUserInfo::instance()->loginInfo.userRole == Global::Teacher;
    // A cut name shows whole as the label's tooltip.
    const auto setElided = [&metrics](QLabel *label, const QString &whole, int width) {
        const QString shown = metrics.elidedText(whole, Qt::ElideRight, width);
        label->setText(shown);
        label->setToolTip(shown == whole ? QString() : whole);
    };
    setElided(ui->labelCourseName, info.roomName, 120);
    setElided(ui->labelTeacher, teacher ? info.studentName : info.teacherRealName, 140);
    onSetTime();
    setCourseType(info.courseType);
}

void KyCourseItemWidget::onSetTime()
{
    const QDateTime now = serverNow();
    ui->LabDate->setText(m_shownStart.toString(QStringLiteral("yyyy-MM-dd")));
    // Each tick repeats this test, so a lesson that runs over several days moves on to the new
    // day's 00:00 after midnight.
    if (m_shownStart.date() < now.date())
        m_shownStart = QDateTime(now.date(), QTime(0, 0));
    const QDateTime &start = m_shownStart;
    const QDateTime &end = m_courseInfo.endTime;
    ui->labelTime->setText(QStringLiteral("%1 ~ %2")
                               .arg(start.toString(QStringLiteral("hh:mm")), end.toString(QStringLiteral("hh:mm"))));
    // Seconds from now, negative once the moment has passed.
    const qint64 toStart = now.secsTo(start);
    const qint64 toEnd = now.secsTo(end);
    QString state;
    if (start < now && now < end) {
        state = tr("ongoing");
    } else if (end < now) {
        state = tr("complete");
    } else {
        const qint64 h = toStart / 3600;
        const qint64 m = (toStart % 3600) / 60;
        QString part;
        if (h > 0)
            part = tr("%1hour").arg(h) + tr("%1minute").arg(m);
        else if (m > 0)
            part = tr("%1minute").arg(m);
        // A start in 5400 s gives h = 1 and m = 30, "1hour30minute Later". Up to 60 s the text is
        // "Less than a minute"; from 61 s on, m is at least 1, so part is never empty here.
        state = toStart < 61 ? tr("Less than a minute") : tr("%1 Later").arg(part);
    }
    ui->labelTimeMin->setText(state);
    // The lesson can be entered from 1800 s (30 minutes) before its start until its end. After the
    // start toStart is negative and still passes.
    ui->pushButton->setEnabled(toStart <= 1800 && toEnd >= 0);
}

// Types 2 and 3 get their own logo and button caption; other types hide the logo and leave the
// caption alone.
void KyCourseItemWidget::setCourseType(int type)
{
    if (type == 2) {
        m_logoLabel->setPixmap(QPixmap(QStringLiteral(":/res/shi.png")));
        ui->pushButton->setText(tr("Trial Course"));
    } else if (type == 3) {
        m_logoLabel->setPixmap(QPixmap(QStringLiteral(":/res/tiao.png")));
        ui->pushButton->setText(tr("Debug Course"));
    }
    m_logoLabel->setVisible((type == 2 || type == 3) && m_showLogo);
    m_logoLabel->raise();
}

void KyCourseItemWidget::displayTypeLogo(bool show)
{
    m_showLogo = show;
}

// Sends the stored record with its real start time, not the 00:00 that m_shownStart may display.
void KyCourseItemWidget::onStartClicked()
{
    emit courseClicked(m_courseInfo);
}
