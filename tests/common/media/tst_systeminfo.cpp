/*
 * Checks the memory, system and screen values of KySystemInfo. The percentage is tested on fixed
 * numbers; the machine's own values are tested only for plausible ranges and form, and the screen
 * values against what Qt reports.
 */
#include <QScreen>
#include <QtTest>

#include "kysysteminfo.h"

class TestSystemInfo : public QObject
{
    Q_OBJECT
private slots:
    void percent_data()
    {
        QTest::addColumn<qint64>("freeMiB");
        QTest::addColumn<qint64>("totalMiB");
        QTest::addColumn<int>("percent");
        QTest::addRow("quarter") << qint64(2048) << qint64(8192) << 25;
        // 1000 * 100 / 3000 is 33.3, and the fraction is dropped.
        QTest::addRow("third, truncated") << qint64(1000) << qint64(3000) << 33;
        // An unknown total must give 0 and not a division by zero.
        QTest::addRow("unknown total") << qint64(1000) << qint64(0) << 0;
    }

    void percent()
    {
        QFETCH(qint64, freeMiB);
        QFETCH(qint64, totalMiB);
        QFETCH(int, percent);
        QCOMPARE(KySystemInfo::freePercent(freeMiB, totalMiB), percent);
    }

    void machineValues()
    {
        KySystemInfo *s = KySystemInfo::instance();
        QCOMPARE(s, KySystemInfo::instance());
        QVERIFY(s->getMemTotal() > 0);
        QVERIFY(s->getMemFreeTotal() > 0);
        QVERIFY(s->getMemFreeTotal() <= s->getMemTotal());
        QVERIFY(s->memFree() >= 0 && s->memFree() <= 100);
        QCOMPARE(s->getSystemType(), std::string("MAC"));
        const QString os = QString::fromStdString(s->getOs());
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+$")).match(os).hasMatch(), qPrintable(os));
    }

    void screens()
    {
        // The offscreen platform has one 800x600 screen at ratio 1.
        const QScreen *screen = QGuiApplication::primaryScreen();
        QVERIFY(screen);
        const qreal ratio = screen->devicePixelRatio();
        // Qt's geometry is in device-independent pixels; times the ratio it gives the physical
        // pixels expected here.
        QCOMPARE(KySystemInfo::instance()->getMainScreenWidth(), int(screen->geometry().width() * ratio));
        QCOMPARE(KySystemInfo::instance()->getMainScreenHeight(), int(screen->geometry().height() * ratio));
        std::vector<KyMonitorInfo> monitors;
        KyGetMonitors(monitors);
        QCOMPARE(int(monitors.size()), QGuiApplication::screens().size());
    }
};

// The screen test needs a QGuiApplication, which the guiless main would not create.
QTEST_MAIN(TestSystemInfo)
#include "tst_systeminfo.moc"
