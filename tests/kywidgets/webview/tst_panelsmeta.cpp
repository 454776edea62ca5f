// The classroom window and the document area connect to these panels by signature
// text: every documented signal and slot must resolve, in the documented order; the
// pictures the panels' style sheets name must exist at the sizes the cuts rely on.
#include "room/appraise/kyappraiseview.h"
#include "room/appraise/kyappraisewithmask.h"
#include "userchat/kychatbrowser.h"
#include "userchat/kychattextinput.h"
#include "userchat/kychatwidget.h"
#include "userchat/kyfacelabel.h"
#include "userchat/kyfacestablewidget.h"
#include "userchat/kyfaceswidget.h"
#include "userchat/kynotewidget.h"
#include "webview/kywebpage.h"
#include "webview/kywebview.h"
#include "webview/kywebviewhandle.h"

#include <QtTest>

// Makes the pointer type usable inside QVariant, which the test table needs to store it in a
// column and hand it back through QFETCH.
Q_DECLARE_METATYPE(const QMetaObject *)

class TestPanelsMeta : public QObject
{
    Q_OBJECT
private slots:
    // One row per class. Each list holds the class's own signals and slots in index order, signals
    // first because moc numbers them that way. Inherited methods do not belong in it. A method
    // added to one of these classes needs an entry at its place here, or the count at the end of
    // the test fails.
    void methodsResolveInOrder_data()
    {
        QTest::addColumn<const QMetaObject *>("meta");
        QTest::addColumn<QStringList>("methods"); // "s:" signal, "m:" slot, in index order
        auto add = [](const char *name, const QMetaObject *meta, const QStringList &methods) {
            QTest::newRow(name) << meta << methods;
        };
        // The two onOpenUrl entries are overloads with an index each, so both have to be listed
        // and their order counts too.
        add("KyWebView", &KyWebView::staticMetaObject,
            {"s:pageChanged(QString,int,int,int)", "s:pptImageChanged(QImage)", "s:webDoubleClick()",
             "s:openNewUrl(QString)", "s:penActionChanged(QString,QString)",
             "s:penActionLiveChanged(QString,QString,int)", "s:loadStateChange(bool,bool,bool)",
             "s:loadViewFinished()", "s:loadError()", "s:closeAppraise()", "m:onJumpPpt(int)", "m:zoomBig()",
             "m:zoomSmall()", "m:onLoadFinished(bool)", "m:onOpenUrl(QNetworkRequest)", "m:onOpenUrl(QUrl)",
             "m:slotPopulateJavaScriptWindowObject()", "m:onPageChanged(int,int,int)", "m:onDelayJump()",
             "m:onPptLoaded()", "m:getPptImage()", "m:updateMode()", "m:onActionChanged()", "m:onZoomIn()",
             "m:onZoomOut()", "m:onLaterLoad()", "m:onPenInit()", "m:onPenActionChanged(QString)",
             "m:onPenActionLiveChanged(QString)"});
        add("KyWebviewHandle", &KyWebviewHandle::staticMetaObject,
            {"s:pageChanged(int,int,int)", "s:pptLoaded()", "s:penActionChanged(QString)", "s:paintLive(QString)",
             "s:actionLive(QString)", "s:penInit()", "s:penActionLiveChanged(QString)", "s:closeAppraise()",
             "m:pptChanged(QString)", "m:pptPaint(QString)", "m:pptPaintLive(QString)",
             "m:pomiActionLive(QString)", "m:kaiAction(QString)"});
        add("KyWebPage", &KyWebPage::staticMetaObject, {"s:openUrl(QUrl)", "s:openUrl(QNetworkRequest)"});
        add("KYAppraiseView", &KYAppraiseView::staticMetaObject, {"s:closeAppraise()", "s:loadError()"});
        add("KYAppraiseWithMask", &KYAppraiseWithMask::staticMetaObject,
            {"s:closeAppraise()", "m:onCloseAppraise()", "m:onViewLoadError()"});
        add("KyChatWidget", &KyChatWidget::staticMetaObject,
            {"s:sendMessage(QString)", "s:askQuestion(QVariantMap)", "s:solveQuestion(QVariantMap)",
             "s:cutPicture()", "m:setModeInfo(QStringList)", "m:onReciverMessage(KyChatInfo)", "m:onSendMsg()",
             "m:onShowFaces()", "m:initFaces()", "m:addFace(QString)", "m:onTextChanged()",
             "m:onButtonToggled(int)"});
        add("KyChatBrowser", &KyChatBrowser::staticMetaObject, {"m:onLoadFinished()"});
        add("KyChatTextInput", &KyChatTextInput::staticMetaObject,
            {"s:keyEnter()", "m:addImage(QString)", "m:setMergeFormat(QTextCharFormat)", "m:addFace(QString)",
             "m:onTextChanged()", "m:insertCompletion(QString)"});
        add("KyFaceLabel", &KyFaceLabel::staticMetaObject, {"s:faceSelected(QString)"});
        add("KyFacesTableWidget", &KyFacesTableWidget::staticMetaObject, {"s:faceSelected(QString)", "m:initFaces()"});
        add("KyFacesWidget", &KyFacesWidget::staticMetaObject, {"s:faceSelected(QString)", "m:onFaceSelected(QString)"});
        add("KyNoteWidget", &KyNoteWidget::staticMetaObject, {"m:closeNote()", "m:onSave()", "m:onTextChanged()"});
    }
    // Walks the list with a rising index and then compares the number of entries with the number
    // of methods the class itself declares. Together these leave no room for a missing, extra or
    // reordered method.
    void methodsResolveInOrder()
    {
        QFETCH(const QMetaObject *, meta);
        QFETCH(QStringList, methods);
        // Starts below every valid index, so the first entry is held only to the class's own
        // range.
        int last = -1;
        for (const QString &entry : methods) {
            // mid(2) drops the kind prefix, so "m:zoomBig()" is looked up as "zoomBig()". The
            // lookups compare exact text, so the signature has to be in normalized form.
            const QByteArray signature = QMetaObject::normalizedSignature(entry.mid(2).toLatin1().constData());
            // Each lookup finds only its own kind: a slot that became a signal gives -1 here
            // although the name still exists.
            const int index = entry.startsWith(QLatin1String("s:")) ? meta->indexOfSignal(signature)
                                                                     : meta->indexOfSlot(signature);
            // The lookups search base classes as well. An index below methodOffset() is an
            // inherited method, and -1 for not found falls below it too.
            QVERIFY2(index >= meta->methodOffset(), signature.constData());
            // Strictly greater, so an entry listed twice fails as well as one out of order.
            QVERIFY2(index > last, signature.constData());
            last = index;
        }
        // Nothing undocumented in between.
        QCOMPARE(meta->methodCount() - meta->methodOffset(), methods.size());
    }

