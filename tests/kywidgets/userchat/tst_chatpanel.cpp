// The chat panel with its real list page in the web engine and the real signaling
// client talking to the socket.io server of the service double: what others write
// reaches the page as text only, what the user sends goes out unchanged.
#include "../webview/webtest.h"
#include "facadesetup.h"
#include "kysignalhandle.h"
#include "kytest.h"
#include "userchat/kychatbrowser.h"
#include "userchat/kychattextinput.h"
#include "userchat/kychatwidget.h"
#include "userchat/kyfacelabel.h"
#include "userchat/kyfaceswidget.h"
#include "webview/kywebview.h"

#include <algorithm>

#include <QClipboard>
#include <QDir>
#include <QJsonDocument>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QThread>
#include <QToolButton>
#include <QtTest>

namespace {

// The list as the page shows it: per line its kind, its heading and its text, where a
// line break of the text reads "<BR>" and any other element "<NAME>".
const char kReadList[] = R"(JSON.stringify(Array.prototype.map.call(document.querySelectorAll('#list .line'),
  function (l) {
    var meta = l.querySelector('.meta');
    var text = Array.prototype.map.call(l.querySelector('.bubble').childNodes, function (n) {
      return n.nodeType === 3 ? n.data : '<' + n.nodeName + '>';
    }).join('');
    return [l.className, meta ? meta.textContent.replace(/\s+\d\d:\d\d$/, '') : '', text];
  })))";

} // namespace

class TestChatPanel : public QObject
{
    Q_OBJECT

private:
    KyTest::ServiceDouble m_svc;

    static KyChatBrowser *browser(KyChatWidget *panel)
    {
        return panel->findChild<KyChatBrowser *>(QStringLiteral("textBrowser"));
    }
    static KyWebView *view(KyChatWidget *panel) { return browser(panel)->webView(); }
    static QJsonArray lines(KyChatWidget *panel)
    {
        const QVariant v = WebTest::eval(view(panel), QLatin1String(kReadList));
        return QJsonDocument::fromJson(v.toString().toUtf8()).array();
    }
    static QJsonArray line(const QString &kind, const QString &heading, const QString &text)
    {
        return QJsonArray{kind, heading, text};
    }

    // A panel of the student Ann that sends through the signaling client, shown, with
    // its page loaded.
    static bool showSendingPanel(KyChatWidget &panel)
    {
        panel.resize(336, 520);
        if (!connect(&panel, SIGNAL(sendMessage(QString)), KySignalHandle::instance(), SLOT(chat(QString))))
            return false;
        panel.setMyselfSessionId(QStringLiteral("u1"));
        panel.setMyselfRole(2);
        panel.setMyselfNickName(QStringLiteral("Ann"));
        panel.show();
        return QTest::qWaitFor([&] { return browser(&panel)->isPageReady(); }, 20000);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(SignalTest::startDouble(m_svc));
        SignalTest::prepareFacade(m_svc);
        KySignalHandle::instance()->connectServer();
        QTRY_VERIFY_WITH_TIMEOUT(KySignalHandle::instance()->isLogin(), 15000);
        // The room answers the join and has another member (chat goes out to a joined
        // room with someone else in it only).
        QSignalSpy joined(KySignalHandle::instance(), &KySignalHandle::sigSignalResponse);
        QVERIFY(SignalTest::emitEvent(m_svc, QStringLiteral("join_group_event"), {QJsonObject{{"status", 0}}}));
        QTRY_VERIFY_WITH_TIMEOUT(std::any_of(joined.cbegin(), joined.cend(),
                                             [](const QList<QVariant> &r) {
                                                 return r.at(0).value<KySignalEventType>() == SIGNAL_JOIN_GROUP;
                                             }),
                                 10000);
        QSignalSpy arrived(KySignalHandle::instance(), &KySignalHandle::otherUserIn);
        QVERIFY(SignalTest::emitEvent(m_svc, QStringLiteral("other_join_group_event"),
                                      {QJsonObject{{"status", 0},
                                                   {"content", QJsonObject{{"ppId", "p3"}, {"nickNameExt", "Cy"},
                                                                           {"type", 6}}}}}));
        QTRY_COMPARE_WITH_TIMEOUT(arrived.count(), 1, 10000);
    }

