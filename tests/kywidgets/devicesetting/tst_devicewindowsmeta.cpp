// The signals and slots of the device windows and the update dialog that other
// parts of the program connect by their signature text resolve, in order.

#include <QMetaMethod>
#include <QtTest>

#include "room/devicesetting/kydetectionwindow.h"
#include "room/devicesetting/kydevicesettingwindow.h"
#include "update/kyupdatedialog.h"
#include "update/pmupdatebottom.h"

// Reads the static meta-objects of four classes, so no window, vendor or engine is ever created.
// One data-driven test looks up single signatures and checks whether each is a signal or a slot;
// the other lists a class's own protected slots and compares their names and sequence. Both get
// the meta-object from metaOf() by the class name in the data row. Renaming, retyping or moving a
// listed member in a header has to be matched in these tables.
class TestDeviceWindowsMeta : public QObject
{
    Q_OBJECT
private slots:
    void resolves_data();
    void resolves();
    void slotOrder_data();
    void slotOrder();
};

void TestDeviceWindowsMeta::resolves_data()
{
    QTest::addColumn<QString>("cls");
    QTest::addColumn<QByteArray>("signature");
    QTest::addColumn<int>("type");
    // The enum values are kept as int so that they fit a plain int column and print as numbers on
    // a mismatch.
    const int sig = int(QMetaMethod::Signal);
    const int slot = int(QMetaMethod::Slot);
    QTest::addRow("close windows") << "KyDetectionWindow" << QByteArray("sigCloseWindows(bool)") << sig;
    // A connection by text matches the whole signature, so the form without an argument needs an
    // entry of its own. Moc adds such a shorter entry when a parameter has a default value.
    QTest::addRow("close windows, no argument") << "KyDetectionWindow" << QByteArray("sigCloseWindows()") << sig;
    // Moc records type names as they are written in the header, so the Global:: scope has to
    // appear in both places.
    QTest::addRow("network result") << "KyDetectionWindow" << QByteArray("onTestNetworkFinished(Global::NetworkState)") << slot;
    QTest::addRow("levels") << "KyDetectionWindow" << QByteArray("onLocalRecordAudioVolumeListChanged(QList<int>,int)") << slot;
    QTest::addRow("start update") << "KYUpdateDialog" << QByteArray("sigStartUpdate()") << sig;
    QTest::addRow("cancel update") << "KYUpdateDialog" << QByteArray("sigCancelUpdate()") << sig;
    QTest::addRow("find update") << "PmUpdateBottom" << QByteArray("findUpdate(QString,QString,bool,uint)") << slot;
    // The same holds for type aliases: a parameter declared as qint64 would be recorded under that
    // name and not be found as qlonglong.
    QTest::addRow("progress") << "PmUpdateBottom" << QByteArray("onProgress(qlonglong,qlonglong)") << slot;
    QTest::addRow("settings levels") << "KyDeviceSettingWindow"
                                     << QByteArray("onLocalRecordAudioVolumeListChanged(QList<int>,int)") << slot;
}

// A name that matches no branch ends up at KyDeviceSettingWindow. A further class therefore needs
// its own branch, or its rows would be checked against the settings window.
static const QMetaObject *metaOf(const QString &cls)
{
    if (cls == QLatin1String("KyDetectionWindow"))
        return &KyDetectionWindow::staticMetaObject;
    if (cls == QLatin1String("KYUpdateDialog"))
        return &KYUpdateDialog::staticMetaObject;
    if (cls == QLatin1String("PmUpdateBottom"))
        return &PmUpdateBottom::staticMetaObject;
    return &KyDeviceSettingWindow::staticMetaObject;
}

void TestDeviceWindowsMeta::resolves()
{
    QFETCH(QString, cls);
    QFETCH(QByteArray, signature);
    QFETCH(int, type);
    const QMetaObject *meta = metaOf(cls);
    // The lookup compares text, so the signature is first brought to the normalized form that moc
    // stores. It also searches the base classes and gives -1 when nothing matches, which is why
    // the index is checked before method() uses it.
    const int index = meta->indexOfMethod(QMetaObject::normalizedSignature(signature.constData()));
    QVERIFY2(index >= 0, signature.constData());
    QCOMPARE(int(meta->method(index).methodType()), type);
}

// Moc numbers slots in the order of their declaration, so these lists mirror the headers: moving a
// slot there changes the result even if its name stays the same.
void TestDeviceWindowsMeta::slotOrder_data()
{
    QTest::addColumn<QString>("cls");
    QTest::addColumn<QStringList>("names");
    QTest::addRow("detection") << "KyDetectionWindow"
                               << QStringList{ "onBtStartClicked", "onBtPlayAudioClicked", "onBtSpeakerMuteClicked",
                                               "onSliderSpeakerVolumeValueChanged", "onSpeakerLinkActivated",
                                               "onBtMicMuteClicked", "onSliderMicVolumeValueChanged", "onMicLinkActivated",
                                               "onLocalRecordAudioVolumeListChanged", "onTestNetworkFinished",
                                               "onCameraLinkActivated", "onCloseWindow", "onQuitDetection",
                                               "onEditInfoTextChanged", "onLineEditTextChanged", "onBtLeftClicked",
                                               "onBtRightClicked", "onBtEnterClassClicked", "onStepTimerTimeout",
                                               "onNetworkTestTimeout" };
    QTest::addRow("settings") << "KyDeviceSettingWindow"
                              << QStringList{ "onBtSpeakerMuteClicked", "onSliderSpeakerVolumeValueChanged",
                                              "onBtPlayAudioClicked", "onBtMicMuteClicked", "onSliderMicVolumeValueChanged",
                                              "onBtOKClicked", "onLocalRecordAudioVolumeListChanged",
                                              "onComboxLoudspeakerIndexChanged", "onComboxMicIndexChanged",
                                              "onComboxCameraIndexChanged" };
}

void TestDeviceWindowsMeta::slotOrder()
{
    QFETCH(QString, cls);
    QFETCH(QStringList, names);
    const QMetaObject *meta = metaOf(cls);
    QStringList own;
    // methodOffset() is the index of the first method the class itself adds; starting there leaves
    // out everything inherited from its base classes.
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        const QMetaMethod m = meta->method(i);
        // Only protected slots are collected, so public and private ones can be added without
        // touching the lists. The name comes without parameters, so an overloaded slot would
        // appear once for each overload.
        if (m.methodType() == QMetaMethod::Slot && m.access() == QMetaMethod::Protected)
            own << QString::fromLatin1(m.name());
    }
    // Compares length and order as well, so a missing, extra or swapped slot fails.
    QCOMPARE(own, names);
}

QTEST_MAIN(TestDeviceWindowsMeta)
#include "tst_devicewindowsmeta.moc"
