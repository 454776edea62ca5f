#include "obstestsupport.h"

#include <pmobsinit.h>
#include <pmobsplatform.h>

#include <showmodulesimulation.h>

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QtTest>

using namespace showmodule;

// Start-up of the composition core from the application folder of a bundle copy,
// with a 2x screen scale (QT_SCALE_FACTOR=2) so that points and backing pixels differ.
class TestPmObsInit : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void failedStartWaitsOnceAndIsTriedAgain();
    void startsFromTheApplicationFolder();
    void videoAndAudioSettings();
    void secondCallReturnsAtOnce();
};

void TestPmObsInit::initTestCase()
{
    QVERIFY(!KyTest::macosDir().isEmpty());
    QVERIFY(ObsTest::stagePlugins());
    QVERIFY(QFile::exists(KyTest::macosDir() + QStringLiteral("/libPoMi_OpenGL.so")));
}

void TestPmObsInit::failedStartWaitsOnceAndIsTriedAgain()
{
    // Without the graphics module the video reset fails: the start-up reports failure.
    const QString module = KyTest::macosDir() + QStringLiteral("/libPoMi_OpenGL.so");
    QVERIFY(QFile::rename(module, module + QStringLiteral(".away")));
    sim::setModuleLoadDelayMs(300);

    // A call made while the first one waits (here from a timer of the waiting
    // thread) waits for the same start-up instead of starting the core again.
    bool nestedRan = false;
    bool outerReturned = false;
    QTimer::singleShot(50, this, [&] {
        PmOBSInit::initOBSModules();
        nestedRan = true;
        QVERIFY(!outerReturned);
    });
    PmOBSInit::initOBSModules();
    outerReturned = true;
    sim::setModuleLoadDelayMs(0);

    QVERIFY(nestedRan);
    QVERIFY(!PmOBSInit::bOBSInitialized);
    QCOMPARE(sim::startupCount(), 1);
    QVERIFY(!sim::overlappingStartup());
    QVERIFY(sim::graphicsModule().empty());
    QVERIFY(QFile::rename(module + QStringLiteral(".away"), module));
}

void TestPmObsInit::startsFromTheApplicationFolder()
{
    PmOBSInit::initOBSModules();
    QVERIFY(PmOBSInit::bOBSInitialized);
    QCOMPARE(sim::startupCount(), 2); // the failed start was tried again in a new thread

    const std::string app = QCoreApplication::applicationDirPath().toStdString();
    QCOMPARE(QString::fromStdString(sim::graphicsModule()), QString::fromStdString(app + "/libPoMi_OpenGL.so"));
    const std::vector<std::string> dataPaths = sim::dataPaths();
    QVERIFY(!dataPaths.empty());
    QCOMPARE(QString::fromStdString(dataPaths.front()), QString::fromStdString(app + "/PoMi_Data/PoMi_ShowModule/"));
    QCOMPARE(QString::fromStdString(sim::modulePaths().front()),
             QString::fromStdString(app + "/PoMi_Plugins|" + app + "/PoMi_Data/PoMi_Plugins/%module%"));

    // Each plug-in module once, although the module folder was given twice.
    QStringList loaded;
    for (const std::string &m : sim::loadedModules())
        loaded << QString::fromStdString(m);
    QCOMPARE(loaded,
             (QStringList{QString::fromStdString(app + "/PoMi_Plugins/pomi-outputs.so data=" + app
                                                 + "/PoMi_Data/PoMi_Plugins/pomi-outputs"),
                          QString::fromStdString(app + "/PoMi_Plugins/pomi-sources.so data=" + app
                                                 + "/PoMi_Data/PoMi_Plugins/pomi-sources")}));
}

void TestPmObsInit::videoAndAudioSettings()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    QVERIFY(screen);
    QCOMPARE(screen->devicePixelRatio(), 2.0);
    std::vector<MonitorInfo> monitors;
    monitors.push_back(MonitorInfo{});
    GetMonitors(monitors);
    QCOMPARE(int(monitors.size()), QGuiApplication::screens().size());
    const QRect points = QGuiApplication::screens().first()->geometry();
    QCOMPARE(monitors.front().cx, points.width() * 2);
    QCOMPARE(monitors.front().cy, points.height() * 2);

    obs_video_info ovi{};
    QVERIFY(obs_get_video_info(&ovi));
    QCOMPARE(QByteArray(ovi.graphics_module), QByteArray("libPoMi_OpenGL.so"));
    QCOMPARE(ovi.fps_num, 30u);
    QCOMPARE(ovi.fps_den, 1u);
    QCOMPARE(int(ovi.base_width), monitors.front().cx);
    QCOMPARE(int(ovi.base_height), monitors.front().cy);
    QCOMPARE(ovi.output_width, 1280u);
    QCOMPARE(ovi.output_height, 720u);
    QCOMPARE(int(ovi.output_format), 2);
    QCOMPARE(ovi.adapter, 0u);
    QVERIFY(ovi.gpu_conversion);
    QCOMPARE(int(ovi.colorspace), 1);
    QCOMPARE(int(ovi.range), 1);
    QCOMPARE(int(ovi.scale_type), 2);
    QCOMPARE(ovi.background_color, 0x00FFFFFFu);

    obs_audio_info oai{};
    QVERIFY(sim::audioInfo(&oai));
    QCOMPARE(oai.samples_per_sec, 44100u);
    QCOMPARE(int(oai.speakers), 2);
}

void TestPmObsInit::secondCallReturnsAtOnce()
{
    PmOBSInit::initOBSModules();
    QCOMPARE(sim::startupCount(), 2); // no start-up ran
    QVERIFY(PmOBSInit::bOBSInitialized);
}

QTEST_MAIN(TestPmObsInit)
#include "tst_pmobsinit.moc"
