// Time from the class information's answer to the first paint of the classroom window
// (KyMainWindow built and shown as the flow controller does it), beside a bare window
// holding one QWebEngineView in the same run; the ratio of the medians is printed
// (goal: at most 1.5). Then the proportional set size of an idle classroom window:
// this process, and with the web engine's helper processes added.
//
// The clock starts where the controller's answer handler starts (the network wait
// is not part of it) and stops at the first paint event of the top-level window.
// Run it from a copy of the bundle under a display (bench/classroom/run.sh).
//   bench_classroom [ROUNDS]
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineView>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "kyapplicationsupport.h"
#include "kymainwindow.h"
#include "kysignalhandle.h"
#include "kyuserinfo.h"
#include "kyvendormanager.h"
#include "vendoragora.h"

namespace {

// Stops a timer at the first paint event of the window or of anything in it, after
// the window was shown.
class FirstPaint : public QObject
{
public:
    explicit FirstPaint(QElapsedTimer &clock) : m_clock(clock) {}
    QWidget *window = nullptr;
    qint64 elapsedNs = -1;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && elapsedNs < 0 && window && watched->isWidgetType()
            && static_cast<QWidget *>(watched)->window() == window)
            elapsedNs = m_clock.nsecsElapsed();
        return QObject::eventFilter(watched, event);
    }

private:
    QElapsedTimer &m_clock;
};

// Runs the event loop for a while, waiting for events as the program's loop does.
void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// One measurement: make() builds and shows the window; the time to its first paint.
double timeToFirstPaintMs(const std::function<QWidget *()> &make)
{
    QElapsedTimer clock;
    FirstPaint watcher(clock);
    qApp->installEventFilter(&watcher);
    clock.start();
    QWidget *w = make();
    watcher.window = w;
    while (watcher.elapsedNs < 0 && clock.elapsed() < 15000)
        spin(5);
    const double ms = watcher.elapsedNs / 1e6;
    qApp->removeEventFilter(&watcher);
    w->hide();
    delete w;
    spin(300);
    return ms;
}

QWidget *bareWindow()
{
    auto *w = new QWidget;
    auto *layout = new QVBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QWebEngineView(w));
    // The size of a maximised window; a maximised window is never mapped by an X
    // server without a window manager (xvfb-run).
    w->setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
    w->show();
    return w;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// "Pss:" of /proc/PID/smaps_rollup in KiB, 0 when unreadable.
qint64 pssKiB(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("Pss:"))
            return line.mid(4).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

// This process and its descendants (the web engine's helper processes).
qint64 treePssKiB(qint64 root)
{
    qint64 total = pssKiB(root);
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &e : entries) {
        bool ok = false;
        const qint64 pid = e.toLongLong(&ok);
        if (!ok || pid == root)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray s = stat.readAll();
        const QList<QByteArray> fields = s.mid(s.lastIndexOf(')') + 2).split(' ');
        if (fields.value(1).toLongLong() == root)
            total += treePssKiB(pid);
    }
    return total;
}

void idle(int ms)
{
    spin(ms);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    // As the client's main() sets them up.
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QCoreApplication::setAttribute(Qt::AA_UseSoftwareOpenGL);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    KyApplicationSupport().setTimeZoneReadOnce();
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? qMax(1, atoi(argv[1])) : 7;
    const qint64 self = QCoreApplication::applicationPid();
    const qint64 basePss = pssKiB(self);

    KyUserInfo::instance()->clientVersion = QStringLiteral("3.2.0");
    KyUserInfo::instance()->loginInfo.userRole = 1;
    KyUserInfo::instance()->courseInfo.roomType = 1;
    KyUserInfo::instance()->courseInfo.roomName = QStringLiteral("Speaking practice 1");
    KyVendorManager::instance()->changeVendor(new VendorAgora(nullptr));
    const auto classroom = [] {
        auto *w = new KyMainWindow(KySignalHandle::instance(), QStringLiteral("3.2.0"), nullptr);
        w->showAndActivate();
        return static_cast<QWidget *>(w);
    };

    // The first of each warms up the web engine and the caches; it is not counted.
    timeToFirstPaintMs(bareWindow);
    timeToFirstPaintMs(classroom);
    std::vector<double> bare;
    std::vector<double> room;
    for (int i = 0; i < rounds; ++i) {
        bare.push_back(timeToFirstPaintMs(bareWindow));
        room.push_back(timeToFirstPaintMs(classroom));
    }
    std::printf("first paint, median of %d: bare window with one web view %.1f ms\n", rounds, median(bare));
    // Every round painted both windows, or the ratio means nothing.
    const bool allPainted = std::all_of(bare.begin(), bare.end(), [](double ms) { return ms > 0; })
        && std::all_of(room.begin(), room.end(), [](double ms) { return ms > 0; });
    if (!allPainted)
        std::printf("first paint: a window was not painted within 15 s (not mapped?)\n");
    std::printf("first paint, median of %d: classroom window %.1f ms\n", rounds, median(room));
    std::printf("ratio classroom / bare: %.2f (goal <= 1.50)\n", median(room) / median(bare));

    QWidget *bareIdle = bareWindow();
    idle(3000);
    std::printf("PSS idle bare window: %lld KiB (process), %lld KiB (with web engine processes)\n",
                pssKiB(self), treePssKiB(self));
    delete bareIdle;
    idle(500);
    QWidget *roomIdle = classroom();
    idle(3000);
    std::printf("PSS idle classroom window: %lld KiB (process), %lld KiB (with web engine processes)\n",
                pssKiB(self), treePssKiB(self));
    delete roomIdle;
    std::printf("PSS at start: %lld KiB\n", basePss);
    std::fflush(stdout);
    std::_Exit(allPainted ? 0 : 1);
}
