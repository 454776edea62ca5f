// Costs that grow with a long lesson in two classroom panels, each printed as the
// ratio of the cost at a large size to the cost at a small one in the same run:
// - the chat list: the page's time per line appended through KyChatBrowser (the
//   line's script and the page's scrolling to the end, measured inside the page), at
//   100 and at 10000 lines (goal: ratio <= 1.5);
// - the user list: the time per arrival of a member (model insertion, the view's
//   layout and paint) with 10 and with 200 members listed (goal: ratio <= 1.3).
// Run it from a copy of the bundle under a display (bench/panels/run.sh).
//   bench_panels [ROUNDS]      (BENCH_PANELS_ONLY=chat or users runs one of the two)
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSortFilterProxyModel>
#include <QTimer>
#include <QWebEnginePage>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "kychatinfo.h"
#include "kysignalhandle.h"
#include "kyuserinfo.h"
#include "room/kyuserlistview.h"
#include "userchat/kychatbrowser.h"
#include "userlistmodel.h"
#include "webview/kywebview.h"

namespace {

void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

QVariant eval(KyWebView *view, const QString &script)
{
    bool done = false;
    QVariant result;
    view->page()->runJavaScript(script, [&](const QVariant &v) {
        result = v;
        done = true;
    });
    QElapsedTimer t;
    t.start();
    while (!done && t.elapsed() < 60000)
        spin(2);
    return result;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Counts the page's own time: every pomiChat call and every animation frame callback
// (where the page scrolls), in milliseconds, in window.spentMs.
const char kMeter[] = R"(
(function () {
  window.spentMs = 0;
  var chat = window.pomiChat;
  window.pomiChat = function (line) {
    var s = performance.now();
    chat(line);
    window.spentMs += performance.now() - s;
  };
  var raf = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = function (cb) {
    return raf(function (t) {
      var s = performance.now();
      cb(t);
      window.spentMs += performance.now() - s;
    });
  };
  return true;
})())";

KyChatInfo chatLine(int n)
{
    KyChatInfo info;
    const bool own = n % 3 == 0;
    info.setId(own ? QStringLiteral("me") : QStringLiteral("p2"));
    info.setNickName(own ? QStringLiteral("Ann") : QStringLiteral("Bob"));
    info.setTimestamp(1600000000 + n);
    info.setMessage(QStringLiteral("line %1: the answer is in the second paragraph of page three").arg(n));
    info.setType(KyChatInfo::ChatMessage);
    return info;
}

// Waits until every line given has run in the page and a frame has been drawn after
// them (the scrolling they asked for is done).
void settle(KyWebView *view)
{
    eval(view, QStringLiteral("window.frameSeen = false; window.requestAnimationFrame(function () {"
                              " window.frameSeen = true; }); true"));
    while (!eval(view, QStringLiteral("window.frameSeen")).toBool())
        spin(5);
}

struct ChatCost
{
    double pageUs = 0;   // the page's time per line
    double wallUs = 0;   // from the first showMessage to the settled page, per line
};

// Appends `batch` lines to a list that holds `lines` already.
ChatCost chatBatch(KyChatBrowser *chat, int &lines, int batch)
{
    KyWebView *view = chat->webView();
    settle(view);
    const double before = eval(view, QStringLiteral("window.spentMs")).toDouble();
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < batch; ++i)
        chat->showMessage(chatLine(lines++));
    settle(view);
    const double wallMs = clock.nsecsElapsed() / 1e6;
    const double pageMs = eval(view, QStringLiteral("window.spentMs")).toDouble() - before;
    return ChatCost{pageMs * 1000 / batch, wallMs * 1000 / batch};
}

