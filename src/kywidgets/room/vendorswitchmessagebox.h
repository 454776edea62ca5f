#pragma once

#include "kywidgets_export.h"
#include "uicommon/kybasemessbox.h"
#include "vendorswitchstate.h"

#include <QSize>
#include <QTimer>

class QLabel;
class QMovie;
class QPushButton;

// The box that follows a media line switch through its phases: busy, success with a
// short countdown, failure with the ways out. At most one exists (GetSwitchMessBox).
class KYWIDGETS_EXPORT VendorSwitchMessageBox : public KYBaseMessBox
{
    Q_OBJECT
public:
    VendorSwitchMessageBox(VendorSwitchState state, int line, QWidget *parent = nullptr);
    ~VendorSwitchMessageBox() override;

    void SetSwitchState(VendorSwitchState state, int line, bool peerLacksLine = false);
    VendorSwitchState switchState() const { return m_state; }

signals:
    void sigSwitchToOldLine();
    void sigRetry();

protected slots:
    void OnCountdownTimeout();
    void OnBtOldLineClicked();
    void OnBtRetryClicked();
    void OnBtIknowClicked();
    void OnCloseWindow() override;

private:
    void resetPlaces();
    void closeBox();
    void showCountdown();
    QString lineName(int line) const;

    QSize m_normalSize = QSize(400, 238);
    QSize m_largeSize = QSize(400, 300);
    QLabel *m_loadingLabel = nullptr;
    QMovie *m_loadingMovie = nullptr;
    QLabel *m_resultIcon = nullptr;
    QWidget *m_textPanel = nullptr;
    QLabel *m_heading = nullptr;
    QLabel *m_detail = nullptr;
    QWidget *m_reasonsPanel = nullptr;
    QPushButton *m_oldLineButton = nullptr;
    QPushButton *m_retryButton = nullptr;
    QPushButton *m_reasonsCancelButton = nullptr;
    QPushButton *m_reasonsRetryButton = nullptr;
    VendorSwitchState m_state = NoSwitchBox;
    QTimer m_countdownTimer;
    int m_countdownSeconds = 3;
    int m_line = -1;
};

// The one line-switch box of the process: created (created = true) with the given
// phase when none exists, shown, and returned.
KYWIDGETS_EXPORT VendorSwitchMessageBox *GetSwitchMessBox(bool &created, VendorSwitchState state, int line,
                                                          QWidget *parent);
// The phase of that box, NoSwitchBox when there is none.
KYWIDGETS_EXPORT VendorSwitchState GetSwitchMessBoxState();
// Shows the box again when one exists.
KYWIDGETS_EXPORT void ShowSwitchMessBox();
