/*
 * Builds a modal popup for choosing and trying out the loudspeaker, microphone and camera. The
 * constructor reads the current state from the device manager, fills the combo boxes and only then
 * connects their signals, so that filling them changes no device. Outside a class, a new
 * loudspeaker or microphone is applied and stored at once; in class those two handlers return
 * early. A camera choice is only remembered in m_strSelectCameraId and m_strSelectCameraName until
 * OK hands it to KyMediaAccess::chooseCamera. The media and device managers can be null, so they
 * are fetched and checked wherever they are used.
 */
#include "kydevicesettingwindow.h"

#include "mediaaccess.h"
#include "uicommon/kycombobox.h"
#include "uicommon/slider.h"

#include <kyoption.h>
#include <kyuserinfo.h>

#include <QDebug>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace {

const char kSliderStyle[] =
    "QSlider::groove:horizontal{height:3px;background:#E3E7ED;}"
    "QSlider::sub-page:horizontal{height:3px;background:#00C780;}"
    "QSlider::add-page:horizontal{height:3px;background:#E3E7ED;}"
    "QSlider::handle:horizontal{width:4px;height:14px;margin:-6px 0;background:#00C780;}";

// %1 is the picture for the unchecked state and %2 the one for checked. Both mute buttons use
// checked to mean muted, so the green icon goes first.
const char kToggleStyle[] =
    "QPushButton{border:none;border-image:url(%1);}QPushButton:checked{border-image:url(%2);}";

const char kPlayPictureStyle[] =
    "QPushButton{border:none;border-radius:15px;background:#02C386;image:url(:/image/triangle_white.png);}"
    "QPushButton:hover{background:#5FD2AE;}QPushButton:disabled{background:#B0C0CE;}";

const char kPlayTextStyle[] =
    "QPushButton{border:none;border-radius:15px;background:#02C386;color:white;font-size:14px;}";

const QString kDevice = QStringLiteral("device");

// The label becomes a child of parent, which deletes it, so callers may ignore the returned
// pointer when they need no later access.
QLabel *label(QWidget *parent, const QString &text, const QRect &geometry, const QString &style,
              Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto *l = new QLabel(text, parent);
    l->setGeometry(geometry);
    l->setAlignment(alignment);
    l->setStyleSheet(style);
    return l;
}

// Stores the uuid as item data beside the visible name, which is where the index handlers read it
// back. Items are appended without clearing, so calling this twice on one box would list the
// devices twice.
void fill(KyComboBox *box, const QList<KyDeviceInfo> &devices)
{
    for (const KyDeviceInfo &d : devices)
        box->addItem(QString::fromStdString(d.deviceName()), QString::fromStdString(d.deviceUuid()));
}

using KyMediaAccess::cameraKey;

} // namespace

