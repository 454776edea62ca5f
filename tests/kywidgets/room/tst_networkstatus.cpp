// The network status pop-up: the look per network state and the rates that the
// Agora line's simulated engine reports.
#include "room/kynetworkstatuswindow.h"

#include <agorasimulation.h>
#include <kymediamanager.h>
#include <kyuserinfo.h>
#include <kyvendormanager.h>
#include <vendoragora.h>

#include <QFontMetrics>
#include <QLabel>
#include <QPointer>
#include <QTranslator>
#include <QtTest>

namespace sim = agora::sim;

// The tests build their own window and read it through its child labels: texts by content, arrows
// by size and style sheet. Most never show the window, so the helpers must also work on one that
// is not on screen.
class TestNetworkStatus : public QObject
{
    Q_OBJECT
private:
    // Takes the first label whose text matches exactly and gives nullptr when there is none.
    // Hidden labels match too, so a hit does not prove that the text can be seen.
    static QLabel *labelWithText(QWidget *window, const QString &text)
    {
        for (QLabel *label : window->findChildren<QLabel *>())
            if (label->text() == text)
                return label;
        return nullptr;
    }
    // isHidden() is true only for labels hidden themselves; isVisible() would be false for the
    // whole of a window not yet shown. Sorting makes the result independent of the order of the
    // children.
    static QStringList visibleTexts(QWidget *window)
    {
        QStringList texts;
        for (QLabel *label : window->findChildren<QLabel *>())
            if (!label->isHidden() && !label->text().isEmpty())
                texts << label->text();
        texts.sort();
        return texts;
    }
    // The arrows are the labels of 6 by 8 pixels. The picture path is cut from the style sheet
    // between the first bracket pair: "url(:/a.png)" gives ":/a.png".
    static QStringList arrowPictures(QWidget *window)
    {
        QStringList pictures;
        for (QLabel *label : window->findChildren<QLabel *>())
            if (label->size() == QSize(6, 8))
                pictures << label->styleSheet().section(QLatin1Char('('), 1).section(QLatin1Char(')'), 0, 0);
        return pictures;
    }

private slots:
    // Qt Test runs this after each test function and data row, also after a failed check, so the
    // vendor that ratesFromMediaLine installs does not reach the next test.
    void cleanup() { KyVendorManager::instance()->deleteCurVendor(); }
    void lookPerState_data();
    void lookPerState();
    void laterStateReplacesEarlier();
    void hiddenReportsClosed();
    void ratesFromMediaLine();
    void shippedTextsFit();
};

void TestNetworkStatus::lookPerState_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("colour");
    const QStringList bad{ "Please shut down other computer and mobile applications that occupy the network",
                           "Too bad! Network instability" };
    QTest::addRow("great") << 3 << QStringList{ "The network is great" } << "green";
    QTest::addRow("fine") << 2 << QStringList{ "Poor! Maybe jammed, delayed, courseware loaded slowly" } << "yellow";
    QTest::addRow("bad") << 1 << bad << "red";
    QTest::addRow("unknown looks bad") << 0 << bad << "red";
}

void TestNetworkStatus::lookPerState()
{
    QFETCH(int, state);
    QFETCH(QStringList, texts);
    QFETCH(QString, colour);
    KyNetworkStatusWindow window;
    QCOMPARE(window.size(), QSize(270, 120));
    // The expectation must stand before the update that logs the message; a message that never
    // comes fails the test. State 3 expects none.
    if (state == 2)
        QTest::ignoreMessage(QtDebugMsg, "网络不稳定!");
    else if (state < 2)
        QTest::ignoreMessage(QtDebugMsg, "网络异常!");
    window.updateNetworkStatus(Global::NetworkState(state));
    QStringList expected = texts;
    // Both rate labels read zero until a first report arrives, and they stay visible in each
    // state.
    expected << "0KB/s" << "0KB/s";
    expected.sort();
    QCOMPARE(visibleTexts(&window), expected);
    const QStringList arrows = arrowPictures(&window);
    QCOMPARE(arrows.size(), 2);
    QVERIFY(arrows.contains(QStringLiteral(":/image/network/arrow_upload_%1.png").arg(colour)));
    QVERIFY(arrows.contains(QStringLiteral(":/image/network/arrow_download_%1.svg").arg(colour)));
    // A style sheet can name a picture that does not exist, so the paths are also loaded as
    // images.
    for (const QString &picture : arrows)
        QVERIFY2(!QImage(picture).isNull(), qPrintable(picture));
}

