/*
 * Looks up signals and slots of four classes in Qt's meta-object data, without creating an object
 * of them. A connect by signature text is only resolved at run time, so a renamed method or
 * changed parameter would still compile; here it fails a row of the table instead. resolves_data
 * lists class, signature and kind, and resolves checks one row at a time. slotOrder stands apart
 * and pins the slots of one class together with their sequence.
 */
#include <pmdocumentconvert.h>
#include <pmlocalrecordhandle.h>
#include <pmnetworkrequest.h>
#include <pmroomverification.h>

#include <QMetaMethod>
#include <QtTest>

// The signals and slots other parts of the client connect by signature text.
class TestPoMiSignatures : public QObject
{
    Q_OBJECT
private slots:
    void resolves_data();
    void resolves();
    void slotOrder();
};

void TestPoMiSignatures::resolves_data()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<QByteArray>("signature");
    QTest::addColumn<int>("kind");

    const QString convert = QStringLiteral("PmDocumentConvert");
    // Kept as int, which a data column takes without a metatype declaration.
    const int sig = int(QMetaMethod::Signal);
    const int slot = int(QMetaMethod::Slot);
    QTest::addRow("uploadProgress") << convert << QByteArray("uploadProgress(qint64,qint64)") << sig;
    // Parameters are written in normalized form: one declared as const QString & appears as plain
    // QString.
    QTest::addRow("uploadFailed") << convert << QByteArray("uploadFailed(QString)") << sig;
    QTest::addRow("uploadFinished") << convert << QByteArray("uploadFinished()") << sig;
    QTest::addRow("convertFailed") << convert << QByteArray("convertFailed(QString)") << sig;
    QTest::addRow("convertRestult") << convert
                                    << QByteArray("convertRestult(QString,bool,QString,QVariantList,int,QString)") << sig;
    QTest::addRow("onUploadProgress") << convert << QByteArray("onUploadProgress(qint64,qint64)") << slot;
    QTest::addRow("onUploadFinished") << convert << QByteArray("onUploadFinished()") << slot;
    QTest::addRow("onConvertFinished") << convert << QByteArray("onConvertFinished()") << slot;
    QTest::addRow("onConvertTimeout") << convert << QByteArray("onConvertTimeout()") << slot;
    // The lookup is case sensitive, so the capital O has to stay as long as the class declares it
    // that way.
    QTest::addRow("OnUploadTimeout") << convert << QByteArray("OnUploadTimeout()") << slot;
    QTest::addRow("roomVerifyResult") << QStringLiteral("PmNetWorkRequest")
                                      << QByteArray("roomVerifyResult(PmResult,QVariantMap)") << sig;
    QTest::addRow("onRoomVerify") << QStringLiteral("PmNetWorkRequest") << QByteArray("onRoomVerify()") << slot;
    QTest::addRow("sigResult") << QStringLiteral("PmRoomVerification") << QByteArray("sigResult(bool,QString)") << sig;
    QTest::addRow("sigShowLoadingWindow") << QStringLiteral("PmRoomVerification")
                                          << QByteArray("sigShowLoadingWindow()") << sig;
    QTest::addRow("onDealRoomVerifyResult") << QStringLiteral("PmRoomVerification")
                                            << QByteArray("onDealRoomVerifyResult(PmResult,QVariantMap)") << slot;
    QTest::addRow("onTimeout") << QStringLiteral("PmRoomVerification") << QByteArray("onTimeout()") << slot;
    QTest::addRow("startUpload") << QStringLiteral("PmLocalRecordHandle") << QByteArray("startUpload()") << slot;
    QTest::addRow("updateEnd") << QStringLiteral("PmLocalRecordHandle") << QByteArray("updateEnd()") << slot;
}

void TestPoMiSignatures::resolves()
{
    QFETCH(QString, className);
    const QHash<QString, const QMetaObject *> classes{
        {QStringLiteral("PmDocumentConvert"), &PmDocumentConvert::staticMetaObject},
        {QStringLiteral("PmNetWorkRequest"), &PmNetWorkRequest::staticMetaObject},
        {QStringLiteral("PmRoomVerification"), &PmRoomVerification::staticMetaObject},
        {QStringLiteral("PmLocalRecordHandle"), &PmLocalRecordHandle::staticMetaObject}};
    // value gives null for a class missing from the table above, and the next check then ends the
    // row before the pointer is used. A row for a further class needs an entry there too.
    const QMetaObject *meta = classes.value(className);
    QVERIFY(meta);
    QFETCH(QByteArray, signature);
    QFETCH(int, kind);
    // Checks the row itself. A text such as "uploadFailed(const QString &)" would otherwise be
    // reported as a missing method although the class has it.
    QCOMPARE(QMetaObject::normalizedSignature(signature.constData()), signature);
    const int index = meta->indexOfMethod(signature.constData());
    QVERIFY2(index >= 0, signature.constData());
    // indexOfMethod finds signals, slots and invokable methods alike, so a slot turned into a
    // signal would still have an index; only the kind tells them apart.
    QCOMPARE(int(meta->method(index).methodType()), kind);
}

void TestPoMiSignatures::slotOrder()
{
    const QMetaObject &meta = PmLocalRecordHandle::staticMetaObject;
    QStringList names;
    // Starting at methodOffset leaves out what the base classes declare, such as QObject's
    // deleteLater.
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i)
        if (meta.method(i).methodType() == QMetaMethod::Slot)
            names << QString::fromLatin1(meta.method(i).name());
    // Slots are numbered in the order of their declaration, so swapping the two in the class fails
    // here, as does adding or removing one.
    QCOMPARE(names, (QStringList{QStringLiteral("updateEnd"), QStringLiteral("startUpload")}));
}

QTEST_GUILESS_MAIN(TestPoMiSignatures)
#include "tst_pomisignatures.moc"