KyDeviceSettingWindow::KyDeviceSettingWindow(bool inClass, QWidget *parent)
    : CWidgetTopPopup(630, 500, parent)
    , inClass(inClass)
{
    // Blocks input to the application's other windows while the popup is open. Qt applies modality
    // when a window is shown, so it has to be set before that.
    setWindowModality(Qt::ApplicationModal);
    m_triangle->move(width() - 50, 4);
    KyMediaManager *media = KyMediaAccess::media();
    KyDeviceManager *devices = KyMediaAccess::devices();
    QWidget *body = m_body;
    const QString rowStyle = QStringLiteral("QLabel{font-size:16px;color:#494949;}");
    const QString valueStyle = QStringLiteral("QLabel{font-size:14px;color:#00C780;}");
    const QString hintStyle = QStringLiteral("QLabel{font-size:14px;color:#757575;background:#F5F5F5;}");
    const QString ruleStyle = QStringLiteral("QLabel{background:#D7D7D7;}");

    label(body, tr("Devices setting"), QRect(20, 20, 200, 20), QStringLiteral("QLabel{font-size:16px;color:#757575;}"));
    label(body, QString(), QRect(20, 50, 590, 1), ruleStyle);

    label(body, tr("Loudspeaker"), QRect(20, 70, 100, 30), rowStyle);
    m_comboLoudspeaker = new KyComboBox(body);
    m_comboLoudspeaker->setObjectName(QStringLiteral("comboLoudspeaker"));
    m_comboLoudspeaker->setGeometry(120, 70, 460, 30);

    m_btSpeakerMute = new QPushButton(body);
    m_btSpeakerMute->setObjectName(QStringLiteral("btSpeakerMute"));
    m_btSpeakerMute->setGeometry(120, 115, 19, 18);
    m_btSpeakerMute->setCheckable(true);
    m_btSpeakerMute->setStyleSheet(QString::fromLatin1(kToggleStyle)
                                       .arg(QStringLiteral(":/image/detection/loudspeaker_green.svg"),
                                            QStringLiteral(":/image/detection/loudspeaker.svg")));
    // setChecked does not emit clicked, so showing the current mute state does not write it back
    // to the device.
    m_btSpeakerMute->setChecked(devices && devices->loudspeakerMute());
    connect(m_btSpeakerMute, &QPushButton::clicked, this, &KyDeviceSettingWindow::onBtSpeakerMuteClicked);

    m_sliderSpeaker = new Slider(body);
    m_sliderSpeaker->setObjectName(QStringLiteral("sliderSpeaker"));
    m_sliderSpeaker->setGeometry(148, 115, 250, 18);
    // The range must come before setValue: with Qt's default maximum of 99, a volume of 100 would
    // be cut to 99.
    m_sliderSpeaker->setRange(0, 100);
    // Without tracking, valueChanged comes when the handle is released rather than at every step
    // of a drag, so the device volume is not set continuously.
    m_sliderSpeaker->setTracking(false);
    m_sliderSpeaker->setStyleSheet(QString::fromLatin1(kSliderStyle));
    const int speakerVolume = devices ? devices->loudspeakerVolume() : 0;
    // Set before valueChanged is connected; otherwise opening the window would write the volume
    // back and recompute the mute button from it.
    m_sliderSpeaker->setValue(speakerVolume);
    m_speakerValue = label(body, QString::number(speakerVolume), QRect(408, 115, 30, 18), valueStyle);
    m_speakerValue->setObjectName(QStringLiteral("labelSpeakerValue"));
    connect(m_sliderSpeaker, &QSlider::valueChanged, this, &KyDeviceSettingWindow::onSliderSpeakerVolumeValueChanged);

    m_btPlay = new QPushButton(body);
    m_btPlay->setObjectName(QStringLiteral("btPlay"));
    m_btPlay->setGeometry(120, 148, 30, 30);
    m_btPlay->setCheckable(true);
    m_btPlay->setCursor(Qt::PointingHandCursor);
    setPlayPicture(true);
    // The test sound can be played only outside a class; in class the button stays grey through
    // the disabled rule of its style.
    m_btPlay->setEnabled(!inClass);
    connect(m_btPlay, &QPushButton::clicked, this, &KyDeviceSettingWindow::onBtPlayAudioClicked);
    label(body, tr("Click Play and it's normal to hear the test sound"), QRect(160, 148, 420, 30), hintStyle,
          Qt::AlignCenter);
    label(body, QString(), QRect(120, 193, 460, 1), ruleStyle);

    label(body, tr("Microphone"), QRect(20, 209, 100, 30), rowStyle);
    m_comboMic = new KyComboBox(body);
    m_comboMic->setObjectName(QStringLiteral("comboMic"));
    m_comboMic->setGeometry(120, 209, 460, 30);

    m_btMicMute = new QPushButton(body);
    m_btMicMute->setObjectName(QStringLiteral("btMicMute"));
    m_btMicMute->setGeometry(120, 254, 16, 22);
    m_btMicMute->setCheckable(true);
    m_btMicMute->setStyleSheet(QString::fromLatin1(kToggleStyle)
                                   .arg(QStringLiteral(":/image/detection/microphone_green.svg"),
                                        QStringLiteral(":/image/detection/microphone.svg")));
    m_btMicMute->setChecked(devices && devices->microphoneMute());
    connect(m_btMicMute, &QPushButton::clicked, this, &KyDeviceSettingWindow::onBtMicMuteClicked);

    m_sliderMic = new Slider(body);
    m_sliderMic->setObjectName(QStringLiteral("sliderMic"));
    m_sliderMic->setGeometry(148, 254, 250, 18);
    m_sliderMic->setRange(0, 100);
    m_sliderMic->setTracking(false);
    m_sliderMic->setStyleSheet(QString::fromLatin1(kSliderStyle));
    const int micVolume = devices ? devices->microphoneVolume() : 0;
    m_sliderMic->setValue(micVolume);
    m_micValue = label(body, QString::number(micVolume), QRect(408, 254, 30, 18), valueStyle);
    m_micValue->setObjectName(QStringLiteral("labelMicValue"));
    connect(m_sliderMic, &QSlider::valueChanged, this, &KyDeviceSettingWindow::onSliderMicVolumeValueChanged);

    // Six columns, 23 pixels apart, at x = 120, 143 and so on up to 235. The pale track is created
    // before its green bar because later siblings are drawn on top.
    for (int i = 0; i < 6; ++i) {
        label(body, QString(), QRect(120 + 23 * i, 284, 8, 40), QStringLiteral("QLabel{background:rgb(229,249,242);}"));
        // Starts with its top at 319, the same position the level slot computes for silence.
        QLabel *bar = label(body, QString(), QRect(120 + 23 * i, 319, 8, m_barBottom - 319),
                            QStringLiteral("QLabel{background:#02C386;}"));
        bar->setObjectName(QStringLiteral("micBar%1").arg(i));
        m_micBars.append(bar);
    }
    label(body, tr("Speaking to the microphone,it's normal to see the beat"), QRect(270, 294, 310, 30),
          QStringLiteral("QLabel{font-size:12px;color:#757575;background:#F5F5F5;}"), Qt::AlignCenter)
        ->setWordWrap(true);

    // The camera row appears only for room type 1. For other types the widgets still exist but are
    // hidden, and the camera list is not loaded.
    const bool cameraLesson = KyUserInfo::instance()->courseInfo.roomType == 1;
    QLabel *cameraLabel = label(body, tr("Camera"), QRect(20, 349, 100, 30), rowStyle);
    m_comboCamera = new KyComboBox(body);
    m_comboCamera->setObjectName(QStringLiteral("comboCamera"));
    m_comboCamera->setGeometry(120, 349, 460, 30);
    cameraLabel->setVisible(cameraLesson);
    m_comboCamera->setVisible(cameraLesson);

    auto *ok = new QPushButton(tr("OK"), body);
    ok->setObjectName(QStringLiteral("btOK"));
    ok->setGeometry(255, 440, 120, 40);
    ok->setCursor(Qt::PointingHandCursor);
    ok->setStyleSheet(QStringLiteral("QPushButton{background:#00C780;border:none;border-radius:3px;color:white;font-size:16px;}"
                                     "QPushButton:hover{background:#5FD2AE;}QPushButton:disabled{background:#BDBDBD;}"));
    connect(ok, &QPushButton::clicked, this, &KyDeviceSettingWindow::onBtOKClicked);

    // The boxes are filled before their signals are connected. Adding the first item to an empty
    // combo box moves its index from -1 to 0 and emits currentIndexChanged, which would otherwise
    // select and store the first device just because the window was opened.
    updateSound();
    updateMic();
    if (cameraLesson)
        updateCamera();
    connect(m_comboLoudspeaker, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &KyDeviceSettingWindow::onComboxLoudspeakerIndexChanged);
    connect(m_comboMic, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &KyDeviceSettingWindow::onComboxMicIndexChanged);
    connect(m_comboCamera, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &KyDeviceSettingWindow::onComboxCameraIndexChanged);
    if (media) {
        // The levels are connected in class as well, although the microphone test below is started
        // only outside a class.
        connect(media, &KyMediaManager::localRecordAudioVolumeListChanged, this,
                &KyDeviceSettingWindow::onLocalRecordAudioVolumeListChanged);
        if (!inClass && devices)
            media->startMicrophoneTest(devices->getMicrophone());
    }
}

