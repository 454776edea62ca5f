#pragma once

#include "kywidgets_export.h"
#include "uicommon/framelessdialog.h"

#include <QPointer>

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

    // Keeps the bar at the bottom of `area`, centred and above `below` (the area's
    // own bottom row, such as a page bar) while that row takes room; no wider than
    // the area; placed anew whenever either of them or their window moves or
    // changes size. Without a compositor the bar's shadow margin is cut away (it
    // would be drawn opaque) and only its white panel counts.
    void followArea(QWidget *area, QWidget *below);
    // The part of the bar that is drawn and takes the pointer, in its coordinates.
    QRect shownRect() const;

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
    void showEvent(QShowEvent *event) override;

private:
    static QString timeText(int seconds);
    void place();

    Ui_KyAudioPlayerBar *ui = nullptr;
    int m_duration = 0;
    QLabel *m_muteTip = nullptr;
    bool playSliderPressed = false;
    bool playSliderMoved = false;
    QPointer<QWidget> m_area;
    QPointer<QWidget> m_below;
    QPointer<QWidget> m_areaWindow;
};
