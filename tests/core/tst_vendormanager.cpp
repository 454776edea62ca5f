/*
 * Exercises the vendor manager singleton: its default voice lines, the merge of a supplied list,
 * the display names and the ownership of the current vendor, and also the signals a vendor emits
 * once it has stopped. The manager is shared by all tests, so its list is rebuilt before each of
 * them, and a test that installs a vendor has to remove it again. The fake vendor counts its
 * destruction in a variable of the test, which makes deletion by the manager visible.
 */
#include <QtTest>

#include "kymediamanager.h"
#include "kyvendormanager.h"

// A minimal vendor: counts its destruction, reports stops like the adapters do.
class FakeVendor : public Vendor
{
    Q_OBJECT
public:
    // The counter is borrowed and written in the destructor, so it has to outlive the vendor.
    explicit FakeVendor(int *deleted)
        : m_deleted(deleted)
    {
    }
    ~FakeVendor() override { ++*m_deleted; }
    void initialize() override {}
    void start() override {}
    void stop() override {}
    // Only records the request. onStopFinished reads both values later, so this has to be called
    // before the stop completes.
    void setStopType(Global::STOP_TYPE type, int index) override
    {
        stopType = type;
        stopIndex = index;
    }
    int vendorName() override { return 2; }
    KyMediaManager *mediaManager() override { return nullptr; }
    void onStopFinished() override
    {
        // A change of vendor passes the stored index on, a final stop reports completion, and
        // another type, such as STOP_NONE, ends without a signal.
        if (stopType == Global::STOP_CHANGE_VENDOR)
            emit enableChangeVendor(stopIndex);
        else if (stopType == Global::STOP_FINISH)
            emit startOrStopFinished();
    }
    void onPublishStart() override { emit startOrStopFinished(); }
    void onPlayStart() override {}

private:
    int *m_deleted;
};

static VendorInfo line(int index, const QString &name, bool used)
{
    return VendorInfo{index, name, QStringLiteral("x"), used};
}