KyDeviceSettingWindow::~KyDeviceSettingWindow()
{
    // The microphone test is stopped only outside a class, matching the constructor and the
    // microphone handler, which start one only then. The loudspeaker test is stopped in either
    // case, so that closing the window during playback ends the sound.
    if (KyMediaManager *media = KyMediaAccess::media()) {
        media->stopLoudspeakerTest();
        if (!inClass)
            media->stopMicrophoneTest();
    }
}

void KyDeviceSettingWindow::updateSound()
{
    KyDeviceManager *devices = KyMediaAccess::devices();
    QList<KyDeviceInfo> list = devices ? devices->getLoudspeakerList() : QList<KyDeviceInfo>();
    // An empty list or a null device manager gives one placeholder row, so the box always shows
    // some text. No uuid is set on that row, and the index handler ignores an entry whose id is
    // empty.
    if (list.isEmpty()) {
        KyDeviceInfo none;
        none.setDeviceName(tr("No loudspeaker detected").toStdString());
        list.append(none);
    }
    fill(m_comboLoudspeaker, list);
}

void KyDeviceSettingWindow::updateMic()
{
    KyDeviceManager *devices = KyMediaAccess::devices();
    QList<KyDeviceInfo> list = devices ? devices->getMicrophoneList() : QList<KyDeviceInfo>();
    if (list.isEmpty()) {
        KyDeviceInfo none;
        none.setDeviceName(tr("No mic detected").toStdString());
        list.append(none);
    }
    fill(m_comboMic, list);
}

