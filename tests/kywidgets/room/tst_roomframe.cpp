// The classroom frame: panels replacing their placeholders, the video panel held at
// its aspect ratio, the splitter's initial layout, the tool column and the frameless
// minimise round trip.
#include "room/kymainwindowframework.h"
#include "uicommon/ciconbutton.h"

#include <QBoxLayout>
#include <QFileDialog>
#include <QPointer>
#include <QShowEvent>
#include <QSplitter>
#include <QtTest>

namespace {

// Opens the frame's protected show handling to a scripted spontaneous show.
class Frame : public KyMainWindowFramework
{
public:
    // Calls the handler directly with an event flagged as coming from the window system, which a
    // plain show() does not produce. Window state and flags therefore change only if the handler
    // changes them.
    void systemShow()
    {
        QShowEvent event;
        QSpontaneKeyEvent::setSpontaneous(&event);
        showEvent(&event);
    }
};

// Stands in for the document area: a panel with the whiteboard slot.
class DocPanel : public QWidget
{
    Q_OBJECT
public:
    int added = 0;
public slots:
    // Counts the calls and ignores the argument, whose default also allows a call without one.
    void addDoc(const QString & = QString()) { ++added; }
};

} // namespace

class TestRoomFrame : public QObject
{
    Q_OBJECT
private:
    // Searches the whole tree below the frame by object name, so it must run before a child dialog
    // with a splitter of the same name exists.
    QSplitter *splitter(QWidget *frame) { return frame->findChild<QSplitter *>(QStringLiteral("splitter")); }
    CIconButton *button(QWidget *frame, const char *name)
    {
        return frame->findChild<CIconButton *>(QString::fromLatin1(name));
    }

private slots:
    void videoHeldAtAspectRatio_data();
    void videoHeldAtAspectRatio();
    void panelsTakePlaceholderLimits();
    void splitterBackToInitialLayout();
    void exchangeRoundTrip();
    void exchangeWithStrangerWarns();
    void toolColumn();
    void whiteboardButtonOpensPage();
    void framelessMinimiseRoundTrip_data();
    void framelessMinimiseRoundTrip();
    void splitterColourStaysInFrame();
};

void TestRoomFrame::videoHeldAtAspectRatio_data()
{
    QTest::addColumn<QVariant>("ratio");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addRow("4:3 default, 320") << QVariant() << 320 << 240;
    // The height is the width divided by the ratio, rounded down: 322 * 3 / 4 is 241.5, which
    // gives 241.
    QTest::addRow("4:3 default, 322") << QVariant() << 322 << 241;
    QTest::addRow("16:9, 320") << QVariant(1.7777777777777777) << 320 << 180;
    // Dividing by a zero ratio has no usable result, so the default applies: 320 * 3 / 4 = 240.
    QTest::addRow("zero ratio falls back to 4:3") << QVariant(0.0) << 320 << 240;
}

void TestRoomFrame::videoHeldAtAspectRatio()
{
    QFETCH(QVariant, ratio);
    QFETCH(int, width);
    QFETCH(int, height);
    KyMainWindowFramework frame;
    auto *video = new QWidget;
    // An invalid variant leaves the property unset, which is how the default rows differ from a
    // ratio given as a number.
    if (ratio.isValid())
        video->setProperty("aspectRatio", ratio);
    frame.setVideoWidget(video);
    video->show();  // as the classroom window does: the splitter hides what it takes in
    // The video panel takes its width from the splitter, so fixing the splitter sets the width
    // that the height is derived from.
    splitter(&frame)->setFixedWidth(width);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    // Layout settles through events, so the width is awaited first; the limits are read only once
    // the resize has happened.
    QTRY_COMPARE(video->width(), width);
    QCOMPARE(video->minimumHeight(), height);
    QCOMPARE(video->maximumHeight(), height);
    QTRY_COMPARE(video->height(), height);
}