    void othersWriteTextOnly()
    {
        KyChatWidget panel;
        panel.resize(336, 520);
        panel.setMyselfSessionId(QStringLiteral("u1"));
        panel.setMyselfRole(2);
        panel.setMyselfNickName(QStringLiteral("Ann"));
        // A line handed over before the page has loaded is shown once it has.
        KyChatInfo early;
        early.setType(KyChatInfo::UserEnter);
        early.setMessage(QStringLiteral("Bob entered the room"));
        panel.onReciverMessage(early);
        // No web view before the panel has shown itself once.
        QVERIFY(!view(&panel));
        panel.show();
        // The page's web view comes one turn after the first paint, then its page.
        QTRY_VERIFY_WITH_TIMEOUT(browser(&panel)->isPageReady(), 20000);
        QTRY_COMPARE(lines(&panel).size(), 1);
        QCOMPARE(lines(&panel).at(0).toArray(), line("line notice", QString(), "Bob entered the room"));

        // Another participant's message through the signaling server.
        const QString hostile = QStringLiteral("<img src=x onerror=\"window.hacked=1\">\"q\" \\ ")
                                + QChar(0x2028) + QStringLiteral("</script><script>window.hacked=2</script>");
        const QJsonObject content{{"ppId", "p2"},
                                  {"nickNameExt", "<b onmouseover=\"window.hacked=3\">Bob</b>"},
                                  {"createTime", 1600000000123LL},
                                  {"content", hostile}};
        QVERIFY(SignalTest::emitEvent(m_svc, QStringLiteral("receive_message_event"),
                                      {QJsonObject{{"status", 0}, {"content", content}}}));
        QTRY_COMPARE_WITH_TIMEOUT(lines(&panel).size(), 2, 10000);
        QCOMPARE(lines(&panel).at(1).toArray(),
                 line("line", "<b onmouseover=\"window.hacked=3\">Bob</b>", hostile));
        // Its time is the server's milliseconds, shown as the sender's clock time.
        const QString clock = QDateTime::fromMSecsSinceEpoch(1600000000123).toString(QStringLiteral("hh:mm"));
        QVERIFY(WebTest::eval(view(&panel), QStringLiteral("document.querySelectorAll('.meta')[0].textContent"))
                    .toString()
                    .endsWith(clock));
        QCOMPARE(WebTest::eval(view(&panel), QStringLiteral("typeof window.hacked")).toString(),
                 QStringLiteral("undefined"));
        QCOMPARE(WebTest::eval(view(&panel), QStringLiteral("document.querySelectorAll('img,b,script').length")).toInt(),
                 1); // the page's own script element
    }