// Fills the camera box and sets the remembered selection to match its first row. The fields are
// assigned directly because the index signal is not connected yet at this point. OK would pass
// them on even if the user never touches the box, so they must agree with what row 0 shows.
void KyDeviceSettingWindow::updateCamera()
{
    KyDeviceManager *devices = KyMediaAccess::devices();
    QList<KyDeviceInfo> list = devices ? devices->getCameraList() : QList<KyDeviceInfo>();
    if (list.isEmpty()) {
        KyDeviceInfo none;
        none.setDeviceName(tr("No camera detected").toStdString());
        list.append(none);
        // With no camera there is neither a "Disabled" row nor a change to the remembered
        // selection.
        fill(m_comboCamera, list);
        return;
    }
    const QString stored = KyOption::videoSettings()->getOption(kDevice, cameraKey()).toString();
    KyDeviceInfo disabled;
    disabled.setDeviceName(tr("Disabled").toStdString());
    // "-1" is the id that stands for no camera, both in the stored option and in the selection.
    disabled.setDeviceUuid("-1");
    // If the camera was turned off earlier, "Disabled" goes first so that row 0 shows it.
    // Otherwise the first camera is preselected and "Disabled" goes last.
    if (stored == QLatin1String("-1")) {
        list.prepend(disabled);
        m_strSelectCameraId = QStringLiteral("-1");
        m_strSelectCameraName = QStringLiteral("-1");
    } else {
        m_strSelectCameraId = QString::fromStdString(list.first().deviceUuid());
        m_strSelectCameraName = QString::fromStdString(list.first().deviceName());
        list.append(disabled);
        qDebug() << "m_strSelectCameraId:" << m_strSelectCameraId;
        qDebug() << "m_strSelectCameraName:" << m_strSelectCameraName;
    }
    fill(m_comboCamera, list);
}

// Looks up a device by its exact name in a freshly read list: type 0 searches the microphones, 1
// the loudspeakers and any other value the cameras. If two devices share a name, the first one
// wins. An empty string means that no device matched or that there is no device manager.
std::string KyDeviceSettingWindow::getDevUuidByName(KyDeviceInfo::DeviceType type, const QString &name)
{
    KyDeviceManager *devices = KyMediaAccess::devices();
    if (!devices)
        return std::string();
    const QList<KyDeviceInfo> list = type == KyDeviceInfo::DeviceType(0) ? devices->getMicrophoneList()
        : type == KyDeviceInfo::DeviceType(1)                            ? devices->getLoudspeakerList()
                                                                         : devices->getCameraList();
    const std::string wanted = name.toStdString();
    for (const KyDeviceInfo &d : list) {
        if (d.deviceName() == wanted)
            return d.deviceUuid();
    }
    return std::string();
}

