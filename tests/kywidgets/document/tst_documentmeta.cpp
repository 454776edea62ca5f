// The document panels' signals and slots that the classroom window and the frame
// connect by their text resolve through the meta-object system.
#include "room/document/kydocumentitemwidget.h"
#include "room/document/kydocumentmanagewidget.h"
#include "room/document/kydocumentpopuptool.h"
#include "room/document/kydocumenttoolbar.h"
#include "room/document/kydocumentwidget.h"
#include "room/document/kythumbnaillist.h"

#include <QtTest>

namespace {
// Looks up a table of method signatures in the static meta-objects of the document classes and
// fails for a signature that is not found. resolves_data() turns the table into named rows, and
// QtTest runs resolves() once for each of them; that picks the class from this array and searches
// its signals or its slots. No widget is created, as the static meta-objects are enough. The enum
// in resolves_data() indexes this array, so the two must keep the same order.
const QMetaObject *const metas[] = {&KyDocumentWidget::staticMetaObject, &KyDocumentToolBar::staticMetaObject,
                                    &KyThumbnailList::staticMetaObject, &KyDocumentManageWidget::staticMetaObject,
                                    &KyDocumentItemWidget::staticMetaObject, &KyDocumentPopupTool::staticMetaObject};
} // namespace

class TestDocumentMeta : public QObject
{
    Q_OBJECT
private slots:
    void resolves_data();
    void resolves();
};

void TestDocumentMeta::resolves_data()
{
    QTest::addColumn<int>("meta");
    QTest::addColumn<bool>("signal");
    QTest::addColumn<QByteArray>("method");
    // Positions in metas: doc is 0 and selects KyDocumentWidget, panel is 5 and selects
    // KyDocumentPopupTool. A name inserted here without its class at the same place there makes
    // the later rows search the wrong class.
    enum { doc, bar, strip, lib, entry, panel };
    struct Row
    {
        int meta;
        bool signal;
        const char *method;
    };
    // The lookup compares text, so signatures must be in Qt's normalized form:
    // "penChanged(int,int,QColor)" is found, the same with spaces after the commas is not.
    // Overloads are separate entries, hence the two rows for docActionLiveChanged.
    const Row rows[] = {
        {doc, false, "addDoc()"},
        {doc, false, "addDoc(QString,QVariantList,int,QString,QString,bool,bool)"},
        {doc, false, "onStudentOpenDoc(QString,QString,QString,QString,int,int)"},
        {doc, false, "OnPaintEvent(int,QString,int,QString)"},
        {doc, false, "onDealToolPenChange(int,int,QColor)"},
        {doc, false, "onDealToolFontChange(QFont,QColor)"},
        {doc, false, "onDealToolShapeChanged(int,int,QColor)"},
        {doc, false, "onDealPenEdit()"},
        {doc, false, "onDealToolNormal()"},
        {doc, false, "onDealToolPenWipe()"},
        {doc, false, "onDealToolEraser(int)"},
        {doc, false, "onDealToolDelete()"},
        {doc, false, "onDealToolRevoke()"},
        {doc, true, "docImageChanged(QImage)"},
        {doc, true, "docActionLiveChanged(QString)"},
        {doc, true, "addItem(QString)"},
        {doc, true, "docPageChanged(QVariantMap)"},
        {doc, true, "sendOpenDoc(QVariantMap)"},
        {doc, true, "docActionChanged(QString,QString)"},
        {doc, true, "docActionLiveChanged(QString,QString,int)"},
        {doc, true, "loadError(QString,QString,int)"},
        {bar, true, "penChanged(int,int,QColor)"},
        {bar, true, "shapeChanged(int,int,QColor)"},
        {bar, true, "penEraser(int)"},
        {bar, true, "penWipe()"},
        {bar, true, "penDelete()"},
        {bar, true, "penRevoke()"},
        {bar, true, "sceneNormal()"},
        {bar, true, "penEdit()"},
        {bar, true, "fontChanged(QFont,QColor)"},
        {panel, true, "sigPenChanged(int,QColor)"},
        {panel, true, "sigGraphChanged(int,QColor,int)"},
        {panel, true, "sigTextChanged(QFont,QColor)"},
        {strip, true, "itemClicked(QString)"},
        {strip, true, "itemRemove(QString)"},
        {strip, false, "addWidgetListItem(QString)"},
        {lib, true, "docAdd(QString,bool,QString,QVariantList,int,QString)"},
        {lib, false, "onPushButtonAdd()"},
        {lib, false, "onRemoveItem()"},
        {entry, true, "removeItem()"},
        {entry, true, "itemClicked(QString,bool,QString,QVariantList,int,QString)"},
        {entry, true, "deleteDoc(QString)"},
    };
    // Values must follow the column order and types. A bare const char * would be stored as a
    // QString and not fit the QByteArray column, so it is wrapped.
    for (const Row &r : rows)
        QTest::addRow("%s::%s", metas[r.meta]->className(), r.method) << r.meta << r.signal << QByteArray(r.method);
}

void TestDocumentMeta::resolves()
{
    QFETCH(int, meta);
    QFETCH(bool, signal);
    QFETCH(QByteArray, method);
    const QMetaObject *mo = metas[meta];
    // Both lookups give -1 when nothing matches, and each accepts only its own kind: a slot
    // entered with signal set to true fails.
    const int index = signal ? mo->indexOfSignal(method.constData()) : mo->indexOfSlot(method.constData());
    QVERIFY2(index >= 0, method.constData());
}

QTEST_MAIN(TestDocumentMeta)
#include "tst_documentmeta.moc"