void benchChat(int rounds)
{
    QWidget window;
    window.resize(336, 520);
    auto *chat = new KyChatBrowser(&window);
    chat->setMyselfSessionId(QStringLiteral("me"));
    chat->resize(window.size());
    window.show();
    QElapsedTimer wait;
    wait.start();
    while ((!chat->webView() || !chat->isPageReady()) && wait.elapsed() < 30000)
        spin(10);
    if (!chat->isPageReady()) {
        std::printf("chat: the list page did not load\n");
        return;
    }
    eval(chat->webView(), QLatin1String(kMeter));
    const int batch = 100;
    int lines = 0;
    // The first batches warm the page up and are not counted.
    while (lines < 100)
        chatBatch(chat, lines, 50);
    std::vector<double> smallPage;
    std::vector<double> smallWall;
    std::vector<double> largePage;
    std::vector<double> largeWall;
    // Batches at about 100 lines, each in a list cleared and filled again; then
    // batches at about 10000 lines, one after the other in the grown list.
    const auto clear = [&] {
        eval(chat->webView(), QStringLiteral("document.getElementById('list').textContent = ''; true"));
        lines = 0;
        while (lines < 100)
            chatBatch(chat, lines, 50);
    };
    for (int round = 0; round < rounds; ++round) {
        clear();
        const ChatCost small = chatBatch(chat, lines, batch);
        smallPage.push_back(small.pageUs);
        smallWall.push_back(small.wallUs);
    }
    while (lines < 10000)
        chatBatch(chat, lines, 1000);
    for (int round = 0; round < rounds; ++round) {
        const ChatCost large = chatBatch(chat, lines, batch);
        largePage.push_back(large.pageUs);
        largeWall.push_back(large.wallUs);
    }
    std::printf("chat list, median of %d: page time per line %.1f us at 100 lines, %.1f us at 10000\n", rounds,
                median(smallPage), median(largePage));
    std::printf("chat list, median of %d: wall time per line %.1f us at 100 lines, %.1f us at 10000\n", rounds,
                median(smallWall), median(largeWall));
    std::printf("ratio chat line at 10000 / at 100: %.2f (goal <= 1.50)\n", median(largePage) / median(smallPage));
}

kyUser member(int n)
{
    kyUser u;
    u.userRole = n == 0 ? 6 : 7;
    u.username = QStringLiteral("Student number %1").arg(n).toStdString();
    u.userid = QStringLiteral("u%1").arg(n).toStdString();
    return u;
}

// The time per arrival, in microseconds, of `arrivals` members into a list of
// `members`, shown (each arrival is laid out and painted) or not shown (the list's
// panel hidden: laid out only).
double arrivalCostUs(int members, int arrivals, bool shown)
{
    QSortFilterProxyModel *rooms = KySignalHandle::instance()->userListModel();
    auto *users = qobject_cast<UserListModel *>(rooms->sourceModel());
    KySignalHandle::instance()->clearUserList();
    KyUserListView view;
    view.setModel(rooms);
    view.resize(240, 300);
    if (shown)
        view.show();
    spin(50);
    for (int n = 0; n < members; ++n)
        emit users->addUser(member(n));
    spin(50);
    QElapsedTimer clock;
    clock.start();
    for (int n = members; n < members + arrivals; ++n) {
        emit users->addUser(member(n));
        QCoreApplication::processEvents();
    }
    const double us = clock.nsecsElapsed() / 1e3 / arrivals;
    KySignalHandle::instance()->clearUserList();
    spin(10);
    return us;
}

void benchUserList(int rounds)
{
    KyUserInfo::instance()->loginInfo.userId = QStringLiteral("u1");
    auto *users = qobject_cast<UserListModel *>(KySignalHandle::instance()->userListModel()->sourceModel());
    users->setCurrentUserId("u1");
    const int arrivals = 20;
    for (const bool shown : {true, false}) {
        const char *how = shown ? "shown" : "not shown";
        arrivalCostUs(10, arrivals, shown); // warm-up
        std::vector<double> small;
        std::vector<double> large;
        for (int round = 0; round < rounds * 3; ++round) {
            small.push_back(arrivalCostUs(10, arrivals, shown));
            large.push_back(arrivalCostUs(200, arrivals, shown));
        }
        std::printf("user list %s, median of %d: %.1f us per arrival at 10 members, %.1f us at 200\n", how,
                    rounds * 3, median(small), median(large));
        std::printf("ratio arrival at 200 / at 10, list %s: %.2f (goal <= 1.30)\n", how,
                    median(large) / median(small));
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QCoreApplication::setAttribute(Qt::AA_UseSoftwareOpenGL);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? qMax(1, atoi(argv[1])) : 7;
    std::printf("processor flags:%s%s\n", __builtin_cpu_supports("avx2") ? " avx2" : "",
                __builtin_cpu_supports("avx512bw") ? " avx512bw" : "");
    const QString only = qEnvironmentVariable("BENCH_PANELS_ONLY"); // "chat" or "users"
    if (only != QLatin1String("chat"))
        benchUserList(rounds);
    if (only != QLatin1String("users"))
        benchChat(rounds);
    std::fflush(stdout);
    std::_Exit(0);
}