void TestRoomFrame::panelsTakePlaceholderLimits()
{
    KyMainWindowFramework frame;
    QCOMPARE(frame.objectName(), QStringLiteral("KyMainWindowFramework"));
    QCOMPARE(frame.size(), QSize(1080, 720));
    // The guarded pointer turns null when the placeholder is destroyed. It is read right after the
    // replacement, without running the event loop, so a deferred deletion would fail here.
    QPointer<QWidget> placeholder = frame.findChild<QWidget *>(QStringLiteral("titleBar"));
    QVERIFY(placeholder);
    auto *title = new QWidget;
    title->setFixedHeight(48);
    frame.setTitleWidget(title);
    QVERIFY(!placeholder);
    QCOMPARE(title->parentWidget(), frame.centralWidget());
    // The panel's own fixed height of 48 gives way to the limits taken over from the placeholder,
    // 64 to 200.
    QCOMPARE(title->minimumHeight(), 64);
    QCOMPARE(title->maximumHeight(), 200);

    // The splitter keeps the order video, user list, chat.
    auto *users = new QWidget;
    auto *chat = new QWidget;
    // Chat goes in before the user list on purpose: the indexes below hold only if each panel
    // takes its placeholder's slot instead of being appended.
    frame.setChatWidget(chat);
    frame.setUserListWidget(users);
    QCOMPARE(splitter(&frame)->indexOf(users), 1);
    QCOMPARE(splitter(&frame)->indexOf(chat), 2);
    QCOMPARE(users->minimumHeight(), 100);
    QCOMPARE(users->sizePolicy().verticalStretch(), 1);
    // The new panel has no object name, so finding nothing means that the placeholder has left the
    // tree.
    QVERIFY(!frame.findChild<QWidget *>(QStringLiteral("userList")));

    auto *doc = new QWidget;
    frame.setDocWidget(doc);
    auto *row = frame.findChild<QHBoxLayout *>(QStringLiteral("horizontalLayout"));
    QCOMPARE(row->indexOf(doc), 2);
    // The stretch belongs to the position in the row, so the replacement has to keep it for index
    // 2.
    QCOMPARE(row->stretch(2), 70);
    QCOMPARE(doc->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
}

void TestRoomFrame::splitterBackToInitialLayout()
{
    KyMainWindowFramework frame;
    auto *video = new QWidget;
    frame.setVideoWidget(video);
    auto *users = new QWidget;
    frame.setUserListWidget(users);
    video->show();
    users->show();
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    QSplitter *split = splitter(&frame);
    // The user list starts at 100 pixels and the video at its fixed height; the remainder goes to
    // the chat.
    QTRY_COMPARE(split->sizes().value(1), 100);
    const int videoHeight = video->minimumHeight();
    QCOMPARE(split->sizes().value(0), videoHeight);

    // The order makes each step a real change of state: normal to maximised, back to normal, then
    // minimised.
    for (Qt::WindowState state : { Qt::WindowMaximized, Qt::WindowNoState, Qt::WindowMinimized }) {
        const QList<int> before = split->sizes();
        const int total = before.value(0) + before.value(1) + before.value(2);
        // The three sizes add up to the old total, so the splitter has nothing to redistribute and
        // the middle panel gets exactly 300.
        split->setSizes({ videoHeight, 300, total - videoHeight - 300 });  // the user drags the lower handle
        QCOMPARE(split->sizes().value(1), 300);
        frame.setWindowState(state);
        // Read without running the event loop, so the reset has to take place within
        // setWindowState().
        QCOMPARE(split->sizes().value(1), 100);
        QCOMPARE(split->sizes().value(0), videoHeight);
    }
}

void TestRoomFrame::exchangeRoundTrip()
{
    KyMainWindowFramework frame;
    auto *video = new QWidget;
    frame.setVideoWidget(video);
    video->show();
    auto *pages = new QWidget;
    auto *host = new QWidget(&frame);  // where the document pages stand
    pages->setParent(host);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));

    // The first argument is the widget now in the splitter, the second the one that takes its
    // slot.
    frame.exchangeVideoWidget(video, pages);
    QCOMPARE(splitter(&frame)->indexOf(pages), 0);
    // The widget taken out is left without a parent, so nothing deletes it until the caller gives
    // it a new one.
    QCOMPARE(video->parentWidget(), nullptr);
    // This is Qt's largest widget size, meaning no limit. Had the fixed height been kept, the
    // video could not fill its new place.
    QCOMPARE(video->maximumHeight(), 16777215);
    // Out of the splitter the video panel may take any height.
    video->resize(400, 500);
    QCOMPARE(video->maximumHeight(), 16777215);

    // The video gets a parent again before the way back, as it would have inside the document
    // area.
    video->setParent(host);
    frame.exchangeVideoWidget(pages, video);
    video->show();
    QCOMPARE(splitter(&frame)->indexOf(video), 0);
    QCOMPARE(pages->parentWidget(), nullptr);
    // Being put back does not fix the height by itself; the limit stays open until a resize
    // arrives.
    QCOMPARE(video->maximumHeight(), 16777215);
    // Its next resize fixes its height once more.
    splitter(&frame)->setFixedWidth(240);
    QTRY_COMPARE(video->width(), 240);
    // 240 * 3 / 4 = 180, as both minimum and maximum.
    QCOMPARE(video->minimumHeight(), 180);
    QCOMPARE(video->maximumHeight(), 180);
    // The second exchange left the pages without a parent, so the frame's destructor will not free
    // them.
    delete pages;
}

