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

// QTest::addColumn and QFETCH carry their values through the meta-type system. QMetaObject is not
// a QObject, so this pointer type has to be declared by hand before a column can use it.
Q_DECLARE_METATYPE(const QMetaObject *)

class TestUiCommonMeta : public QObject
{
    Q_OBJECT
private slots:
    // Supplies one row per class. No control is ever created, because the static meta-objects
    // alone answer the question.
    void methodsResolveInOrder_data()
    {
        QTest::addColumn<const QMetaObject *>("meta");
        QTest::addColumn<QStringList>("methods"); // "s:" signal, "m:" slot, in index order
        // The QStringList parameter type lets each row pass a plain braced list of literals.
        // Streaming such a list into newRow() directly would not compile.
        auto add = [](const char *name, const QMetaObject *meta, const QStringList &methods) {
            QTest::newRow(name) << meta << methods;
        };
        // moc numbers a class's signals before its slots, so the "s:" entries have to come first
        // in a row.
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
        // QWidget already has a showMinimized() slot, so finding the name is not enough here. The
        // offset check in methodsResolveInOrder() passes only if FramelessDialog declares the slot
        // again itself.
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
    // Looks up each entry by its text and demands that the indexes rise from one entry to the
    // next.
    void methodsResolveInOrder()
    {
        QFETCH(const QMetaObject *, meta);
        QFETCH(QStringList, methods);
        // Lies below any valid index, so the first entry is held back only by the offset check.
        int last = -1;
        for (const QString &entry : methods) {
            // mid(2) cuts the two-character kind mark, so "s:onHover(int,int)" is looked up as
            // "onHover(int,int)". Normalising gives the spelling moc stores, without which the
            // lookup could miss.
            const QByteArray signature = QMetaObject::normalizedSignature(entry.mid(2).toLatin1().constData());
            // Each lookup finds its own kind only. A signal listed as "m:" gives -1 and fails
            // below, even if name and arguments are right.
            const int index = entry.startsWith(QLatin1String("s:")) ? meta->indexOfSignal(signature)
                                                                     : meta->indexOfSlot(signature);
            // methodOffset() is the number of methods inherited from the base classes. The
            // comparison therefore rejects both -1 (not found) and a method that only a base class
            // declares.
            QVERIFY2(index >= meta->methodOffset(), signature.constData());
            // Strictly greater, so a swapped or repeated entry fails. Gaps are allowed: a further
            // method declared between two listed ones does not break the row.
            QVERIFY2(index > last, signature.constData());
            last = index;
        }
    }

    // The pictures the controls name, at the sizes their geometry relies on.
    void artworkResources_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QSize>("size");
        const QSize title(20, 20);
        // Six numbers times two states give twelve rows, from ":/res/set_5.1.png" to
        // ":/res/set_10.2.png", all expected at 20 by 20.
        for (const char *k : {"5", "6", "7", "8", "9", "10"}) {
            for (const char *state : {"1", "2"}) {
                const QString path = QStringLiteral(":/res/set_%1.%2.png").arg(QLatin1String(k), QLatin1String(state));
                // newRow() copies the name, so the temporary behind qPrintable() may die at the
                // end of the statement.
                QTest::newRow(qPrintable(path)) << path << title;
            }
        }
        // The path also serves as the row name, so a path listed twice would give two rows with
        // the same name.
        const QList<QPair<const char *, QSize>> pictures = {
            {":/page/prev.svg", QSize(30, 30)}, {":/page/next.svg", QSize(30, 30)},
            {":/res/icon_1add.1.png", QSize(16, 16)}, {":/res/icon_1add.2.png", QSize(16, 16)},
            {":/res/icon_1remove.1.png", QSize(16, 16)}, {":/res/icon_1remove.2.png", QSize(16, 16)},
            {":/res/refresh-normal.png", title}, {":/res/refresh-hover.png", title},
            {":/res/icon-title.png", QSize(24, 24)}, {":/res/splashlogo.png", QSize(70, 79)},
            {":/img/splashbackground.png", QSize(550, 145)}, {":/res/brightpoint.png", QSize(20, 20)},
            {":/res/refresh_loading.png", QSize(30, 30)}, {":/res/tip_warning.png", QSize(30, 30)},
            {":/res/tip_complete.png", QSize(30, 30)}, {":/res/tip_error.png", QSize(30, 30)},
            {":/uicommon/resources/img/icon_info.png", QSize(20, 20)},
            {":/uicommon/resources/img/icon_warning.png", QSize(20, 20)},
            {":/uicommon/resources/img/icon_error.png", QSize(20, 20)},
            {":/widgetsimage/btn_close.png", QSize(18, 18)}, {":/widgetsimage/btn_close_hover.png", QSize(18, 18)},
            {":/widgetsimage/top_triangle.png", QSize(12, 6)}, {":/image/logo.png", QSize(26, 25)},
            {":/image/close.png", QSize(14, 14)}, {":/image/minimized.png", QSize(14, 14)},
            {":/image/start_green.png", QSize(12, 12)}, {":/image/start_white.png", QSize(12, 12)},
            {":/image/combobox_dropdown.svg", QSize(12, 8)},
        };
        for (const auto &picture : pictures)
            QTest::newRow(picture.first) << QString::fromLatin1(picture.first) << picture.second;
    }
    void artworkResources()
    {
        QFETCH(QString, path);
        QFETCH(QSize, size);
        // The ":/" paths read from the compiled-in resources, which must be linked into the test.
        // The .svg entries also need Qt's SVG image plugin; without it the image is null.
        const QImage image(path);
        QVERIFY2(!image.isNull(), qPrintable(path));
        // Exact pixel size; for an SVG it is the document's default size.
        QCOMPARE(image.size(), size);
        // Asks about the image format only. A picture with an alpha channel passes even if every
        // pixel is opaque.
        QVERIFY(image.hasAlphaChannel());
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
    // Looser than the method test: an inherited property also passes, and the order of the names
    // does not matter.
    void propertiesResolve()
    {
        QFETCH(const QMetaObject *, meta);
        QFETCH(QStringList, properties);
        for (const QString &name : properties) {
            const int index = meta->indexOfProperty(name.toLatin1().constData());
            QVERIFY2(index >= 0, qPrintable(name));
            // A property found but declared without a way to write it fails here, since
            // setProperty() could not change it.
            QVERIFY(meta->property(index).isWritable());
        }
        // Does not depend on the row, so it is repeated for each one. The enumerator is found by
        // name only while it stays registered with the meta-object.
        QCOMPARE(PmMessageBox::staticMetaObject.indexOfEnumerator("PmStandardButtons") >= 0, true);
    }
};

QTEST_MAIN(TestUiCommonMeta)
#include "tst_uicommonmeta.moc"
