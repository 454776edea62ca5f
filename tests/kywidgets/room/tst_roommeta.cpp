// Other parts of the client connect to the classroom panels by signature text: every
// documented signal and slot must resolve, in the documented order.
#include "room/breakwidget/kybreakmanager.h"
#include "room/breakwidget/kybreakwidget.h"
#include "room/kyaudioitemwidget.h"
#include "room/kyaudiomanagewidget.h"
#include "room/kycamerawidget.h"
#include "room/kymainwindowframework.h"
#include "room/kynetworkstatuswindow.h"
#include "room/kytitlewidget.h"
#include "room/kyuersguidefirst.h"
#include "room/kyuserguide.h"
#include "room/kyuserguidetip.h"
#include "room/kyuserlistview.h"
#include "room/kyvideoareawidget.h"
#include "room/kyvideowidget.h"
#include "room/taskbar/kyaudioplayerbar.h"
#include "room/taskbar/kytaskbarwidget.h"
#include "room/vendorselectbutton.h"
#include "room/vendorselectmenu.h"
#include "room/vendorswitchmessagebox.h"
#include "room/vendorswitchmessagetips.h"

#include <QtTest>

// Guards the text-based lookup of signals and slots in the classroom panels. The data function
// pairs a class's static meta-object with its expected signatures, and the test walks that list,
// asking Qt for the index of each one and requiring the indexes to rise. A separate check asks a
// video widget, through its QObject base, for its display interface. The declaration here lets a
// meta-object pointer travel through QVariant as a test column.
Q_DECLARE_METATYPE(const QMetaObject *)

class TestRoomMeta : public QObject
{
    Q_OBJECT
private slots:
    void methodsResolveInOrder_data()
    {
        QTest::addColumn<const QMetaObject *>("meta");
        // Signatures must be in Qt's normalized form, without spaces and with const references
        // reduced to the plain type, because the index lookups compare text and do not normalize
        // it. The two-character prefix picks the lookup and is cut off before use.
        QTest::addColumn<QStringList>("methods");  // "s:" signal, "m:" slot, in index order
        auto add = [](const char *name, const QMetaObject *meta, const QStringList &methods) {
            QTest::newRow(name) << meta << methods;
        };
        // QWidget has a showMinimized() slot as well. This row passes when KyMainWindowFramework
        // declares its own, since an inherited index lies below the class's method offset.
        add("KyMainWindowFramework", &KyMainWindowFramework::staticMetaObject,
            { "s:audioClicked()", "s:documentClicked()", "m:showMinimized()" });
        // moc registers a slot with a default argument twice, the full signature first and the
        // shortened one right after it. That is the order of pairs such as setStartEnabled(bool)
        // and setStartEnabled().
        add("KyTitleWidget", &KyTitleWidget::staticMetaObject,
            { "s:help()", "s:detectBtnClicked()", "s:sig_close()", "s:sig_showMin()", "s:sig_showMax()",
              "s:networkStatusAction(QPoint,bool)", "s:settingsButtonClicked(QPoint)", "s:startClicked()",
              "s:stopClicked()", "s:refresh()", "s:signaluploadlog()", "s:RecoverClicked()",
              "m:setCloseBtnEnable(bool)", "m:setCloseBtnEnable()", "m:setStartEnabled(bool)", "m:setStartEnabled()",
              "m:setStopEnabled(bool)", "m:setStopEnabled()", "m:setSettingBtnEnable(bool)",
              "m:setSettingBtnEnable()", "m:setRefreshBtnEnable(bool)", "m:setRefreshBtnEnable()",
              "m:setCheckBtnEnable(bool)", "m:setCheckBtnEnable()", "m:setStopText(QString)", "m:onDealShowMax()",
              "m:onSettingsButtonClicked()", "m:onHelp()", "m:setStyleSheetOnHelpButton()" });
        add("KyTaskBarWidget", &KyTaskBarWidget::staticMetaObject,
            { "s:networkStatusAction(QPoint,bool)", "m:delayEmitNetworkStatusAction()" });
        // Here setVolume(int) and setVolume() have other slots between them, so they are two
        // separate declarations, not one slot with a default argument. Merging them would change
        // the order checked here.
        add("KyAudioPlayerBar", &KyAudioPlayerBar::staticMetaObject,
            { "s:seekPos(int)", "s:pauseAudio(bool)", "s:closeAudio()", "s:volumeChanged(int)",
              "s:tipShow(QLabel*)", "s:microphoneMuteChanged(bool)", "m:playAudio(QString)", "m:playPause(bool)",
              "m:onValueChanged(int,int)", "m:setVolume(int)", "m:setMicrophoneMute(bool)",
              "m:onDurationChanged(int)", "m:setVolume()", "m:onCloseButton()", "m:onPlaySliderPressed()",
              "m:onPlaySliderReleased()", "m:onPlaySliderMoved(int)", "m:onPlayGrooveRelease()" });
        add("KyAudioManageWidget", &KyAudioManageWidget::staticMetaObject,
            { "s:playAudio(QString)", "m:onPushButtonAdd()", "m:addItem(QString)", "m:onAudioDelete()",
              "m:onAduioPlay()" });
        add("KyAudioItemWidget", &KyAudioItemWidget::staticMetaObject, { "s:playAudio()", "s:deleteAudio()" });
        add("KyNetworkStatusWindow", &KyNetworkStatusWindow::staticMetaObject,
            { "s:sigClosed()", "m:onUpdateRate(long,long)" });
        // moc records a parameter type as it is written in the declaration, so Global::Role needs
        // its qualifier in both places to match.
        add("KyVideoAreaWidget", &KyVideoAreaWidget::staticMetaObject,
            { "s:changeVideoMax(bool)", "m:onPlayImageChanged(QImage)",
              "m:onAssistantPlayImageChanged(QImage,Global::Role)", "m:onPublishImageChanged(QImage)",
              "m:onPlayStreamStop()", "m:onPlayStreamStart()", "m:stopPublishCamera()", "m:onChangeVideo()" });
        add("KyCameraWidget", &KyCameraWidget::staticMetaObject,
            { "m:updateSize()", "m:onImageChanged(QImage)", "m:onChangeSmallVideo()" });
        add("KyUserListView", &KyUserListView::staticMetaObject,
            { "m:onLocalPCMChanged(int)", "m:onRemotePCMChanged(int)" });
        add("VendorSelectButton", &VendorSelectButton::staticMetaObject,
            { "s:SigVendorSelectBtClicked()", "s:SigVendorSelectChange(int)", "m:OnBtSelectClicked()",
              "m:OnSelectChange(int)" });
        add("VendorSelectMenu", &VendorSelectMenu::staticMetaObject, { "s:SigSelectChange(int)", "m:OnBtClicked()" });
        add("VendorSwitchMessageBox", &VendorSwitchMessageBox::staticMetaObject,
            { "s:sigSwitchToOldLine()", "s:sigRetry()", "m:OnCountdownTimeout()", "m:OnBtOldLineClicked()",
              "m:OnBtRetryClicked()", "m:OnBtIknowClicked()", "m:OnCloseWindow()" });
        add("VendorSwitchMessageTips", &VendorSwitchMessageTips::staticMetaObject, { "m:OnBtIknowClicked()" });
        add("KyBreakManager", &KyBreakManager::staticMetaObject, { "m:onBreakTimeout()", "m:onBreakFinished()" });
        add("KyBreakWidget", &KyBreakWidget::staticMetaObject, { "s:sigClose()", "m:onTimeout()" });
        add("KYUserGuide", &KYUserGuide::staticMetaObject,
            { "s:finished()", "s:begin()", "m:onStepChanged(int)", "m:onBegin()", "m:onFinished()", "m:onAgain()",
              "m:newUserGuide()" });
        add("KYUersguideFirst", &KYUersguideFirst::staticMetaObject,
            { "s:finished()", "s:begin()", "m:on_btnBegin_clicked()", "m:on_btnEnd_clicked()" });
        add("KYUserGuideTip", &KYUserGuideTip::staticMetaObject,
            { "s:stepChanged(int)", "s:finished()", "s:again()", "m:on_btnNext_clicked()",
              "m:on_btnComplete_clicked()", "m:on_btnAgain_clicked()" });
    }