    void ownMessagesGoOutAndShowAsMine()
    {
        KyChatWidget panel;
        panel.resize(336, 520);
        QVERIFY(connect(&panel, SIGNAL(sendMessage(QString)), KySignalHandle::instance(), SLOT(chat(QString))));
        panel.setMyselfSessionId(QStringLiteral("u1"));
        panel.setMyselfRole(2);
        panel.setMyselfNickName(QStringLiteral("Ann"));
        panel.show();
        // The page's web view comes one turn after the first paint, then its page.
        QTRY_VERIFY_WITH_TIMEOUT(browser(&panel)->isPageReady(), 20000);
        auto *input = panel.findChild<KyChatTextInput *>(QStringLiteral("textEdit"));
        auto *send = panel.findChild<QToolButton *>(QStringLiteral("sendButton"));
        QVERIFY(input->isEnabled());
        QVERIFY(!send->isEnabled());
        QSignalSpy sent(&panel, &KyChatWidget::sendMessage);

        // Blanks only: Enter sends nothing and the button stays off.
        input->setFocus();
        QTest::keyClicks(input, QStringLiteral("   "));
        QTest::keyClick(input, Qt::Key_Return);
        QVERIFY(!send->isEnabled());
        QCOMPARE(sent.count(), 0);

        input->clear();
        QApplication::clipboard()->setText(QStringLiteral("two \"lines\" & <i>tags</i>\nsecond \\ line"));
        input->paste();
        input->addFace(QStringLiteral("[smile]"));
        QVERIFY(send->isEnabled());
        QTest::keyClick(input, Qt::Key_Return);
        const QString expected = QStringLiteral("two \"lines\" & <i>tags</i><br/>second \\ line[smile]");
        QCOMPARE(sent.count(), 1);
        QCOMPARE(sent.at(0).at(0).toString(), expected);
        QVERIFY(input->toPlainText().isEmpty());
        QVERIFY(!send->isEnabled());

        QTRY_COMPARE(lines(&panel).size(), 1);
        QCOMPARE(lines(&panel).at(0).toArray(),
                 line("line own", "me", "two \"lines\" & <i>tags</i><BR>second \\ line<IMG>"));

        // The text reached the signaling server unchanged.
        QTRY_VERIFY_WITH_TIMEOUT(!SignalTest::events(m_svc, QStringLiteral("/teko"), QStringLiteral("chat_event")).isEmpty(),
                                 10000);
        const QJsonObject event =
            SignalTest::events(m_svc, QStringLiteral("/teko"), QStringLiteral("chat_event")).last().toObject();
        QVERIFY2(QJsonDocument(event).toJson().contains(QJsonDocument(QJsonArray{expected}).toJson(QJsonDocument::Compact).mid(1).chopped(1)),
                 QJsonDocument(event).toJson().constData());

        // Long pastes keep 5000 characters with the cursor at the end.
        QApplication::clipboard()->setText(QString(5100, QLatin1Char('x')));
        input->paste();
        QCOMPARE(input->toPlainText(), QString(5000, QLatin1Char('x')));
        QCOMPARE(input->textCursor().position(), 5000);
        input->clear();

        // A long multi-line paste: the limit counts the message form and the cut keeps
        // a clean prefix of it, with no piece of a line break left behind.
        QString lines;
        for (int i = 0; lines.size() < 6000; ++i)
            lines += QStringLiteral("line %1\n").arg(i, 4, 10, QLatin1Char('0'));
        QApplication::clipboard()->setText(lines);
        input->paste();
        const QString kept = input->getNoClearText();
        QVERIFY2(kept.size() <= 5000 && kept.size() > 4980, qPrintable(QString::number(kept.size())));
        QString pastedForm = lines;
        pastedForm.replace(QLatin1Char('\n'), QStringLiteral("<br/>"));
        QVERIFY(pastedForm.startsWith(kept));
        QVERIFY(!input->toPlainText().contains(QStringLiteral("r/>")));
        QVERIFY(!input->toPlainText().contains(QLatin1Char('<')));
        QCOMPARE(input->textCursor().position(), input->document()->characterCount() - 1);
        input->clear();

        // With the notes tab selected a chosen emoticon stays out of the chat input.
        panel.findChild<QPushButton *>(QStringLiteral("noteButton"))->click();
        QVERIFY(QMetaObject::invokeMethod(&panel, "addFace", Q_ARG(QString, QStringLiteral("[smile]"))));
        QVERIFY(input->toPlainText().isEmpty());
        panel.findChild<QPushButton *>(QStringLiteral("chatButton"))->click();
        QVERIFY(QMetaObject::invokeMethod(&panel, "addFace", Q_ARG(QString, QStringLiteral("[smile]"))));
        QCOMPARE(input->getNoClearText(), QStringLiteral("[smile]"));
    }

    void assistantCannotType()
    {
        KyChatWidget panel;
        panel.setMyselfRole(4);
        QVERIFY(!panel.findChild<KyChatTextInput *>(QStringLiteral("textEdit"))->isEnabled());
        QVERIFY(!panel.findChild<QWidget *>(QStringLiteral("faceButton"))->isEnabled());
        panel.setMyselfRole(1);
        QVERIFY(panel.findChild<KyChatTextInput *>(QStringLiteral("textEdit"))->isEnabled());
    }

