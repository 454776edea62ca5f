/*
 * Turns chat messages into script calls on a local web page. The first paint schedules createView,
 * which makes the view and loads the page; until onLoadFinished sets m_pageReady, run stores the
 * scripts in m_waiting, and afterwards it hands them straight to the view. Marks travel the same
 * way as lines, so a mark given early still runs after the line it names.
 */
#include "kychatbrowser.h"

#include "kyoption.h"
#include "webview/kyjsliteral.h"
#include "webview/kywebview.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QVBoxLayout>

KyChatBrowser::KyChatBrowser(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

void KyChatBrowser::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    if (m_viewRequested)
        return;
    // Set before the timer fires, so that further paints do not schedule a second call.
    m_viewRequested = true;
    QTimer::singleShot(0, this, &KyChatBrowser::createView);
}

void KyChatBrowser::createView()
{
    if (m_view)
        return;
    m_view = new KyWebView(this);
    m_view->loadUrl(QUrl::fromLocalFile(KyOption::getDataPath() + QStringLiteral("/chatroom/chat-room.html")));
    connect(m_view, &QWebEngineView::loadFinished, this, &KyChatBrowser::onLoadFinished);
    layout()->addWidget(m_view);
}

void KyChatBrowser::setMyselfSessionId(const QString &id)
{
    m_myselfId = id;
}

// Read only when the page finishes loading, so it has to be set before then to take effect.
void KyChatBrowser::setIsLayout1280(bool compact)
{
    m_isLayout1280 = compact;
}

int KyChatBrowser::showMessage(const KyChatInfo &info)
{
    const bool own = info.id() == m_myselfId;
    // Numbers start at 1 and go to the page as msg_id; the mark methods name the line by the same
    // number.
    const int id = ++m_lines;
    QJsonObject line;
    line.insert(QStringLiteral("msg_type"), info.type() == KyChatInfo::UserEnter ? 0 : 1);
    line.insert(QStringLiteral("msg_time"), info.timestamp());
    line.insert(QStringLiteral("msg_source"), own ? 1 : 0);
    line.insert(QStringLiteral("msg_nickname"), own ? tr("me") : info.nickName());
    line.insert(QStringLiteral("msg_text"), info.message());
    line.insert(QStringLiteral("msg_id"), id);
    // The JSON text is run as an object literal; the page shows its texts as text.
    run(QStringLiteral("pomiChat(%1);").arg(KyJs::fromJson(QJsonDocument(line).toJson(QJsonDocument::Compact))));
    return id;
}

void KyChatBrowser::markFailed(int line)
{
    // The text goes in with the last arg(), so a percent sign followed by a digit in it is not
    // taken for a place marker.
    run(QStringLiteral("pomiChatFailed(%1, %2);").arg(line).arg(KyJs::stringLiteral(tr("Not sent"))));
}

void KyChatBrowser::markPending(int line)
{
    run(QStringLiteral("pomiChatPending(%1, %2);").arg(line).arg(KyJs::stringLiteral(tr("Waiting to be sent"))));
}

void KyChatBrowser::markSent(int line)
{
    run(QStringLiteral("pomiChatSent(%1);").arg(line));
}

void KyChatBrowser::run(const QString &script)
{
    if (!m_pageReady) {
        m_waiting << script;
        return;
    }
    m_view->runJsScript(script);
}

void KyChatBrowser::onLoadFinished()
{
    m_pageReady = true;
    // The compact layout is switched on before the stored lines go in.
    if (m_isLayout1280)
        m_view->runJsScript(QStringLiteral("pomiMinimal();"));
    const QStringList waiting = m_waiting;
    m_waiting.clear();
    for (const QString &script : waiting)
        m_view->runJsScript(script);
}
