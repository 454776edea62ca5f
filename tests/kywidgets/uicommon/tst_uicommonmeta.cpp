// Other parts of the client connect to these controls by signature text: every
// documented signal, slot and property must resolve, in the documented order.
#include "uicommon/basedialog.h"
#include "uicommon/ciconbutton.h"
#include "uicommon/cwidgettoppopup.h"
#include "uicommon/elidedlabel.h"
#include "uicommon/framelessdialog.h"
#include "uicommon/kybasemessbox.h"
#include "uicommon/kybasewindow.h"
#include "uicommon/kyselectmsgbox.h"
#include "uicommon/kytitlebar.h"
#include "uicommon/messagetip.h"
#include "uicommon/messagetipbar.h"
#include "uicommon/mtoolbutton.h"
#include "uicommon/pagenatorwidget.h"
#include "uicommon/pmiconbutton.h"
#include "uicommon/pmmessagebox.h"
#include "uicommon/rotatableicon.h"
#include "uicommon/rotatewidget.h"
#include "uicommon/slider.h"

#include <QtTest>

Q_DECLARE_METATYPE(const QMetaObject *)

class TestUiCommonMeta : public QObject
{
    Q_OBJECT
private slots:
    void methodsResolveInOrder_data()
    {
        QTest::addColumn<const QMetaObject *>("meta");
        QTest::addColumn<QStringList>("methods"); // "s:" signal, "m:" slot, in index order
        auto add = [](const char *name, const QMetaObject *meta, const QStringList &methods) {
            QTest::newRow(name) << meta << methods;
        };
        add("PagenatorWidget", &PagenatorWidget::staticMetaObject,
            {"s:currentPageChanged(int)", "s:zoomSmall()", "s:zoomBig()", "m:onButtonClicked(int)",
             "m:previous()", "m:next()", "m:on_pageEdit_returnPressed()", "m:on_pushButtonGoto_clicked()",
             "m:on_pageEdit_textChanged(QString)"});
        add("ElidedLabel", &ElidedLabel::staticMetaObject, {"m:setText(QString)"});
        add("PmIconButton", &PmIconButton::staticMetaObject,
            {"s:backgroundColorChanged()", "m:onToggled(bool)", "m:onClicked()"});
        add("CIconButton", &CIconButton::staticMetaObject, {"m:onToggled(bool)"});
        add("MToolButton", &MToolButton::staticMetaObject,
            {"s:rightClicked()", "s:leftPressed()", "s:arrowClicked()", "m:popupHide()", "m:onPopupShow()",
             "m:frameChanged(int)", "m:finished()", "m:onToggled(bool)"});
        add("RotatableIcon", &RotatableIcon::staticMetaObject, {"s:runMinLoopsEnough()", "s:rotateSpeedChanged()"});
        add("MessageTip", &MessageTip::staticMetaObject, {"m:on_pushButton_clicked()"});
        add("CWidgetTopPopupMessage", &CWidgetTopPopupMessage::staticMetaObject, {"m:OnBtIknowClicked()"});
        add("Slider", &Slider::staticMetaObject,
            {"s:onEnter()", "s:onLeave()", "s:onHover(int,int)", "s:grooveRelease()"});
        add("BaseDialog", &BaseDialog::staticMetaObject,
            {"s:buttonClicked(int)", "m:onCloseClicked()", "m:onButtonClicked(int)"});
        add("PmMessageBox", &PmMessageBox::staticMetaObject, {"m:onButtonClicked()"});
        add("FramelessDialog", &FramelessDialog::staticMetaObject, {"m:showMinimized()"});
        add("KyBaseWindow", &KyBaseWindow::staticMetaObject, {"m:onCloseWindow()", "m:onMinimizedWindow()"});
        add("KyTitleBar", &KyTitleBar::staticMetaObject,
            {"s:help()", "s:settingBtnClicked()", "s:detectBtnClicked()", "s:closeWidget()",
             "s:minimizeBtnClicked()", "s:closeBtnClicked()", "m:onMenuBtnClicked()"});
        add("KYBaseMessBox", &KYBaseMessBox::staticMetaObject, {"m:OnCloseWindow()"});
        add("KYSelectMsgBox", &KYSelectMsgBox::staticMetaObject,
            {"s:sigLeftBtClicked()", "s:sigRightBtClicked()", "m:onCloseWindow()", "m:onLeftBtClicked()",
             "m:onRightBtClicked()"});
        add("MessageTipBar", &MessageTipBar::staticMetaObject, {"m:animationFinished()"});
        add("RotateWidget", &RotateWidget::staticMetaObject, {"m:updateAngle()"});
    }
    void methodsResolveInOrder()
    {
        QFETCH(const QMetaObject *, meta);
        QFETCH(QStringList, methods);
        int last = -1;
        for (const QString &entry : methods) {
            const QByteArray signature = QMetaObject::normalizedSignature(entry.mid(2).toLatin1().constData());
            const int index = entry.startsWith(QLatin1String("s:")) ? meta->indexOfSignal(signature)
                                                                     : meta->indexOfSlot(signature);
            QVERIFY2(index >= meta->methodOffset(), signature.constData());
            QVERIFY2(index > last, signature.constData());
            last = index;
        }
    }

    void propertiesResolve_data()
    {
        QTest::addColumn<const QMetaObject *>("meta");
        QTest::addColumn<QStringList>("properties");
        QTest::newRow("PmIconButton") << &PmIconButton::staticMetaObject << QStringList{"backgroundColor"};
        QTest::newRow("MToolButton") << &MToolButton::staticMetaObject << QStringList{"pixmapPath", "pixmapNums"};
        QTest::newRow("BaseDialog") << &BaseDialog::staticMetaObject
                                    << QStringList{"titleColor", "backgroundColor"};
        QTest::newRow("KyTitleBar") << &KyTitleBar::staticMetaObject
                                    << QStringList{"title", "icon", "closeBtnVisible", "minimizeBtnVisible",
                                                   "detectBtnVisible", "settingBtnVisible"};
        QTest::newRow("ElidedLabel") << &ElidedLabel::staticMetaObject << QStringList{"text"};
    }
    void propertiesResolve()
    {
        QFETCH(const QMetaObject *, meta);
        QFETCH(QStringList, properties);
        for (const QString &name : properties) {
            const int index = meta->indexOfProperty(name.toLatin1().constData());
            QVERIFY2(index >= 0, qPrintable(name));
            QVERIFY(meta->property(index).isWritable());
        }
        QCOMPARE(PmMessageBox::staticMetaObject.indexOfEnumerator("PmStandardButtons") >= 0, true);
    }
};

QTEST_MAIN(TestUiCommonMeta)
#include "tst_uicommonmeta.moc"
