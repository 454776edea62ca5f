/*
 * Keeps the state and the interface of a paged device check in one window. m_page holds the page
 * on show, a separate ok flag holds the outcome for each checked item, and m_withCamera settles
 * whether the flow has four or five steps. User actions, volume levels, the network result and
 * timeouts come in through slots, and sigCloseWindows carries the end of the flow to the outside.
 * The widget and timer pointers start as null, so code that can run before a page is built has to
 * allow for that.
 */
#pragma once

#include "kywidgets_export.h"
#include "uicommon/kybasewindow.h"

#include <global.h>

#include <QHash>
#include <QList>
#include <QString>

// Forward declarations are enough here because the class holds these types only through pointers;
// a source file that calls their members must include the real headers.
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QTextEdit;
class QTimer;
class AnimationWidget;
class CameraRenderWidget;
class RotateWidget;

// How the flow controller opens the device detection window.
enum DetectionType : int {
    DetectionFirstRun = 0,    // full check on the first run after installation
    DetectionBeforeClass = 1, // automatic check before entering a room
    DetectionOnRequest = 2,   // full check asked for by the user
    DetectionAfterCrash = 3,  // apology window after a crash of the previous run
};

// The equipment test window outside the classroom: guided device checks with a
// result page, the automatic pre-class check, and the crash window.
class KYWIDGETS_EXPORT KyDetectionWindow : public KyBaseWindow
{
    Q_OBJECT
public:
    // Values 1 to 5 are the check steps and the others are single pages around them. Keep the step
    // values contiguous and in this order if code compares or increments them.
    enum DetectionPage : int {
        FirstPage = 0,
        SpeakerPage = 1,
        MicPage = 2,
        CameraPage = 3,
        NetworkPage = 4,
        ComputerPage = 5,
        AllOKPage = 6,
        FailedPage = 7,
        ReportPage = 8,
        BeforeClassPage = 9,
        CrashPage = 10,
    };
    // Registers the enum with Qt's meta-object system, so that qDebug prints a page by name
    // instead of by number.
    Q_ENUM(DetectionPage)

    struct StepWidgetInfo
    {
        // Plain pointers without a destructor: copying or dropping this struct never deletes the
        // labels.
        QLabel *icon = nullptr;
        QLabel *line = nullptr; // connecting line to the left, null for the first step
    };

    KyDetectionWindow(DetectionType type, bool withCamera, QWidget *parent = nullptr);
    ~KyDetectionWindow() override;

    DetectionType detectionType() const { return m_type; }
    DetectionPage currentPage() const { return m_page; }

signals:
    // Emitting without an argument means bQuit is false, so a request to quit has to pass true
    // explicitly.
    void sigCloseWindows(bool bQuit = false);

protected slots:
    void onBtStartClicked();
    void onBtPlayAudioClicked();
    void onBtSpeakerMuteClicked();
    void onSliderSpeakerVolumeValueChanged(int value);
    void onSpeakerLinkActivated(QString text);
    void onBtMicMuteClicked();
    void onSliderMicVolumeValueChanged(int value);
    void onMicLinkActivated(QString text);
    void onLocalRecordAudioVolumeListChanged(QList<int> volumes, int maxVolume);
    void onTestNetworkFinished(Global::NetworkState state);
    void onCameraLinkActivated(QString text);
    void onCloseWindow() override;
    void onQuitDetection();
    void onEditInfoTextChanged();
    void onLineEditTextChanged(QString text);
    void onBtLeftClicked();
    void onBtRightClicked();
    void onBtEnterClassClicked();
    void onStepTimerTimeout();
    void onNetworkTestTimeout();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showFirstPage();
    void showBeforeClassDetectionPage();
    void showCrashPage();
    void showDetectionStepPage();
    void showBottomButton();
    void showAllOKPage();
    void showFailedPage();
    void updateStep();
    void updateStepUI(DetectionPage page, bool done, bool ok, QString okIcon, QString failIcon);
    void startNetworkTest();
    void startComputerTest();
    void updateWaitIconPos();