class TestVendorManager : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this before each test and each data row, so a list merged by one row does not
    // reach the next.
    void init() { KyVendorManager::instance()->initVendorInfoList(); }

    void defaults()
    {
        const QList<VendorInfo> l = KyVendorManager::instance()->getVendorInfoList();
        QCOMPARE(l.size(), 3);
        QCOMPARE(l[0].index, 1);
        QCOMPARE(l[0].alias, QStringLiteral("pomi"));
        QCOMPARE(l[0].name, QStringLiteral("Voice line 1"));
        QCOMPARE(l[1].index, 2);
        QCOMPARE(l[1].alias, QStringLiteral("agora"));
        QCOMPARE(l[2].index, 4);
        QCOMPARE(l[2].alias, QStringLiteral("tal"));
        QCOMPARE(l[2].name, QStringLiteral("Voice line 3"));
        for (const VendorInfo &v : l)
            QVERIFY(v.used);
    }

    void merge_data()
    {
        QTest::addColumn<QList<VendorInfo>>("given");
        QTest::addColumn<QList<int>>("indexes");
        QTest::addColumn<QStringList>("names");
        QTest::addRow("empty keeps") << QList<VendorInfo>{} << QList<int>{1, 2, 4}
                                     << QStringList{"Voice line 1", "Voice line 2", "Voice line 3"};
        // A used line without a name gets the default name of its index; an unused one is dropped
        // even though it has a name.
        QTest::addRow("unnamed used, unused dropped") << QList<VendorInfo>{line(2, "", true), line(4, "T", false)}
                                                      << QList<int>{2} << QStringList{"Voice line 2"};
        QTest::addRow("only bad falls back") << QList<VendorInfo>{line(3, "x", true), line(1, "y", false)}
                                             << QList<int>{1, 2, 4}
                                             << QStringList{"Voice line 1", "Voice line 2", "Voice line 3"};
        // The given order is kept and a repeated index is not merged. Each entry is named by
        // itself: the first 4 keeps "Fast", the second gets the default.
        QTest::addRow("names kept, duplicates stay") << QList<VendorInfo>{line(4, "Fast", true), line(4, "", true), line(1, "Own", true)}
                                                     << QList<int>{4, 4, 1} << QStringList{"Fast", "Voice line 3", "Own"};
    }

    void merge()
    {
        QFETCH(QList<VendorInfo>, given);
        QFETCH(QList<int>, indexes);
        QFETCH(QStringList, names);
        KyVendorManager::instance()->updateVendorInfoList(given);
        const QList<VendorInfo> l = KyVendorManager::instance()->getVendorInfoList();
        // A failed comparison leaves the test, so the loop cannot read past the end of the
        // expected lists.
        QCOMPARE(l.size(), indexes.size());
        for (int i = 0; i < l.size(); ++i) {
            QCOMPARE(l[i].index, indexes[i]);
            QCOMPARE(l[i].name, names[i]);
        }
    }

    void displayName_data()
    {
        QTest::addColumn<QList<VendorInfo>>("list");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("name");
        QTest::addRow("configured") << QList<VendorInfo>{line(2, "Main", true)} << 2 << "Main";
        QTest::addRow("4 absent") << QList<VendorInfo>{line(2, "Main", true)} << 4 << "Voice line 3";
        QTest::addRow("unknown 7") << QList<VendorInfo>{} << 7 << "unknown 7";
        QTest::addRow("unknown -1") << QList<VendorInfo>{} << -1 << "unknown -1";
    }

    void displayName()
    {
        QFETCH(QList<VendorInfo>, list);
        QFETCH(int, index);
        QFETCH(QString, name);
        KyVendorManager::instance()->updateVendorInfoList(list);
        QCOMPARE(KyVendorManager::instance()->getVendorDisplayName(index), name);
    }

    void ownership()
    {
        KyVendorManager *m = KyVendorManager::instance();
        int deletedA = 0, deletedB = 0;
        // The manager takes ownership here and deletes the vendor when the next one replaces it.
        m->changeVendor(new FakeVendor(&deletedA));
        QCOMPARE(deletedA, 0);
        m->changeVendor(new FakeVendor(&deletedB));
        QCOMPARE(deletedA, 1);
        QCOMPARE(deletedB, 0);
        m->deleteCurVendor();
        QCOMPARE(deletedB, 1);
        QVERIFY(m->curVendor == nullptr);
        int deletedC = 0;
        m->changeVendor(new FakeVendor(&deletedC));
        // Still 1: the pointer was cleared on deletion, so installing a vendor afterwards does not
        // delete B a second time.
        QCOMPARE(deletedB, 1);
        QVERIFY(m->curVendor != nullptr);
        // C has to go before the test returns, because the manager lives on while the counter is a
        // local variable.
        m->deleteCurVendor();
        QCOMPARE(deletedC, 1);
    }

    void stopSignals()
    {
        int deleted = 0;
        // On the stack, so it must not be handed to the manager, which would delete it.
        FakeVendor v(&deleted);
        QSignalSpy change(&v, SIGNAL(enableChangeVendor(int)));
        QSignalSpy finished(&v, SIGNAL(startOrStopFinished()));
        v.setStopType(Global::STOP_CHANGE_VENDOR, 3);
        // The call by name returns false if the method is not known to the meta-object system, so
        // this also checks that it can be invoked that way.
        QVERIFY(QMetaObject::invokeMethod(&v, "onStopFinished"));
        QCOMPARE(change.count(), 1);
        QCOMPARE(change.at(0).at(0).toInt(), 3);
        QCOMPARE(finished.count(), 0);
        v.setStopType(Global::STOP_NONE, 0);
        QVERIFY(QMetaObject::invokeMethod(&v, "onStopFinished"));
        QCOMPARE(change.count(), 1);
        QCOMPARE(finished.count(), 0);
    }
};

QTEST_GUILESS_MAIN(TestVendorManager)
#include "tst_vendormanager.moc"
