/*
 * Floats a player bar at the bottom of another widget and turns its buttons and sliders into
 * signals. Outside code pushes state in through playAudio, onValueChanged, setVolume and
 * setMicrophoneMute, and hears of the user's actions through signals such as seekPos and
 * pauseAudio. While the position slider is held or dragged, two flags keep reported positions from
 * moving it. followArea picks the widgets to watch; their events arrive in eventFilter and lead to
 * place(), which works out size, mask and position.
 */
#include "kyaudioplayerbar.h"
#include "uicommon/kycompositing.h"
#include "kyaudioplayerbar_form.h"

#include <QEvent>
#include <QFileInfo>
#include <QLayout>

namespace {
const int kNameLength = 12;
// The bar's own size, and how much of it is the shadow margin around its white panel.
const QSize kBarSize(740, 185);
// Both edges together: 20 pixels a side, so the white panel measures 740 - 40 = 700 by 185 - 40 =
// 145.
const QSize kShadowMargin(40, 40);
} // namespace

KyAudioPlayerBar::KyAudioPlayerBar(QWidget *parent)
    : FramelessDialog(parent)
    , ui(new Ui_KyAudioPlayerBar)
{
    // The flags before the children: a change of flags moves the widget anew, and
    // with it every child.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    ui->setupUi(this);
    KyCompositing::setTranslucentWindow(this);

    m_muteTip = new QLabel(this);
    m_muteTip->setFixedSize(70, 42);
    m_muteTip->setPixmap(QPixmap(QStringLiteral(":/res/micMuteTip.png")));
    m_muteTip->hide();

    ui->pushButtonVol->setDisabled(true);
    connect(ui->pushButtonPlay, &QPushButton::clicked, this, &KyAudioPlayerBar::playPause);
    connect(ui->horizontalSlider, &QSlider::sliderPressed, this, &KyAudioPlayerBar::onPlaySliderPressed);
    connect(ui->horizontalSlider, &QSlider::sliderReleased, this, &KyAudioPlayerBar::onPlaySliderReleased);
    connect(ui->horizontalSlider, &Slider::grooveRelease, this, &KyAudioPlayerBar::onPlayGrooveRelease);
    connect(ui->horizontalSlider, &QSlider::sliderMoved, this, &KyAudioPlayerBar::onPlaySliderMoved);
    connect(ui->horizontalSliderVol, &QSlider::sliderPressed, this, qOverload<>(&KyAudioPlayerBar::setVolume));
    connect(ui->horizontalSliderVol, &QSlider::valueChanged, this, qOverload<>(&KyAudioPlayerBar::setVolume));
    connect(ui->pushButtonClose, &QPushButton::clicked, this, &KyAudioPlayerBar::onCloseButton);
    // setChecked does not emit clicked, so setMicrophoneMute is not echoed back as a request.
    connect(ui->pushButtonMute, &QPushButton::clicked, this, &KyAudioPlayerBar::microphoneMuteChanged);

    ui->horizontalSliderVol->setRange(0, 100);
    ui->horizontalSliderVol->setValue(65);
    ui->label_6->setText(QStringLiteral("65"));
    ui->pushButtonMute->hide();
    ui->label_2->hide();
    ui->pushButtonMute->installEventFilter(this);
}

KyAudioPlayerBar::~KyAudioPlayerBar()
{
    // Sent while ui still exists, so a directly connected slot can still read volume and mute.
    // After onCloseButton this is a second closeAudio.
    emit closeAudio();
    delete ui;
}

void KyAudioPlayerBar::setMuteVisible(bool visible)
{
    ui->pushButtonMute->setVisible(visible);
    ui->label_2->setVisible(visible);
}

int KyAudioPlayerBar::getVolume() const
{
    return ui->horizontalSliderVol->value();
}

bool KyAudioPlayerBar::getMute() const
{
    return ui->pushButtonMute->isChecked();
}

// A path that is not an existing file leaves the name empty. Longer names are cut to 12
// characters: "accompaniment.mp3" shows as "accompanimen...". Checking the button emits no
// clicked, so no pauseAudio follows.
void KyAudioPlayerBar::playAudio(QString filename)
{
    const QFileInfo file(filename);
    QString name = file.isFile() ? file.fileName() : QString();
    if (name.length() > kNameLength)
        name = name.left(kNameLength) + QStringLiteral("...");
    ui->playName->setText(name);
    ui->pushButtonPlay->setChecked(true);
}

// The button is checked while playing, so a click that checks it sends pauseAudio(false) and one
// that unchecks it pauseAudio(true).
void KyAudioPlayerBar::playPause(bool isChecked)
{
    emit pauseAudio(!isChecked);
}

void KyAudioPlayerBar::onValueChanged(int pos, int duration)
{
    // The range goes first because the slider clamps its value to the range in force.
    ui->horizontalSlider->setRange(0, duration);
    if (playSliderPressed || playSliderMoved)
        return;
    ui->horizontalSlider->setValue(pos);
    ui->labelCurrent->setText(timeText(pos));
    m_duration = duration;
    ui->labelTotal->setText(timeText(duration));
}

void KyAudioPlayerBar::onDurationChanged(int pos)
{
    m_duration = pos;
    ui->labelTotal->setText(timeText(pos));
}

// The slider clamps to its range: 150 ends as 100, and volumeChanged carries the clamped value.
void KyAudioPlayerBar::setVolume(int volume)
{
    if (volume == ui->horizontalSliderVol->value())
        return;
    // The slider's valueChanged runs the volume update.
    ui->horizontalSliderVol->setValue(volume);
}