void TestRoomFrame::exchangeWithStrangerWarns()
{
    KyMainWindowFramework frame;
    auto *video = new QWidget;
    frame.setVideoWidget(video);
    QWidget stranger;
    auto *in = new QWidget(&frame);
    // A widget that is not in the splitter has no slot to give away, so the exchange ends with
    // this warning.
    QTest::ignoreMessage(QtWarningMsg, "Splitter replace widget failed.");
    frame.exchangeVideoWidget(&stranger, in);
    QCOMPARE(splitter(&frame)->indexOf(video), 0);
    // An index of -1 means not in the splitter: the refused exchange leaves the newcomer out and
    // the video in slot 0.
    QCOMPARE(splitter(&frame)->indexOf(in), -1);
    QCOMPARE(video->maximumHeight(), 16777215);
}

void TestRoomFrame::toolColumn()
{
    KyMainWindowFramework frame;
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    CIconButton *audio = button(&frame, "toolButtonAudio");
    CIconButton *document = button(&frame, "toolButtonDocument");
    QCOMPARE(audio->size(), QSize(65, 65));
    QCOMPARE(audio->text(), QStringLiteral("伴音"));
    QCOMPARE(document->text(), QStringLiteral("文档"));
    QCOMPARE(button(&frame, "toolButtonWhite")->text(), QStringLiteral("白板"));
    QCOMPARE(audio->iconSize(), QSize(32, 32));  // one state of the two-state strip

    QSignalSpy audioClicks(&frame, &KyMainWindowFramework::audioClicked);
    QSignalSpy documentClicks(&frame, &KyMainWindowFramework::documentClicked);
    QTest::mouseClick(audio, Qt::LeftButton);
    QTest::mouseClick(document, Qt::LeftButton);
    QCOMPARE(audioClicks.count(), 1);
    QCOMPARE(documentClicks.count(), 1);

    // Mind the direction: true disables the button and false enables it.
    frame.setAudioEnabled(true);
    QVERIFY(!audio->isEnabled());
    // A disabled button swallows the click, so the count stays at the one click made before.
    QTest::mouseClick(audio, Qt::LeftButton);
    QCOMPARE(audioClicks.count(), 1);
    frame.setAudioEnabled(false);
    QVERIFY(audio->isEnabled());

    QWidget *tool = frame.findChild<QWidget *>(QStringLiteral("widgetLeftTool"));
    QCOMPARE(frame.getLeftToolSize(), tool->size());
    // The position is relative to the central widget, not to the screen or to the tool's direct
    // parent.
    QCOMPARE(frame.getLeftToolPos(), tool->mapTo(frame.centralWidget(), QPoint(0, 0)));
    QCOMPARE(tool->height(), 90);

    auto *row = frame.findChild<QHBoxLayout *>(QStringLiteral("horizontalLayout"));
    QWidget *thumbs = frame.findChild<QWidget *>(QStringLiteral("widgetThumbnailList"));
    QCOMPARE(row->stretch(0), 16);
    frame.setLeftPanelVisible(false);
    QVERIFY(!tool->isVisible());
    QVERIFY(!thumbs->isVisible());
    // A hidden column must give up its share of the row, or an empty strip would stay beside the
    // document.
    QCOMPARE(row->stretch(0), 0);
    frame.setLeftPanelVisible(true);
    QVERIFY(tool->isVisible());
    QVERIFY(thumbs->isVisible());
    // Showing the panel again does not bring back the stretch of 16; it remains 0.
    QCOMPARE(row->stretch(0), 0);

    frame.resizeToolInLayout1280();
    QCOMPARE(audio->size(), QSize(45, 45));
    QCOMPARE(audio->iconSize(), QSize(24, 24));
    QCOMPARE(tool->layout()->contentsMargins(), QMargins(11, 0, 11, 0));
}

