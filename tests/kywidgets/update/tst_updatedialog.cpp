// The update dialog: the offer as shown, the signals of every way out, the frame
// animation and the dialog's own resource bundle.

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextBrowser>
#include <QtTest>

#include "uicommon/mtoolbutton.h"
#include "update/dynamicwidget.h"
#include "update/kyupdatedialog.h"
#include "update/pmupdatebottom.h"
#include "update/pmupdatetop.h"

namespace {

// Drives a real KYUpdateDialog with offers built here and checks what a user would see: pictures,
// captions, page numbers, signals and visibility. A test hands its offer to showUpdate() or
// startUpdate() and then finds the child widgets by object name or by caption. The captions it
// looks for are the Chinese translations, so these lookups depend on the dialog's translation
// being installed. The last test leaves the dialog out and runs a DynamicWidget on a small strip
// of its own.
UpdateInfo offer(bool forced = false, qint32 size = 0, const QString &content = QString())
{
    UpdateInfo info;
    info.currentVersion = QStringLiteral("3.2.0");
    info.latestVersion = QStringLiteral("3.3.1");
    info.forcedToUpdate = forced;
    info.packageSize = size;
    info.updateContent = content;
    // A loopback address, so a download started by mistake would not leave this machine.
    info.macSetupPackage = QStringLiteral("http://127.0.0.1:9/TekoClient.dmg");
    return info;
}

// Several labels can share one object name; index picks among them in the order findChildren()
// returns. The result is null when there are not that many.
QLabel *label(QWidget *w, const char *name, int index = 0)
{
    const QList<QLabel *> all = w->findChildren<QLabel *>(QLatin1String(name));
    return index < all.size() ? all.at(index) : nullptr;
}

// isVisibleTo() tells whether the button would show if w were shown, so a button on a page that is
// not the current one does not count. Null means that no such button is offered to the user.
QPushButton *visibleButton(QWidget *w, const QString &text)
{
    for (QPushButton *b : w->findChildren<QPushButton *>()) {
        if (b->text() == text && b->isVisibleTo(w))
            return b;
    }
    return nullptr;
}

} // namespace

class TestUpdateDialog : public QObject
{
    Q_OBJECT
private slots:
    void resources();
    void layout();
    void sizeText_data();
    void sizeText();
    void forcedOffer_data();
    void forcedOffer();
    void content_data();
    void content();
    void waysOut_data();
    void waysOut();
    void downloading();
    void frameAnimation();
};