    void showSpeakerDetectionPage();
    void showMicDetectionPage();
    void showCameraDetectionPage();
    void showNetworkDetectionPage();
    void showComputerDetectionPage();
    void showReportPage();

private:
    QWidget *createDeviceBox(const QString &objectName);
    QLabel *createHelpLink(QWidget *box, int y, const QString &question);
    void showHelp(QLabel *link, QStringList hints);
    void runMemoryCheck();
    void rememberShownCamera();
    void stopLevels();
    void stopAllTests();
    void closeOnce(bool quit);
    // Without a camera, CameraPage drops out of the five steps and four remain. A page value is
    // then no longer the position in the strip: NetworkPage is 4 but comes third.
    int stepCount() const { return m_withCamera ? 5 : 4; }
    int centreWidth() const;
    int centreHeight() const;

    DetectionType m_type = DetectionFirstRun;
    bool m_withCamera = false;
    DetectionPage m_page = FirstPage;
    // The ok flags start as false, so a check that has not reported yet counts as not passed.
    bool m_speakerOk = false;
    bool m_micOk = false;
    bool m_cameraOk = false;
    bool m_networkOk = false;
    bool m_memoryOk = false;
    int m_memoryUsage = 0;
    bool m_networkTesting = false;
    bool m_closed = false;

    // Looking up a missing key with the non-const operator[] inserts an entry with two null
    // pointers, so test with contains() or read with value() where a step may be absent.
    QHash<int, StepWidgetInfo> m_steps;
    QWidget *m_firstPage = nullptr;
    QWidget *m_stepContainer = nullptr;
    QWidget *m_stepStrip = nullptr;
    QPushButton *m_btLeft = nullptr;
    QPushButton *m_btRight = nullptr;
    QPushButton *m_btEnterClass = nullptr;
    QLabel *m_beforeClassText = nullptr;
    QTimer *m_stepTimer = nullptr;
    RotateWidget *m_waitIcon = nullptr;
    QTimer *m_networkTimer = nullptr;
    QTimer *m_memoryTimer = nullptr;

    QWidget *m_speakerBox = nullptr;
    QPushButton *m_btPlay = nullptr;
    QPushButton *m_btSpeakerMute = nullptr;
    QSlider *m_sliderSpeaker = nullptr;
    QLabel *m_speakerValue = nullptr;
    QLabel *m_speakerHelp = nullptr;
    QTimer *m_countdownTimer = nullptr;
    int m_countdown = 43;

    QWidget *m_micBox = nullptr;
    QPushButton *m_btMicMute = nullptr;
    QSlider *m_sliderMic = nullptr;
    QLabel *m_micValue = nullptr;
    QLabel *m_micHelp = nullptr;
    // Empty until the bars have been created; check its size before indexing from the level slot.
    QList<QLabel *> m_micBars;
    int m_barBottom = 173;
    bool m_levelsConnected = false;

    QWidget *m_cameraBox = nullptr;
    CameraRenderWidget *m_cameraRender = nullptr;
    QLabel *m_cameraHelp = nullptr;
    // The camera the camera page shows; confirming the page makes it the chosen one.
    QString m_shownCameraId;

    QWidget *m_networkPage = nullptr;
    QLabel *m_networkLabel = nullptr;
    AnimationWidget *m_animation = nullptr;
    QWidget *m_memoryAnimation = nullptr;
    // Centred on the screen that holds the window, and whole on it.
    void placeOnScreen();

    QWidget *m_resultPage = nullptr;
    QLabel *m_crashLabel = nullptr;

    QWidget *m_reportPage = nullptr;
    QTextEdit *m_editInfo = nullptr;
    QLabel *m_infoCounter = nullptr;
    QLineEdit *m_editPhone = nullptr;
    QLineEdit *m_editQQ = nullptr;
};
