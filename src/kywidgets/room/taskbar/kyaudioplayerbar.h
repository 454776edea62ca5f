#pragma once

#include "kywidgets_export.h"
#include "uicommon/framelessdialog.h"

class QLabel;
class Ui_KyAudioPlayerBar;

// The floating bar shown while an accompaniment file plays: name, position with
// elapsed and total time, play/pause, close, volume and the microphone mute. It
// only shows state and emits requests; the classroom window drives the media.
class KYWIDGETS_EXPORT KyAudioPlayerBar : public FramelessDialog
{
    Q_OBJECT
public:
    explicit KyAudioPlayerBar(QWidget *parent = nullptr);
    ~KyAudioPlayerBar() override;

    void setMuteVisible(bool visible);
    int getVolume() const;
    bool getMute() const;

signals:
    void seekPos(int value);
    void pauseAudio(bool isStarted);
    void closeAudio();
    void volumeChanged(int value);
    void tipShow(QLabel *tip);
    void microphoneMuteChanged(bool mute);

public slots:
    void playAudio(QString filename);
    void playPause(bool isChecked);
    void onValueChanged(int pos, int duration);
    void setVolume(int volume);
    void setMicrophoneMute(bool mute);

private slots:
    void onDurationChanged(int pos);
    void setVolume();
    void onCloseButton();
    void onPlaySliderPressed();
    void onPlaySliderReleased();
    void onPlaySliderMoved(int value);
    void onPlayGrooveRelease();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static QString timeText(int seconds);

    Ui_KyAudioPlayerBar *ui = nullptr;
    int m_duration = 0;
    QLabel *m_muteTip = nullptr;
    bool playSliderPressed = false;
    bool playSliderMoved = false;
};
