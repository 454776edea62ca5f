#pragma once

#include "global.h"
#include "kywidgets_export.h"
#include "uicommon/cwidgettoppopup.h"

class QLabel;

// The pop-up below the network icon: the network quality in words and colour, and
// the current send and receive rates from the media line.
class KYWIDGETS_EXPORT KyNetworkStatusWindow : public CWidgetTopPopup
{
    Q_OBJECT
public:
    explicit KyNetworkStatusWindow(QWidget *parent = nullptr);

    void updateNetworkStatus(Global::NetworkState state);

signals:
    void sigClosed();

public slots:
    void onUpdateRate(long upload, long download);

protected:
    bool event(QEvent *event) override;

private:
    QLabel *m_warningIcon = nullptr;
    QLabel *m_headline = nullptr;
    QLabel *m_advice = nullptr;
    QLabel *m_stateText = nullptr;
    QLabel *m_uploadArrow = nullptr;
    QLabel *m_uploadRate = nullptr;
    QLabel *m_downloadArrow = nullptr;
    QLabel *m_downloadRate = nullptr;
};