void TestUpdateDialog::resources()
{
    KYUpdateDialog dialog;
    // Pictures at the sizes the panes are laid out for.
    QCOMPARE(QPixmap(QStringLiteral(":/update/btn_close")).size(), QSize(128, 32));
    // A picture that cannot be found loads as a null pixmap of 0 x 0, so these size checks also
    // catch a wrong path or a bundle that is not registered.
    QCOMPARE(QPixmap(QStringLiteral(":/update/update_scan_bg")).size(), QSize(205, 205));
    QCOMPARE(QPixmap(QStringLiteral(":/update/update_scan")).size(), QSize(147, 147));
    QCOMPARE(QPixmap(QStringLiteral(":/update/update_ok")).size(), QSize(205, 205));
    // The download strip holds square frames side by side: 5125 / 205 = 25 of them, each of the
    // size that downloading() expects of the frame widget.
    QCOMPARE(QPixmap(QStringLiteral(":/update/update_download")).size(), QSize(5125, 205));
    QCOMPARE(QPixmap(QStringLiteral(":/update/update_logo")).size(), QSize(48, 26));
    QVERIFY(dialog.styleSheet().contains(QLatin1String("widgetUpdateBg")));
    // The translation is installed for the rest of the run.
    QCOMPARE(QCoreApplication::translate("PmUpdateBottom", "size:"), QStringLiteral("大小:"));
    // translate() returns the English source text when it finds no translation, so a wrong context
    // or a changed source text fails here.
    QCOMPARE(QCoreApplication::translate("PmUpdateTop", "Find new version"), QStringLiteral("发现新版本"));
    QCOMPARE(QCoreApplication::translate("PmUpdate", "Update"), QStringLiteral("升级"));
    // The buttons, the title and the window title have their Chinese texts in the
    // contexts the dialog asks for.
    QCOMPARE(QCoreApplication::translate("PmUpdateBottom", "Update now"), QStringLiteral("立即升级"));
    QCOMPARE(QCoreApplication::translate("PmUpdateBottom", "Do not update"), QStringLiteral("暂不升级"));
    QCOMPARE(QCoreApplication::translate("PmUpdateTop", "Teko teaching platform"), QStringLiteral("青禾上课平台"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("升级"));
}

void TestUpdateDialog::layout()
{
    KYUpdateDialog dialog;
    QVERIFY(dialog.isHidden());
    QCOMPARE(dialog.size(), QSize(628, 498));
    QCOMPARE(dialog.windowFlags() & Qt::FramelessWindowHint, Qt::FramelessWindowHint);
    UpdateInfo info = offer();
    dialog.show();
    dialog.showUpdate(info);
    // The panes fill the window inside a margin of 20: across 20 + 588 + 20 = 628, down 20 + 300 +
    // 158 + 20 = 498. A change to one of these numbers has to be balanced in the others.
    QCOMPARE(dialog.topPane()->geometry(), QRect(20, 20, 588, 300));
    QCOMPARE(dialog.bottomPane()->size(), QSize(588, 158));
    // Both panes switch together: page 2 shows the offer, page 3 the running download.
    QCOMPARE(dialog.topPane()->currentPage(), 2);
    QCOMPARE(dialog.bottomPane()->currentPage(), 2);
    QLabel *current = nullptr;
    // The name is also used for the label of the new version, which sits deeper in the pane. The
    // current version's label is the one whose direct parent is the pane itself.
    for (QLabel *l : dialog.bottomPane()->findChildren<QLabel *>(QStringLiteral("versionLabel"))) {
        if (l->parentWidget() == dialog.bottomPane())
            current = l;
    }
    QVERIFY(current);
    QCOMPARE(current->text(), QStringLiteral("当前版本：3.2.0"));
    QCOMPARE(current->pos(), QPoint(20, 115));
}

void TestUpdateDialog::sizeText_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("text");
    QTest::addRow("50 MB") << 52428800 << "大小:50.00MB";
    // One byte short of 1.5 MB (1572864), which two decimals round up to 1.50.
    QTest::addRow("1535 KB") << 1572863 << "大小:1.50MB";
    // From 100 KB on the text is in MB: 100 / 1024 = 0.098, shown as 0.10.
    QTest::addRow("100 KB") << 102400 << "大小:0.10MB";
    // 102399 / 1024 is 99.999, yet 99.00 is expected: the size is cut to whole KB before it is
    // formatted.
    QTest::addRow("just below") << 102399 << "大小:99.00KB";
    QTest::addRow("80 KB") << 81920 << "大小:80.00KB";
    // An unknown size leaves the label empty instead of showing a zero.
    QTest::addRow("none") << 0 << "";
}

void TestUpdateDialog::sizeText()
{
    QFETCH(int, size);
    QFETCH(QString, text);
    KYUpdateDialog dialog;
    UpdateInfo info = offer(false, size);
    dialog.showUpdate(info);
    QCOMPARE(label(&dialog, "sizeLabel")->text(), text);
    // The first label of that name is the new version; layout() looks for the current one.
    QCOMPARE(label(&dialog, "versionLabel")->text(), QStringLiteral("版本：3.3.1"));
}

void TestUpdateDialog::forcedOffer_data()
{
    QTest::addColumn<bool>("forced");
    QTest::addRow("optional") << false;
    QTest::addRow("forced") << true;
}

void TestUpdateDialog::forcedOffer()
{
    QFETCH(bool, forced);
    KYUpdateDialog dialog;
    dialog.show();
    UpdateInfo info = offer(forced);
    dialog.showUpdate(info);
    // One comparison serves both rows: the button to decline must be there for an optional offer
    // and gone for a forced one.
    QCOMPARE(visibleButton(&dialog, QStringLiteral("暂不升级")) != nullptr, !forced);
    QVERIFY(visibleButton(&dialog, QStringLiteral("立即升级")));
    QCOMPARE(label(&dialog, "mustUpdateLabel")->text(),
             forced ? QStringLiteral("(该版本为强制更新版本，您必须更新才能继续使用软件)") : QString());
}

void TestUpdateDialog::content_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("plain");
    QTest::addRow("empty") << "" << "";
    QTest::addRow("plain") << "Faster start" << "Faster start";
    // The content is rendered as HTML, so its tags must not turn up in the plain text.
    QTest::addRow("markup") << "<p>New <b>whiteboard</b></p>" << "New whiteboard";
}

void TestUpdateDialog::content()
{
    QFETCH(QString, content);
    QFETCH(QString, plain);
    KYUpdateDialog dialog;
    UpdateInfo info = offer(false, 0, content);
    dialog.showUpdate(info);
    auto *browser = dialog.findChild<QTextBrowser *>(QStringLiteral("contentLabel"));
    QCOMPARE(browser->toPlainText(), plain);
    QVERIFY(browser->isReadOnly());
}

