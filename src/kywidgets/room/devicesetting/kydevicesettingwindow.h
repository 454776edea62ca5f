/*
 * Declares a pop-up with a public side of three refresh methods, one for each kind of device, and
 * a lookup from a device name to its id. The protected slots take the input of the controls and
 * the recorded volume list. Between slot calls the window keeps its state in members: the
 * countdown, the selected camera's id and name, and widget pointers that start null.
 */
#pragma once

#include "kywidgets_export.h"
#include "uicommon/cwidgettoppopup.h"

#include <kydeviceinfo.h>

#include <QList>
#include <QString>
#include <string>

class QLabel;
class QPushButton;
class QTimer;
class KyComboBox;
class Slider;

// Device settings pop-up of the classroom: loudspeaker, microphone and camera
// choice, volumes and mute, test sound and microphone level.
class KYWIDGETS_EXPORT KyDeviceSettingWindow : public CWidgetTopPopup
{
    Q_OBJECT
public:
    KyDeviceSettingWindow(bool inClass, QWidget *parent = nullptr);
    ~KyDeviceSettingWindow() override;

    void updateSound();
    void updateMic();
    void updateCamera();
    std::string getDevUuidByName(KyDeviceInfo::DeviceType type, const QString &name);

protected slots:
    void onBtSpeakerMuteClicked();
    void onSliderSpeakerVolumeValueChanged(int volume);
    void onBtPlayAudioClicked();
    void onBtMicMuteClicked();
    void onSliderMicVolumeValueChanged(int volume);
    void onBtOKClicked();
    void onLocalRecordAudioVolumeListChanged(QList<int> volumes, int maxVolume);
    void onComboxLoudspeakerIndexChanged(int index);
    void onComboxMicIndexChanged(int index);
    void onComboxCameraIndexChanged(int index);

private:
    void setPlayPicture(bool picture);

    // A constructor parameter of the same name hides this member in the constructor body, where
    // this->inClass reaches it.
    bool inClass = false;
    KyComboBox *m_comboLoudspeaker = nullptr;
    KyComboBox *m_comboMic = nullptr;
    KyComboBox *m_comboCamera = nullptr;
    QPushButton *m_btSpeakerMute = nullptr;
    QPushButton *m_btMicMute = nullptr;
    Slider *m_sliderSpeaker = nullptr;
    Slider *m_sliderMic = nullptr;
    QLabel *m_speakerValue = nullptr;
    QLabel *m_micValue = nullptr;
    QPushButton *m_btPlay = nullptr;
    QTimer *m_countdownTimer = nullptr;
    int m_countdown = 43;
    // The list holds bare pointers, so clearing it does not delete the labels.
    QList<QLabel *> m_micBars;
    int m_barBottom = 324;
    QString m_strSelectCameraId;
    QString m_strSelectCameraName;
};
