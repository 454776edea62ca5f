#pragma once

#include "kychatinfo.h"
#include "kywidgets_export.h"

#include <QStringList>
#include <QWidget>

class KyWebView;

// The chat's message list: the local page "/chatroom/chat-room.html", fed one JSON
// object per message through its function pomiChat. Its web view is made one turn
// after the browser is first painted, so that the window around it shows before the
// web engine starts; lines given before then wait with those given before the page
// has loaded.
class KYWIDGETS_EXPORT KyChatBrowser : public QWidget
{
    Q_OBJECT
public:
    explicit KyChatBrowser(QWidget *parent = nullptr);

    void setMyselfSessionId(const QString &id);
    void setIsLayout1280(bool compact);
    // Adds the line; the answer is its number in the list.
    int showMessage(const KyChatInfo &info);
    // Marks a line of the user's own as not sent.
    void markFailed(int line);
    // Marks a line of the user's own as waiting to be sent, and takes the mark away
    // once it went out.
    void markPending(int line);
    void markSent(int line);
    // Null until the browser has been painted once.
    KyWebView *webView() const { return m_view; }
    bool isPageReady() const { return m_pageReady; }

protected:
    void paintEvent(QPaintEvent *event) override;

private slots:
    void onLoadFinished();

private:
    void run(const QString &script);
    void createView();

    QString m_myselfId;
    bool m_isLayout1280 = false;
    KyWebView *m_view = nullptr;
    bool m_viewRequested = false;
    // Lines that came before the page was ready; they go in once it is.
    bool m_pageReady = false;
    int m_lines = 0;
    QStringList m_waiting;
};