    void grabOfThePanel()
    {
        KyChatWidget panel;
        panel.resize(336, 560);
        panel.setMyselfSessionId(QStringLiteral("t1"));
        panel.setMyselfRole(1);
        panel.setMyselfNickName(QStringLiteral("Ms Lin"));
        panel.show();
        // The page's web view comes one turn after the first paint, then its page.
        QTRY_VERIFY_WITH_TIMEOUT(browser(&panel)->isPageReady(), 20000);
        int minute = 0;
        auto add = [&](int type, const QString &id, const QString &nick, const QString &text) {
            KyChatInfo info;
            info.setType(KyChatInfo::Type(type));
            info.setId(id);
            info.setNickName(nick);
            info.setTimestamp(1600000000 + 60 * minute++);
            info.setMessage(text);
            panel.onReciverMessage(info);
        };
        add(2, QString(), QString(), QStringLiteral("Tom entered the classroom"));
        add(0, QStringLiteral("s1"), QStringLiteral("Tom"), QStringLiteral("Good morning! Can you hear me?"));
        add(0, QStringLiteral("t1"), QStringLiteral("Ms Lin"), QStringLiteral("Yes, loud and clear.<br/>Open page 3, please."));
        add(0, QStringLiteral("s1"), QStringLiteral("Tom"), QStringLiteral("<b>Done</b> & ready [smile]"));
        QTRY_COMPARE(lines(&panel).size(), 4);
        auto *input = panel.findChild<KyChatTextInput *>(QStringLiteral("textEdit"));
        input->insertPlainText(QStringLiteral("Great "));
        input->addFace(QStringLiteral("[laugh]"));
        input->addFace(QStringLiteral("[heart]"));
        QTest::qWait(300);

        const QString dir = QStringLiteral(KY_BUILD_DIR "/grabs/userchat");
        QVERIFY(QDir().mkpath(dir));
        const QImage shot = panel.grab().toImage();
        QVERIFY(shot.save(dir + QStringLiteral("/chatpanel.png")));
        // The own bubble is green on the right half, the other's white on the left.
        bool green = false;
        for (int y = 0; y < 300 && !green; ++y)
            for (int x = panel.width() / 2; x < panel.width() && !green; ++x)
                green = shot.pixelColor(x, y) == QColor(0x03, 0xc3, 0x86);
        QVERIFY(green);

        auto *popup = new KyFacesWidget(&panel);
        popup->move(panel.mapToGlobal(QPoint(20, 200)));
        popup->show();
        QVERIFY(QTest::qWaitForWindowExposed(popup));
        QTest::qWait(100);
        QVERIFY(popup->grab().save(dir + QStringLiteral("/faces.png")));
        qInfo("grabs in %s", qPrintable(dir));
    }