void KyDeviceSettingWindow::onBtSpeakerMuteClicked()
{
    // Qt flips a checkable button before emitting clicked, so isChecked() is already the state the
    // user asked for.
    if (KyDeviceManager *devices = KyMediaAccess::devices())
        devices->setLoudspeakerMute(m_btSpeakerMute->isChecked());
}

void KyDeviceSettingWindow::onSliderSpeakerVolumeValueChanged(int volume)
{
    if (KyDeviceManager *devices = KyMediaAccess::devices())
        devices->setLoudspeakerVolume(volume);
    m_speakerValue->setText(QString::number(volume));
    // Shows the muted icon exactly when the volume is 0. setChecked does not emit clicked, so this
    // does not run the mute slot.
    m_btSpeakerMute->setChecked(volume == 0);
}

void KyDeviceSettingWindow::onBtMicMuteClicked()
{
    if (KyDeviceManager *devices = KyMediaAccess::devices())
        devices->setMicrophoneMute(m_btMicMute->isChecked());
}

void KyDeviceSettingWindow::onSliderMicVolumeValueChanged(int volume)
{
    if (KyDeviceManager *devices = KyMediaAccess::devices())
        devices->setMicrophoneVolume(volume);
    m_micValue->setText(QString::number(volume));
    m_btMicMute->setChecked(volume == 0);
}

// Switches between the round button with the triangle and the plain one that leaves room for the
// countdown text.
void KyDeviceSettingWindow::setPlayPicture(bool picture)
{
    m_btPlay->setStyleSheet(QString::fromLatin1(picture ? kPlayPictureStyle : kPlayTextStyle));
}

// Handles both start and stop, told apart by the checked state that the click has just set.
// Stopping halts the countdown, clears its text, restores the triangle and ends the loudspeaker
// test.
void KyDeviceSettingWindow::onBtPlayAudioClicked()
{
    KyMediaManager *media = KyMediaAccess::media();
    KyDeviceManager *devices = KyMediaAccess::devices();
    if (!m_btPlay->isChecked()) {
        if (m_countdownTimer)
            m_countdownTimer->stop();
        m_btPlay->setText(QString());
        setPlayPicture(true);
        if (media)
            media->stopLoudspeakerTest();
        return;
    }
    setPlayPicture(false);
    // The text shows 44s at once and the counter holds the value for the first tick. After one
    // second the label reads 43s and the counter drops to 42; the 44th tick shows 0s and stops the
    // timer.
    m_btPlay->setText(QStringLiteral("44s"));
    m_countdown = 43;
    // The timer is created on first use and kept. Creating or connecting it on every start would
    // leave several timeouts lowering the same counter.
    if (!m_countdownTimer) {
        m_countdownTimer = new QTimer(this);
        m_countdownTimer->setInterval(1000);
        connect(m_countdownTimer, &QTimer::timeout, this, [this] {
            m_btPlay->setText(QStringLiteral("%1s").arg(m_countdown));
            // The comparison uses the value just shown, before the decrement, so 0s still appears
            // before the timer stops.
            if (m_countdown-- <= 0)
                m_countdownTimer->stop();
        });
    }
    m_countdownTimer->start();
    if (!media || !devices)
        return;
    // Vendor index 4 gets an mp3 file and the others a wav file, both from the config folder under
    // the data path.
    const QString file = KyOption::getDataPath()
        + (KyMediaAccess::vendorIndex() == 4 ? QStringLiteral("/config/testsound.mp3") : QStringLiteral("/config/sound.wav"));
    media->startLoudspeakerTest(file.toStdString(), devices->getLoudspeaker());
}

