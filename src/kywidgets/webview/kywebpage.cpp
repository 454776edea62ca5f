#include "kywebpage.h"

#include <QDebug>
#include <QMetaEnum>
#include <QUrl>
#include <QWebChannel>
#include <QWebEngineHistory>

namespace {

QString originText(const QUrl &url)
{
    return url.toString(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment);
}

} // namespace

QUrl KyWebPage::originOf(const QUrl &url)
{
    QUrl origin;
    const QString scheme = url.scheme().toLower();
    origin.setScheme(scheme);
    origin.setHost(url.host().toLower());
    const int defaultPort = scheme == QLatin1String("https") ? 443 : (scheme == QLatin1String("http") ? 80 : -1);
    origin.setPort(url.port(defaultPort));
    return origin;
}

KyWebPage::KyWebPage(QObject *parent)
    : QWebEnginePage(parent)
{
}

void KyWebPage::setTrustedChannel(QWebChannel *channel)
{
    m_channel = channel;
    setWebChannel(m_origins.isEmpty() || isTrusted(url()) ? channel : nullptr);
}

void KyWebPage::setTrustedOrigins(const QList<QUrl> &addresses)
{
    m_origins.clear();
    for (const QUrl &address : addresses) {
        const QUrl origin = originOf(address);
        if (!origin.host().isEmpty() && !m_origins.contains(origin))
            m_origins << origin;
    }
    setWebChannel(m_origins.isEmpty() || isTrusted(url()) ? m_channel : nullptr);
}

void KyWebPage::setLoadsTrustedOnly(bool only)
{
    m_trustedOnly = only;
}

bool KyWebPage::isTrusted(const QUrl &url) const
{
    if (m_origins.isEmpty())
        return true;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return false;
    return m_origins.contains(originOf(url));
}

bool KyWebPage::takeRefusedNavigation()
{
    const bool refused = m_refusedNavigation;
    m_refusedNavigation = false;
    return refused;
}

void KyWebPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message,
                                         int lineNumber, const QString &sourceID)
{
    // What a page of another origin writes is its own: none of it reaches the log.
    if (!isTrusted(url()))
        return;
    const QMetaEnum levels = QMetaEnum::fromType<QWebEnginePage::JavaScriptConsoleMessageLevel>();
    // Page addresses may carry credentials in their query: the log gets the rest.
    qDebug() << levels.valueToKey(level) << message << lineNumber
             << QUrl(sourceID).toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery);
}

bool KyWebPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    if (!m_origins.isEmpty()) {
        // A frame of its own (about:blank, about:srcdoc) belongs to the page around it.
        const bool trusted = isTrusted(url) || (!isMainFrame && url.scheme() == QLatin1String("about"));
        // A page with the channel stays among the trusted origins, as a page and in its
        // frames. What the client itself loads is loaded, with the channel only when
        // it is trusted; a page without the channel goes where it likes.
        const bool ownLoad = isMainFrame && type == NavigationTypeTyped;
        // The server's redirect of a page on its way (a document host handing its
        // address over to another) is where that page lives now: it is followed, the
        // channel taken away before anything of the other origin is there. It comes
        // before the page it redirects is in the history; a page that is there and
        // sends itself elsewhere by script (a redirect too, for the engine) is
        // leaving, and stays.
        const bool serverRedirect = isMainFrame && type == NavigationTypeRedirect
                                    && history()->currentItem().url() != m_navigationUrl;
        if (!trusted && m_trustedOnly && !ownLoad && !serverRedirect && webChannel()) {
            qWarning() << "page refused, its origin is not trusted:" << originText(url)
                       << (isMainFrame ? "(page)" : "(frame)");
            if (isMainFrame)
                m_refusedNavigation = true;
            return false;
        }
        if (isMainFrame)
            setWebChannel(trusted ? m_channel : nullptr);
    }
    if (!QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame))
        return false;
    if (isMainFrame) {
        m_refusedNavigation = false;
        m_navigationUrl = url;
    }
    return true;
}
