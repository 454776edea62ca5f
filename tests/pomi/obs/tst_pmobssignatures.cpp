/*
 * Compares the meta-object method tables of three classes with fixed lists, one data row for each
 * class and method kind. The data function supplies the expected signatures, and the test function
 * collects the real ones from the static meta-object, so no instance of the classes is created.
 * Renaming, retyping, adding or reordering a method of a listed kind makes its row fail.
 */
#include <pmobshandle.h>
#include <pmobssignal.h>
#include <pomioutput.h>

#include <QMetaMethod>
#include <QtTest>

// Signals, slots and invokable methods of the composition layer, in their order.
class TestPmObsSignatures : public QObject
{
    Q_OBJECT
private slots:
    void methods_data();
    void methods();
};

void TestPmObsSignatures::methods_data()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArrayList>("signatures");
    // The kinds travel as int, a type QtTest columns already support; methods() casts methodType()
    // the same way before it compares.
    const int sig = int(QMetaMethod::Signal);
    const int slot = int(QMetaMethod::Slot);
    const int method = int(QMetaMethod::Method);
    QTest::addRow("PmObsSignal signals")
        << QStringLiteral("PmObsSignal") << sig
        << QByteArrayList{"signalPlayCallback(int,int,QByteArray)", "audioFrameCallback(int,int,int,int,QByteArray)",
                          "sliderPosChanged(const char*,int,int,int,int)", "recorderResult(int,int)",
                          "openCameraFailed()", "Signal_RtmpStreamResult(int,int)"};
    QTest::addRow("PmOBSHandle signals")
        << QStringLiteral("PmOBSHandle") << sig
        << QByteArrayList{"mediaPlayCallBack(int,int)", "audioFrameCallback(int,int,int,int,QByteArray)",
                          "localRecordStarted()", "serverRecordStarted()", "stopLocalRecordFinished()",
                          "stopServerRecordFinished()"};
    QTest::addRow("PmOBSHandle slots")
        << QStringLiteral("PmOBSHandle") << slot
        << QByteArrayList{"onPlayCallBack(int,int,QByteArray)", "onRtmpStreamResult(int,int)",
                          "onStopStreamTimeout()", "onRecorderResult(int,int)"};
    QTest::addRow("PmOBSHandle invokable") << QStringLiteral("PmOBSHandle") << method
                                           << QByteArrayList{"outputObsLog(int,QString)"};
    QTest::addRow("PomiOutput signals") << QStringLiteral("PomiOutput") << sig
                                        << QByteArrayList{"recordeFailed()"};
    QTest::addRow("PomiOutput slots")
        << QStringLiteral("PomiOutput") << slot
        << QByteArrayList{"onRecorderResult(int,int)", "onFinished(int)", "onReadyReadStandardError()",
                          "onReadyRead()", "onErrorOccurred(QProcess::ProcessError)", "onCheckRecordeFile()",
                          "onStarted()"};
}

void TestPmObsSignatures::methods()
{
    QFETCH(QString, className);
    QFETCH(int, kind);
    QFETCH(QByteArrayList, signatures);
    const QHash<QString, const QMetaObject *> classes{{QStringLiteral("PmObsSignal"), &PmObsSignal::staticMetaObject},
                                                      {QStringLiteral("PmOBSHandle"), &PmOBSHandle::staticMetaObject},
                                                      {QStringLiteral("PomiOutput"), &PomiOutput::staticMetaObject}};
    // value() returns null for a name missing from the hash, so a row for another class also needs
    // an entry there.
    const QMetaObject *meta = classes.value(className);
    QVERIFY(meta);
    QByteArrayList found;
    // Starting at methodOffset() skips inherited methods, such as destroyed() and deleteLater() of
    // QObject.
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i)
        if (int(meta->method(i).methodType()) == kind)
            found << meta->method(i).methodSignature();
    // List equality also covers order: two swapped slot declarations fail even when both
    // signatures are right.
    QCOMPARE(found, signatures);
    // The strings must already be in Qt's normalized form, without spare spaces or const
    // references: "f(int, int)" would fail here, "f(int,int)" passes.
    for (const QByteArray &s : signatures)
        QCOMPARE(QMetaObject::normalizedSignature(s.constData()), s);
}

QTEST_GUILESS_MAIN(TestPmObsSignatures)
#include "tst_pmobssignatures.moc"
