/*
 * Offers the classroom window setters for what the bar shows and signals for what the user clicks,
 * and keeps no lesson state of its own beyond its widgets. The widgets are reached only through
 * the private form pointer. Positions come in two systems: the position getters answer in bar
 * coordinates, while settingsButtonClicked carries a screen position.
 */
#pragma once

#include "kywidgets_export.h"

#include <QPoint>
#include <QSize>
#include <QWidget>

class MessageTip;
// Declared only, so that users of this header do not pull in the form and its Qt widget headers.
class Ui_KyTitleWidget;

// The title bar of the classroom window: logo and version, lesson name, the
// teacher's lesson buttons or the lesson clock, the line button, the network icon
// and the window and tool buttons. Clicks become signals for the classroom window.
class KYWIDGETS_EXPORT KyTitleWidget : public QWidget
{
    Q_OBJECT
public:
    // layout1280 is read only here, to shrink the product name and version; it cannot be switched
    // later.
    KyTitleWidget(bool layout1280, const QString &courseName, QWidget *parent = nullptr);
    ~KyTitleWidget() override;

    void setVersion(const QString &version);
    void setUploadBtnEnabled(bool enabled);
    void setCheckBtnVisible(bool visible);
    bool checkBtnVisible() const;
    void setSettingBtnVisible(bool visible);
    bool settingBtnVisible() const;
    void setMaximumBtnVisible(bool visible);
    bool maximumBtnVisible() const;

    void setStackedToStart();
    void setStackedToStop();
    void setStackedToRecover();
    void showTime();
    // Changes the text but not the page; showTime brings the clock to the front.
    void setTimeText(const QString &text);
    void hideTime();
    void hideStacked();

    void addVendorSelectBt(QWidget *button);
    QPoint getVendorSelectBtPos(QWidget *child) const;
    QPoint getStackedWidgetPos() const;
    QSize getStackedWidgetSize() const;
    QPoint getSetPos() const;
    QSize getSetSize() const;
    QPoint getNetPos() const;
    QSize getNetSize() const;

    // The state is handed to the network icon as a plain number, without a range check here.
    void updateNetworkState(int state);
    void updateUpSpeed(long speed);
    void updateDownSpeed(long speed);

    void setUserGuideVisable(bool visible);

signals:
    void help();
    void detectBtnClicked();
    void sig_close();
    void sig_showMin();
    // Sent for both directions, maximize and restore; the receiver decides which applies.
    void sig_showMax();
    void networkStatusAction(QPoint point, bool show);
    void settingsButtonClicked(QPoint point);
    void startClicked();
    void stopClicked();
    void refresh();
    void signaluploadlog();
    void RecoverClicked();

public slots:
    void setCloseBtnEnable(bool enabled = true);
    void setStartEnabled(bool enabled = true);
    void setStopEnabled(bool enabled = true);
    void setSettingBtnEnable(bool enable = true);
    void setRefreshBtnEnable(bool enable = true);
    void setCheckBtnEnable(bool enable = true);
    void setStopText(QString text);

private slots:
    void onDealShowMax();
    void onSettingsButtonClicked();
    void onHelp();
    void setStyleSheetOnHelpButton();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QPoint inBar(const QWidget *child) const;

    // A plain struct without a Qt parent, owned here and deleted in the destructor.
    Ui_KyTitleWidget *ui = nullptr;
    // Both tips are created once in the constructor and afterwards only moved, shown and hidden.
    MessageTip *m_refreshTip = nullptr;
    MessageTip *m_guideTip = nullptr;
};