    void methodsResolveInOrder()
    {
        QFETCH(const QMetaObject *, meta);
        QFETCH(QStringList, methods);
        // methodOffset() is the index of the first method the class declares itself. Starting one
        // below lets that method pass the strict comparison: with an offset of 40, previous is 39
        // and index 40 is accepted.
        int previous = meta->methodOffset() - 1;
        for (const QString &entry : methods) {
            const QByteArray signature = entry.mid(2).toLatin1();
            // Signals and slots share one numbering, so an index from either lookup can be
            // compared with the previous entry's. Both lookups also search the base classes and
            // return -1 when nothing matches.
            const int index = entry.startsWith(QLatin1String("s:")) ? meta->indexOfSignal(signature)
                                                                    : meta->indexOfSlot(signature);
            // Rejects both a missing method (-1) and one found in a base class.
            QVERIFY2(index >= meta->methodOffset(), signature.constData());
            // Strictly greater means that swapped or repeated entries fail, while gaps are
            // allowed: a class may have further methods between the listed ones.
            QVERIFY2(index > previous, signature.constData());
            previous = index;
        }
    }

    void videoDisplayIsAnInterface()
    {
        KyVideoWidget video;
        QObject *object = &video;
        // Casting from QObject makes Qt answer at run time from the object's meta information.
        // Converting straight from KyVideoWidget would be settled by the compiler and would not
        // test that.
        KyVideoDisplay *display = qobject_cast<KyVideoDisplay *>(object);
        QVERIFY(display);
        QCOMPARE(display->widget(), &video);
    }
};

// The video widget needs a QApplication, which this macro creates in a program built with Qt
// Widgets.
QTEST_MAIN(TestRoomMeta)
#include "tst_roommeta.moc"