void TestRoomFrame::whiteboardButtonOpensPage()
{
    KyMainWindowFramework frame;
    auto *doc = new DocPanel;
    frame.setDocWidget(doc);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    // The test connects nothing itself, so the click can reach the panel's slot only through the
    // frame.
    QTest::mouseClick(button(&frame, "toolButtonWhite"), Qt::LeftButton);
    QCOMPARE(doc->added, 1);
}

void TestRoomFrame::framelessMinimiseRoundTrip_data()
{
    QTest::addColumn<bool>("frameless");
    QTest::addColumn<bool>("maximized");
    QTest::addRow("frameless maximised") << true << true;
    QTest::addRow("frameless normal") << true << false;
    // A framed window is the counter-case: its flags must come through minimising and the system
    // show unchanged.
    QTest::addRow("framed") << false << true;
}

void TestRoomFrame::framelessMinimiseRoundTrip()
{
    QFETCH(bool, frameless);
    QFETCH(bool, maximized);
    Frame frame;
    const Qt::WindowFlags initial = frameless ? (Qt::Window | Qt::FramelessWindowHint) : frame.windowFlags();
    // Set before the first show, because changing window flags hides a window that is already
    // visible.
    frame.setWindowFlags(initial);
    if (maximized)
        frame.showMaximized();
    else
        frame.showNormal();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));

    frame.showMinimized();
    QVERIFY(frame.isMinimized());
    // The frame keeps what it needs for the way back in dynamic properties, since the flags and
    // state themselves change when it is minimised.
    QCOMPARE(frame.property("isFramelessWindow").toBool(), frameless);
    if (frameless) {
        // While minimised the frameless hint is exchanged for a minimise button hint.
        QVERIFY(!frame.windowFlags().testFlag(Qt::FramelessWindowHint));
        QVERIFY(frame.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        QCOMPARE(frame.property("isPreviousMaximized").toBool(), maximized);
    } else {
        QCOMPARE(frame.windowFlags(), initial);
    }

    frame.systemShow();  // the user brings the window back from the system
    QVERIFY(frame.testAttribute(Qt::WA_Mapped));
    if (frameless) {
        // Compared as a whole, so the minimise hint added for the minimised time must be gone
        // again too.
        QCOMPARE(frame.windowFlags(), Qt::Window | Qt::FramelessWindowHint);
        QCOMPARE(frame.isMaximized(), maximized);
        QVERIFY(!frame.isMinimized());
    } else {
        QCOMPARE(frame.windowFlags(), initial);
        // The scripted event does not restore the window by itself; still being minimised shows
        // that the handler left a framed window alone.
        QVERIFY(frame.isMinimized());
    }
}

// The green handle belongs to the frame's splitter; Qt's file dialog opened over the
// classroom keeps its own plain handle.
void TestRoomFrame::splitterColourStaysInFrame()
{
    KyMainWindowFramework frame;
    frame.resize(1080, 720);
    // Fetched before the dialog is created: the dialog is a child of the frame and holds a
    // splitter with the same name.
    QSplitter *own = splitter(&frame);
    QFileDialog files(&frame);
    // A native dialog has no Qt widgets to search, so its splitter could not be found.
    files.setOption(QFileDialog::DontUseNativeDialog);
    frame.show();
    files.show();
    QVERIFY(QTest::qWaitForWindowExposed(&files));
    auto *inDialog = files.findChild<QSplitter *>(QStringLiteral("splitter"));
    QVERIFY(inDialog && inDialog != own);
    // Renders the handle alone and reads its central pixel, away from borders.
    const auto middle = [](QSplitterHandle *handle) {
        const QImage shot = handle->grab().toImage();
        return shot.pixelColor(shot.width() / 2, shot.height() / 2);
    };
    // Handle 1 lies between the first two panels. Qt keeps handle 0 hidden, so it would say
    // nothing about the colour.
    QCOMPARE(middle(own->handle(1)), QColor(0x01, 0xc3, 0x86));
    QVERIFY(middle(inDialog->handle(1)) != QColor(0x01, 0xc3, 0x86));
}

QTEST_MAIN(TestRoomFrame)
#include "tst_roomframe.moc"