void KyDeviceSettingWindow::onLocalRecordAudioVolumeListChanged(QList<int> volumes, int)
{
    // Fewer than six values would make at(i) run past the end, so such a report is dropped and the
    // bars keep their last height.
    if (volumes.size() < 6)
        return;
    for (int i = 0; i < 6; ++i) {
        const int level = qBound(0, volumes.at(i), 32767);
        // Maps a level of 0 to 32767 onto 35 pixels: silence gives top 319, 16384 gives 35 * 16384
        // / 32767 = 17 and so top 302, and full level gives 284. Integer division leaves levels
        // below 937 at 319. The clamp above keeps the bar within its track for values outside the
        // range.
        const int top = 319 - level * 35 / 32767;
        QLabel *bar = m_micBars.at(i);
        // Only the top moves; the height is derived from m_barBottom, so the bar grows upwards
        // from a fixed foot.
        bar->setGeometry(bar->x(), top, bar->width(), m_barBottom - top);
    }
}

void KyDeviceSettingWindow::onComboxLoudspeakerIndexChanged(int index)
{
    // In class a new selection changes only what the box displays; neither the device nor the
    // stored option is touched.
    if (inClass)
        return;
    const QString id = m_comboLoudspeaker->itemData(index).toString();
    // An empty id marks an entry without a real device behind it, such as the placeholder, and
    // must not reach the device manager or the stored options.
    if (id.isEmpty()) {
        qDebug() << "change loudspeaker:not find uuid:" << m_comboLoudspeaker->itemText(index);
        return;
    }
    qDebug() << "change loudspeaker:" << m_comboLoudspeaker->itemText(index);
    if (KyDeviceManager *devices = KyMediaAccess::devices())
        devices->setLoudspeaker(id.toStdString());
    // Stored right away, so the choice remains even if the window is closed without OK.
    KyOption::videoSettings()->setOption(kDevice, QStringLiteral("loudspeakerid"), id);
}

void KyDeviceSettingWindow::onComboxMicIndexChanged(int index)
{
    if (inClass)
        return;
    const QString id = m_comboMic->itemData(index).toString();
    if (id.isEmpty()) {
        qDebug() << "change Mic:not find uuid:" << m_comboMic->itemText(index);
        return;
    }
    qDebug() << "change Mic:" << m_comboMic->itemText(index);
    KyMediaManager *media = KyMediaAccess::media();
    KyDeviceManager *devices = KyMediaAccess::devices();
    // The running test is stopped before the microphone is switched and started again with the new
    // id, so that the level bars follow the newly chosen device.
    if (media)
        media->stopMicrophoneTest();
    if (devices)
        devices->setMicrophone(id.toStdString());
    if (media)
        media->startMicrophoneTest(id.toStdString());
    KyOption::videoSettings()->setOption(kDevice, QStringLiteral("microphoneid"), id);
}

// Only remembers the choice; no camera is switched until OK, so closing the window another way
// leaves the camera as it was.
void KyDeviceSettingWindow::onComboxCameraIndexChanged(int index)
{
    m_strSelectCameraId = m_comboCamera->itemData(index).toString();
    m_strSelectCameraName = m_comboCamera->itemText(index);
    // The "Disabled" row already carries the id "-1", but its visible text is translated.
    // Replacing the name as well gives the same pair that updateCamera sets. The tr() text here
    // must stay identical to the one used there, or the comparison fails.
    if (m_strSelectCameraName == tr("Disabled"))
        m_strSelectCameraName = QStringLiteral("-1");
}

// Commits the camera only, because loudspeaker and microphone changes were applied when they were
// picked. The first log line reads the stored camera before chooseCamera runs, so it shows the
// previous value next to the new one.
void KyDeviceSettingWindow::onBtOKClicked()
{
    qDebug() << "devUuidCamera:" << KyOption::videoSettings()->getOption(kDevice, cameraKey()).toString();
    qDebug() << "m_strSelectCameraId:" << m_strSelectCameraId;
    KyMediaAccess::chooseCamera(m_strSelectCameraId, m_strSelectCameraName, inClass);
    close();
}