// The first two values of "way" are button captions that waysOut() passes to visibleButton(); the
// other three are keywords it tells apart by name.
void TestUpdateDialog::waysOut_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<int>("starts");
    QTest::addColumn<int>("cancels");
    QTest::addRow("update now") << "立即升级" << 1 << 0;
    QTest::addRow("do not update") << "暂不升级" << 0 << 1;
    QTest::addRow("close button") << "close" << 0 << 1;
    QTest::addRow("window close") << "window" << 0 << 1;
    QTest::addRow("escape") << "escape" << 0 << 1;
}

void TestUpdateDialog::waysOut()
{
    QFETCH(QString, way);
    QFETCH(int, starts);
    QFETCH(int, cancels);
    KYUpdateDialog dialog;
    dialog.show();
    UpdateInfo info = offer();
    dialog.showUpdate(info);
    // The spies start after the offer is shown, so they count only what the way out itself emits.
    QSignalSpy started(&dialog, &KYUpdateDialog::sigStartUpdate);
    QSignalSpy cancelled(&dialog, &KYUpdateDialog::sigCancelUpdate);
    if (way == QLatin1String("close"))
        dialog.findChild<MToolButton *>(QStringLiteral("updateCloseButton"))->click();
    else if (way == QLatin1String("window"))
        dialog.close();
    else if (way == QLatin1String("escape"))
        QTest::keyClick(&dialog, Qt::Key_Escape);
    else
        visibleButton(&dialog, way)->click();
    // Exact counts also catch a way out that signals twice, or one that both starts and cancels.
    QCOMPARE(started.count(), starts);
    QCOMPARE(cancelled.count(), cancels);
    // The dialog leaves its page alone; only the window ways hide it.
    QCOMPARE(dialog.bottomPane()->currentPage(), 2);
    QCOMPARE(dialog.isVisible(), way != QLatin1String("window") && way != QLatin1String("escape"));
}

void TestUpdateDialog::downloading()
{
    KYUpdateDialog dialog;
    dialog.show();
    UpdateInfo info = offer();
    // The download page is reached directly, with no showUpdate() before it.
    dialog.startUpdate(info);
    QCOMPARE(dialog.topPane()->currentPage(), 3);
    QCOMPARE(dialog.bottomPane()->currentPage(), 3);
    QVERIFY(!visibleButton(&dialog, QStringLiteral("取消")));
    // 512 of 2048 bytes is a quarter, hence 25%.
    dialog.downloadProgress(512, 2048);
    QCOMPARE(label(&dialog, "progressLabel")->text(), QStringLiteral("正在下载... 25%"));
    // A total of zero gives no percentage, so the last text has to stay.
    dialog.downloadProgress(10, 0);
    QCOMPARE(label(&dialog, "progressLabel")->text(), QStringLiteral("正在下载... 25%"));
    // The frame animation runs on the upper pane.
    auto *frames = dialog.findChild<DynamicWidget *>();
    QVERIFY(frames);
    QCOMPARE(frames->size(), QSize(205, 205));
    // An index above 2 takes several steps of the animation, so one repaint at the start is not
    // enough to pass.
    QTRY_VERIFY(frames->currentIndex() > 2);
}

void TestUpdateDialog::frameAnimation()
{
    // A strip of 40 x 10 cut into 4 frames gives the 10 x 10 widget size checked below.
    QPixmap strip(40, 10);
    strip.fill(Qt::red);
    DynamicWidget w;
    QSignalSpy finished(&w, &DynamicWidget::animFinished);
    w.setInfo(strip, false, 4, 5);
    QCOMPARE(w.frameCount(), 4);
    QCOMPARE(w.size(), QSize(10, 10));
    w.startClockwise();
    // wait() runs the event loop, without which the animation would not advance. The signal comes
    // because this run does not loop.
    QVERIFY(finished.wait(1000));
    QCOMPARE(w.currentIndex(), 1);
    // Backwards from index 1 runs down to 0 and stops below it.
    w.startCounterclockwise();
    QTRY_COMPARE(w.currentIndex(), -1);
    // Stopping brings the index back from -1, which stands for no frame, to the first picture.
    w.stopAnim();
    QCOMPARE(w.currentIndex(), 0);
    // A single frame that loops never runs past its one picture.
    w.setInfo(QPixmap(10, 10), true, 1, 5);
    w.startClockwise();
    QTest::qWait(50);
    QCOMPARE(w.currentIndex(), 1);
    // Nothing is compared after this run: it only has to get through 50 ms of stepping backwards
    // over a single frame.
    w.startCounterclockwise();
    QTest::qWait(50);
}

QTEST_MAIN(TestUpdateDialog)
#include "tst_updatedialog.moc"
