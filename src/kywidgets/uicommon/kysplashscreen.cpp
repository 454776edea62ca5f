/*
 * Builds the start-up window and shows progress in it while the caller is busy starting the
 * program. The constructor nests the layouts: title, dots and percentage in a row, the bar below
 * them, the logo to their left, all on a panel with a background image. Each setProgressValue()
 * call updates label and bar and then runs pending events, so the window repaints without a
 * running event loop.
 */
#include "kysplashscreen.h"
#include "kycompositing.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QSlider>
#include <QVBoxLayout>

KySplashScreen::KySplashScreen()
    : QWidget(nullptr)
{
    setWindowTitle(tr("Teko teaching platform"));
    setWindowFlags(Qt::FramelessWindowHint);
    KyCompositing::setTranslucentWindow(this);
    setObjectName(QStringLiteral("KYSplashScreen"));
    setFixedSize(550, 145);
    // Centred on the screen by itself: a window manager that places windows (or none
    // at all) would put it wherever it likes, often the screen's top-left corner.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        // The available area need not start at the screen's origin. With 1920 x 1040 free from (0,
        // 40), the window goes to (685, 487).
        const QRect available = screen->availableGeometry();
        move(available.x() + (available.width() - width()) / 2, available.y() + (available.height() - height()) / 2);
    }

    // Made without a parent, like the labels below; they become children of the panel when their
    // layouts are joined to its layout.
    m_progress = new QSlider(Qt::Horizontal);
    m_progress->setRange(0, 100);
    // The margins of -8 let the 20-pixel handle stand out evenly over the 4-pixel groove: 4 + 8 +
    // 8 = 20.
    m_progress->setStyleSheet(QStringLiteral(
        "QSlider::groove:horizontal{height: 4px;    border-radius: 2px;    background: #21A37C;}"
        "QSlider::handle:horizontal{width: 20px;    height: 20px;    margin-top: -8px;"
        "    margin-bottom: -8px;    border-image: url(:/res/brightpoint.png);}"
        "QSlider::sub-page:horizontal{background-color: #FFFFFF;    height: 4px;    border-radius: 2px;}"));

    m_logo = new QLabel;
    m_logo->setFixedSize(70, 79);
    m_logo->setStyleSheet(QStringLiteral("QLabel{border-image:url(:/res/splashlogo.png)}"));
    const QString textStyle = QStringLiteral("QLabel{font-size: 20px;color: #FFFFFF;}");
    m_title = new QLabel(tr("Teko Client Starting Up"));
    m_title->setStyleSheet(textStyle);
    m_dots = new QLabel(tr("..."));
    m_dots->setStyleSheet(textStyle);
    m_percentage = new QLabel(QStringLiteral("0%"));
    m_percentage->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    m_percentage->setStyleSheet(QStringLiteral("QLabel{font-size: 16px;color: #FFFFFF;}"));

    m_topRow = new QHBoxLayout;
    m_topRow->setSpacing(0);
    m_topRow->setContentsMargins(0, 0, 0, 0);
    m_topRow->addWidget(m_title);
    m_topRow->addWidget(m_dots);
    m_topRow->addStretch();
    m_topRow->addWidget(m_percentage);

    m_textAndBar = new QVBoxLayout;
    m_textAndBar->setSpacing(2);
    m_textAndBar->setContentsMargins(0, 12, 0, 14);
    m_textAndBar->addLayout(m_topRow);
    m_textAndBar->addWidget(m_progress);

    m_panel = new QWidget;
    m_panel->setObjectName(QStringLiteral("KYSplashScreenBack"));
    m_panel->setStyleSheet(QStringLiteral(
        "QWidget#KYSplashScreenBack{border-radius:3px;border-image:url(:/img/splashbackground.png)}"));
    m_panelLayout = new QHBoxLayout(m_panel);
    m_panelLayout->setSpacing(25);
    // Leaves 145 - 2 * 33 = 79 pixels of height, exactly the logo's.
    m_panelLayout->setContentsMargins(37, 33, 37, 33);
    m_panelLayout->addWidget(m_logo);
    m_panelLayout->addLayout(m_textAndBar);

    m_outer = new QHBoxLayout(this);
    m_outer->setContentsMargins(0, 0, 0, 0);
    m_outer->addWidget(m_panel);
}

// Affects the bar only; the label prints the value itself, which reads as a percentage with a
// range of 0 to 100.
void KySplashScreen::setProgressRange(int min, int max)
{
    m_progress->setRange(min, max);
}

void KySplashScreen::setProgressValue(int value)
{
    m_percentage->setText(QString::number(value) + QLatin1Char('%'));
    m_progress->setValue(value);
    // User input and socket events wait for a later pass, so neither can start handlers in the
    // middle of start-up; timers and posted events still run here.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents
                                    | QEventLoop::ExcludeSocketNotifiers);
}
