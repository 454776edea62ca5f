#pragma once

#include "kychatinfo.h"
#include "kywidgets_export.h"

#include <QStringList>
#include <QWidget>

class KyWebView;

// The chat's message list: the local page "/chatroom/chat-room.html", fed one JSON
// object per message through its function pomiChat.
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
    KyWebView *webView() const { return m_view; }

private slots:
    void onLoadFinished();

private:
    void run(const QString &script);

    QString m_myselfId;
    bool m_isLayout1280 = false;
    KyWebView *m_view = nullptr;
    // Lines that came before the page was ready; they go in once it is.
    bool m_pageReady = false;
    int m_lines = 0;
    QStringList m_waiting;
};