    void artworkResources_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QSize>("size");
        const QSize icon(20, 20);
        // Three names with two states each give six rows, the first being
        // ":/res/icon_kain1.11.png". The path doubles as the row name, so a failure names the
        // picture.
        for (const char *name : {"icon_kain1", "icon_photo1", "icon_jiet1"}) {
            for (const char *state : {"11", "12"}) {
                const QString path = QStringLiteral(":/res/%1.%2.png").arg(QLatin1String(name), QLatin1String(state));
                QTest::newRow(qPrintable(path)) << path << icon;
            }
        }
        // State strips cut in four.
        QTest::newRow("send button") << QStringLiteral(":/btn/btn_8.png") << QSize(288, 28);
        // A quarter of this strip is 100 by 34 pixels; the send button's 288 pixels give quarters
        // of 72 by 28. A width that four does not divide would shift the later cuts.
        QTest::newRow("save button") << QStringLiteral(":/btn/btn_2.1.png") << QSize(400, 34);
        QTest::newRow("mask") << QStringLiteral(":/img/appraiseBackground.png") << QSize(64, 64);
        QTest::newRow("note close") << QStringLiteral(":/res/set_8.1.png") << icon;
    }
    void artworkResources()
    {
        QFETCH(QString, path);
        QFETCH(QSize, size);
        const QImage image(path);
        // Checked before the size, so a picture that is missing or cannot be decoded is reported
        // by its path and not as a size mismatch.
        QVERIFY2(!image.isNull(), qPrintable(path));
        QCOMPARE(image.size(), size);
    }
};

// No panel is created here: the tests read static meta-objects and resource pictures, so Qt Test's
// ordinary main function is enough.
QTEST_MAIN(TestPanelsMeta)
#include "tst_panelsmeta.moc"
