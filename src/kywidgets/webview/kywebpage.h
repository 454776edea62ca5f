#pragma once

#include "kywidgets_export.h"

#include <QList>
#include <QNetworkRequest>
#include <QUrl>
#include <QWebEnginePage>

class QWebChannel;

// The page object of every embedded browser: logs what the page writes to its console.
// With trusted origins set, the page's web channel is given only to pages of those
// origins, nothing a page of another origin writes is logged, and, when asked, a page
// that has the channel neither leaves for another origin nor frames one.
class KYWIDGETS_EXPORT KyWebPage : public QWebEnginePage
{
    Q_OBJECT
public:
    explicit KyWebPage(QObject *parent = nullptr);

    // The channel that trusted pages get (the page does not own it).
    void setTrustedChannel(QWebChannel *channel);
    // The origins (scheme, host, port) of the given addresses; none: every page is trusted.
    void setTrustedOrigins(const QList<QUrl> &addresses);
    void setLoadsTrustedOnly(bool only);
    bool loadsTrustedOnly() const { return m_trustedOnly; }
    bool isTrusted(const QUrl &url) const;
    // Whether the page's last failed load was a navigation this page refused (the page
    // shown is still the one before); reading it clears it.
    bool takeRefusedNavigation();

    // Scheme, host and port of an address, the port filled in from the scheme.
    static QUrl originOf(const QUrl &url);

signals:
    void openUrl(QUrl request);
    void openUrl(QNetworkRequest request);

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message, int lineNumber,
                                  const QString &sourceID) override;
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;

private:
    QWebChannel *m_channel = nullptr;
    QList<QUrl> m_origins;
    bool m_trustedOnly = false;
    bool m_refusedNavigation = false;
    QUrl m_navigationUrl; // of the last page navigation let through
};