    // A face picked from the pop-up goes into the input and the input has the keys
    // again: Enter sends. The input needs no focus of its own before (the user went
    // to the faces first), and the pop-up's grid keeps none after it closes.
    void pickedFaceLeavesTheKeysToTheInput()
    {
        KyChatWidget panel;
        panel.resize(336, 520);
        panel.setMyselfSessionId(QStringLiteral("u1"));
        panel.setMyselfRole(2);
        panel.show();
        panel.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&panel));
        QTRY_VERIFY_WITH_TIMEOUT(browser(&panel)->isPageReady(), 20000);
        auto *input = panel.findChild<KyChatTextInput *>(QStringLiteral("textEdit"));
        input->clearFocus();
        QSignalSpy sent(&panel, SIGNAL(sendMessage(QString)));
        for (int round = 0; round < 2; ++round) {
            QTest::mouseClick(panel.findChild<QWidget *>(QStringLiteral("faceButton")), Qt::LeftButton);
            KyFacesWidget *popup = panel.findChild<KyFacesWidget *>();
            QVERIFY(popup);
            QVERIFY(QTest::qWaitForWindowExposed(popup));
            QTRY_VERIFY(!popup->findChildren<KyFaceLabel *>().isEmpty());
            QTest::mouseClick(popup->findChildren<KyFaceLabel *>().first(), Qt::LeftButton);
            QTRY_VERIFY(!popup->isVisible());
            QTRY_VERIFY2(QApplication::focusWidget() == input,
                         QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "no focus");
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QCOMPARE(sent.count(), round + 1);
            QVERIFY(input->toPlainText().isEmpty());
        }
    }

    // Emoticon shortcuts of the index come back as their pictures from "/faces/", with
    // the index's tooltips; unknown brackets and markup stay text.
    void emoticonsShowAsPictures()
    {
        KyChatWidget panel;
        panel.resize(336, 520);
        panel.setMyselfSessionId(QStringLiteral("u1"));
        panel.setMyselfRole(2);
        panel.show();
        QTRY_VERIFY_WITH_TIMEOUT(browser(&panel)->isPageReady(), 20000);
        KyChatInfo info;
        info.setId(QStringLiteral("p2"));
        info.setNickName(QStringLiteral("Bob"));
        info.setTimestamp(1600000000);
        info.setMessage(QStringLiteral("hi [smile][cool] [nosuch] <img src=x>[sleep]<br/>[cry]"));
        panel.onReciverMessage(info);
        QTRY_COMPARE(lines(&panel).size(), 1);
        QCOMPARE(lines(&panel).at(0).toArray(), line("line", "Bob", "hi <IMG><IMG> [nosuch] <img src=x><IMG><BR><IMG>"));
        const QString faces = WebTest::eval(view(&panel), QStringLiteral(
            "JSON.stringify(Array.prototype.map.call(document.querySelectorAll('.bubble img'), function (i) {"
            "  return [i.getAttribute('src'), i.title, i.alt]; }))")).toString();
        QCOMPARE(QJsonDocument::fromJson(faces.toUtf8()).array(),
                 (QJsonArray{QJsonArray{"../faces/0/f001.gif", QString::fromUtf8("\xe5\xbe\xae\xe7\xac\x91"), "[smile]"},
                             QJsonArray{"../faces/0/f007.gif", QString::fromUtf8("\xe9\x85\xb7"), "[cool]"},
                             QJsonArray{"../faces/0/f010.gif", QString::fromUtf8("\xe5\x9b\xb0\xe4\xba\x86"), "[sleep]"},
                             QJsonArray{"../faces/0/f012.gif", QString::fromUtf8("\xe5\xa4\xa7\xe5\x93\xad"), "[cry]"}}));
        // The pictures are there and drawn.
        QTRY_COMPARE(WebTest::eval(view(&panel), QStringLiteral(
                         "Array.prototype.every.call(document.querySelectorAll('.bubble img'),"
                         " function (i) { return i.complete && i.naturalWidth > 0; })")).toBool(), true);
        const QString dir = QStringLiteral(KY_BUILD_DIR "/grabs/userchat");
        QVERIFY(QDir().mkpath(dir));
        QVERIFY(panel.grab().save(dir + QStringLiteral("/emoticons.png")));
    }

    // A long list keeps every line in order and stays scrolled to its end (the page
    // scrolls once a frame, and keeps its lines in blocks).
    void longListStaysAtItsEnd()
    {
        KyChatWidget panel;
        panel.resize(336, 520);
        panel.setMyselfSessionId(QStringLiteral("u1"));
        panel.show();
        QTRY_VERIFY_WITH_TIMEOUT(browser(&panel)->isPageReady(), 20000);
        for (int i = 0; i < 250; ++i) {
            KyChatInfo info;
            info.setId(QStringLiteral("p2"));
            info.setNickName(QStringLiteral("Bob"));
            info.setMessage(QStringLiteral("line %1").arg(i));
            panel.onReciverMessage(info);
        }
        QTRY_COMPARE(lines(&panel).size(), 250);
        const QJsonArray all = lines(&panel);
        for (int i = 0; i < all.size(); ++i)
            QCOMPARE(all.at(i).toArray().at(2).toString(), QStringLiteral("line %1").arg(i));
        QVERIFY(WebTest::waitFor(view(&panel), QStringLiteral("document.body.scrollHeight > window.innerHeight * 4 && "
                                                              "window.scrollY + window.innerHeight >= "
                                                              "document.body.scrollHeight - 1")));
    }

    // A message written while the link is down shows that it waits, until the room,
    // joined again, has another member to pass it to: then it goes out and the mark
    // goes away.
    void heldMessageShowsItWaitsUntilItGoesOut()
    {
        KyChatWidget panel;
        QVERIFY(showSendingPanel(panel));
        const auto sentToTheRoom = [this](const char *event) {
            return SignalTest::events(m_svc, QStringLiteral("/teko"), QLatin1String(event));
        };
        const int chats = sentToTheRoom("chat_event").size();
        const int asked = sentToTheRoom("get_group_members_event").size();
        QVERIFY(SignalTest::stopServer(m_svc));
        QTRY_VERIFY_WITH_TIMEOUT(!KySignalHandle::instance()->isLogin(), 15000);
        auto *input = panel.findChild<KyChatTextInput *>(QStringLiteral("textEdit"));
        input->setFocus();
        QTest::keyClicks(input, QStringLiteral("held for the room"));
        QTest::keyClick(input, Qt::Key_Return);
        QTRY_COMPARE(lines(&panel).size(), 1);
        QTRY_COMPARE(lines(&panel).at(0).toArray(), line("line own pending", "me", "held for the room"));
        QCOMPARE(WebTest::eval(view(&panel), QStringLiteral("document.querySelector('.line.pending .wait').textContent"))
                     .toString(),
                 QStringLiteral("Waiting to be sent"));
        const QString dir = QStringLiteral(KY_BUILD_DIR "/grabs/userchat");
        QVERIFY(QDir().mkpath(dir));
        QVERIFY(panel.grab().save(dir + QStringLiteral("/waiting.png")));
        QVERIFY(SignalTest::startServer(m_svc));
        QTRY_VERIFY_WITH_TIMEOUT(KySignalHandle::instance()->isLogin(), 30000);
        // Joined again, and alone: the line still waits.
        QSignalSpy responses(KySignalHandle::instance(), &KySignalHandle::sigSignalResponse);
        QVERIFY(SignalTest::emitEvent(m_svc, QStringLiteral("join_group_event"), {QJsonObject{{"status", 0}}}));
        QTRY_VERIFY(std::any_of(responses.cbegin(), responses.cend(), [](const QList<QVariant> &r) {
            return r.at(0).value<KySignalEventType>() == SIGNAL_JOIN_GROUP;
        }));
        // It asked who is in the room.
        QTRY_COMPARE(sentToTheRoom("get_group_members_event").size(), asked + 1);
        QCOMPARE(sentToTheRoom("chat_event").size(), chats);
        QCOMPARE(lines(&panel).at(0).toArray(), line("line own pending", "me", "held for the room"));
        // Another member arrives: out it goes, once.
        QVERIFY(SignalTest::emitEvent(m_svc, QStringLiteral("other_join_group_event"),
                                      {QJsonObject{{"status", 0},
                                                   {"content", QJsonObject{{"ppId", "p2"}, {"nickNameExt", "Bob"},
                                                                           {"type", 6}}}}}));
        QTRY_COMPARE(sentToTheRoom("chat_event").size(), chats + 1);
        QVERIFY(QJsonDocument(sentToTheRoom("chat_event").last().toObject()).toJson().contains("held for the room"));
        QTRY_COMPARE(lines(&panel).at(0).toArray(), line("line own", "me", "held for the room"));
        QCOMPARE(WebTest::eval(view(&panel), QStringLiteral("document.querySelectorAll('.wait').length")).toInt(), 0);
    }

    // A message written while the link is down waits for the room; when the client
    // gives up the connection instead, the line is marked as not sent.
    void unsentMessageIsMarked()
    {
        KyChatWidget panel;
        QVERIFY(showSendingPanel(panel));
        QVERIFY(SignalTest::stopServer(m_svc));
        QTRY_VERIFY_WITH_TIMEOUT(!KySignalHandle::instance()->isLogin(), 15000);
        auto *input = panel.findChild<KyChatTextInput *>(QStringLiteral("textEdit"));
        input->setFocus();
        QTest::keyClicks(input, QStringLiteral("are you there"));
        QTest::keyClick(input, Qt::Key_Return);
        QTRY_COMPARE(lines(&panel).size(), 1);
        QTRY_COMPARE(lines(&panel).at(0).toArray(), line("line own pending", "me", "are you there"));
        KySignalHandle::instance()->quit();
        QTRY_COMPARE(lines(&panel).at(0).toArray(), line("line own failed", "me", "are you there"));
        QCOMPARE(WebTest::eval(view(&panel), QStringLiteral("document.querySelector('.line.failed .state').textContent"))
                     .toString(),
                 QStringLiteral("Not sent"));
        QCOMPARE(WebTest::eval(view(&panel), QStringLiteral("document.querySelectorAll('.wait').length")).toInt(), 0);
        QVERIFY(SignalTest::startServer(m_svc));
        const QString dir = QStringLiteral(KY_BUILD_DIR "/grabs/userchat");
        QVERIFY(QDir().mkpath(dir));
        QVERIFY(panel.grab().save(dir + QStringLiteral("/notsent.png")));
    }

    void cleanupTestCase()
    {
        KySignalHandle::instance()->quit();
        QTest::qWait(200);
    }
};

KY_WEBTEST_MAIN(TestChatPanel)
#include "tst_chatpanel.moc"