void TestNetworkStatus::laterStateReplacesEarlier()
{
    KyNetworkStatusWindow window;
    QTest::ignoreMessage(QtDebugMsg, "网络异常!");
    window.updateNetworkStatus(Global::NetworkBad);
    window.updateNetworkStatus(Global::NetworkGreat);
    QCOMPARE(visibleTexts(&window), (QStringList{ "0KB/s", "0KB/s", "The network is great" }));
    QVERIFY(arrowPictures(&window).contains(QStringLiteral(":/image/network/arrow_upload_green.png")));
}

void TestNetworkStatus::hiddenReportsClosed()
{
    QPointer<KyNetworkStatusWindow> window = new KyNetworkStatusWindow;
    // With this attribute close() would delete the window itself; without it, close() only hides
    // it and the owner decides.
    QVERIFY(!window->testAttribute(Qt::WA_DeleteOnClose));
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QSignalSpy closed(window.data(), &KyNetworkStatusWindow::sigClosed);
    // The classroom window disposes of it from the signal, deferred.
    connect(window.data(), &KyNetworkStatusWindow::sigClosed, window.data(), &QObject::deleteLater);
    window->close();
    QCOMPARE(closed.count(), 1);
    // deleteLater() waits for the event loop, so the window must outlive close() and go only while
    // the next check spins the loop.
    QVERIFY(window);
    QTRY_VERIFY(!window);
}

void TestNetworkStatus::ratesFromMediaLine()
{
    sim::reset();
    KyUserInfo::instance()->loginInfo.userRole = Global::Student;
    KyUserInfo::instance()->courseInfo.roomId = 2468;
    KyVendorManager::instance()->changeVendor(new VendorAgora(nullptr));
    KyMediaManager *media = KyVendorManager::instance()->curVendor->mediaManager();
    KyNetworkStatusWindow window;
    QSignalSpy bandwidth(media, &KyMediaManager::mediaBandwidth);
    // 100 / 8 is 12.5 and the label is expected to drop the fraction; 800 / 8 is exactly 100.
    sim::reportRtcStats(100, 800);  // kbit/s: 12 and 100 KB/s
    // wait() sees only signals sent after it starts, so the report has to arrive through the event
    // loop, not inside the call above.
    QVERIFY(bandwidth.wait(3000));
    QVERIFY(labelWithText(&window, QStringLiteral("12KB/s")));
    QVERIFY(labelWithText(&window, QStringLiteral("100KB/s")));
}

// The texts as the client shows them (its Chinese translation) fit in the pop-up's
// body, in every state.
void TestNetworkStatus::shippedTextsFit()
{
    QTranslator chinese;
    QVERIFY(chinese.load(QCoreApplication::applicationDirPath() + QStringLiteral("/../Resources/translations/teko.qm")));
    // Installed before the windows are built, so that texts set in their constructors are
    // translated as well.
    QCoreApplication::installTranslator(&chinese);
    for (int state = 0; state <= 3; ++state) {
        KyNetworkStatusWindow window;
        window.updateNetworkStatus(Global::NetworkState(state));
        for (QLabel *label : window.findChildren<QLabel *>()) {
            if (label->isHidden() || label->text().isEmpty())
                continue;
            // Applies style sheet fonts now; a window that is never shown would otherwise be
            // measured with the unstyled font.
            label->ensurePolished();
            const int advance = QFontMetrics(label->font()).horizontalAdvance(label->text());
            // A label may reach past its parent's edge, where it is cut. At x 100 and 200 wide in
            // a parent of 270, only 170 pixels count.
            const int room = qMin(label->width(), label->parentWidget()->width() - label->x());
            QVERIFY2(advance <= room, qPrintable(QStringLiteral("%1: %2 > %3").arg(label->text()).arg(advance).arg(room)));
        }
    }
    QCoreApplication::removeTranslator(&chinese);
}

QTEST_MAIN(TestNetworkStatus)
#include "tst_networkstatus.moc"