// Runs on sliderPressed too, so a mere press sends the current volume again.
void KyAudioPlayerBar::setVolume()
{
    const int value = ui->horizontalSliderVol->value();
    ui->pushButtonVol->setChecked(value == 0);
    ui->label_6->setText(QString::number(value));
    emit volumeChanged(value);
}

void KyAudioPlayerBar::setMicrophoneMute(bool mute)
{
    ui->pushButtonMute->setChecked(mute);
}

void KyAudioPlayerBar::onCloseButton()
{
    emit closeAudio();
    if (isWindow())
        close();
    else
        hide();
}

void KyAudioPlayerBar::onPlaySliderPressed()
{
    playSliderPressed = true;
}

void KyAudioPlayerBar::onPlaySliderReleased()
{
    // Sent before the flag drops, so a position reported back from a directly connected slot does
    // not move the slider.
    emit seekPos(ui->horizontalSlider->value());
    playSliderPressed = false;
}

void KyAudioPlayerBar::onPlaySliderMoved(int value)
{
    ui->labelCurrent->setText(timeText(value));
    // Cleared only in onPlayGrooveRelease; until then reported positions are ignored.
    playSliderMoved = true;
}

void KyAudioPlayerBar::onPlayGrooveRelease()
{
    const int value = ui->horizontalSlider->value();
    emit seekPos(value);
    ui->labelCurrent->setText(timeText(value));
    playSliderMoved = false;
}

void KyAudioPlayerBar::followArea(QWidget *area, QWidget *below)
{
    for (QWidget *old : {m_area.data(), m_below.data(), m_areaWindow.data()})
        if (old)
            old->removeEventFilter(this);
    m_area = area;
    m_below = below;
    // Watched as well, since a child gets no move event when only its window moves.
    m_areaWindow = area ? area->window() : nullptr;
    for (QWidget *watched : {m_area.data(), m_below.data(), m_areaWindow.data()})
        if (watched)
            watched->installEventFilter(this);
    place();
}

QRect KyAudioPlayerBar::shownRect() const
{
    return mask().isEmpty() ? rect() : mask().boundingRect();
}

void KyAudioPlayerBar::place()
{
    if (!m_area)
        return;
    QRect free(m_area->mapToGlobal(QPoint(0, 0)), m_area->size());
    // bottom() is the last line inside the rectangle, hence the - 1: a row starting at y = 760
    // leaves 759 as the lowest free line.
    if (m_below && m_below->isVisible() && m_below->height() > 0)
        free.setBottom(qMin(free.bottom(), m_below->mapToGlobal(QPoint(0, 0)).y() - 1));
    // Drawn without a compositor, the shadow margin would be an opaque grey frame
    // over whatever lies beneath: only the white panel is shown then.
    const bool panelOnly = !KyCompositing::running();
    const QSize margin = panelOnly ? kShadowMargin : QSize(0, 0);
    const int least = ui->widget_2->layout()->minimumSize().width() + kShadowMargin.width();
    // A margin that is cut away does not count against the area. If the content fits, 600 pixels
    // of room give a 640-pixel bar with a 600-pixel panel without a compositor, and a 600-pixel
    // bar with a 560-pixel panel with one.
    const int width = qBound(least, free.width() + margin.width(), kBarSize.width());
    if (ui->widget->width() != width) {
        ui->widget->setFixedSize(width, kBarSize.height());
        ui->widget_2->setFixedSize(width - kShadowMargin.width(), kBarSize.height() - kShadowMargin.height());
        setFixedSize(width, kBarSize.height());
        // Lays out at once instead of at a later event, because the mask below reads where
        // widget_2 lies.
        ui->widget->layout()->activate();
    }
    if (panelOnly)
        setMask(QRect(ui->widget_2->mapTo(this, QPoint(0, 0)), ui->widget_2->size()));
    else
        clearMask();
    const QRect shown = shownRect();
    // Subtracting the offset of the shown part makes that part, not the whole bar, centred and
    // flush with the bottom. Shown at (20, 20) with 700 by 145, its bottom is 164, so a free
    // bottom of 799 gives y = 635.
    move(free.x() + (free.width() - shown.width()) / 2 - shown.x(), free.bottom() - shown.bottom());
}

void KyAudioPlayerBar::showEvent(QShowEvent *event)
{
    FramelessDialog::showEvent(event);
    // Checks the compositor anew, as its starting or stopping is not among the watched events.
    place();
}

bool KyAudioPlayerBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched && (watched == m_area || watched == m_below || watched == m_areaWindow)) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            place();
            break;
        default:
            break;
        }
    }
    if (watched == ui->pushButtonMute) {
        QWidget *mute = ui->pushButtonMute;
        // The tip is placed each time the button appears; Enter and Leave then only toggle it.
        if (event->type() == QEvent::Show) {
            m_muteTip->move(mute->x() + mute->width() / 2, mute->y() - mute->height());
            emit tipShow(m_muteTip);
        } else if (event->type() == QEvent::Enter) {
            m_muteTip->show();
        } else if (event->type() == QEvent::Leave) {
            m_muteTip->hide();
        }
    }
    return FramelessDialog::eventFilter(watched, event);
}

// Minutes are not folded into hours: 125 gives "02:05" and 3725 gives "62:05".
QString KyAudioPlayerBar::timeText(int seconds)
{
    return QStringLiteral("%1:%2").arg(seconds / 60, 2, 10, QLatin1Char('0')).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}
