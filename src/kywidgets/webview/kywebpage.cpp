#include "kywebpage.h"

#include <QDebug>
#include <QMetaEnum>
#include <QUrl>

KyWebPage::KyWebPage(QObject *parent)
    : QWebEnginePage(parent)
{
}

void KyWebPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message,
                                         int lineNumber, const QString &sourceID)
{
    const QMetaEnum levels = QMetaEnum::fromType<QWebEnginePage::JavaScriptConsoleMessageLevel>();
    // Page addresses may carry credentials in their query: the log gets the rest.
    qDebug() << levels.valueToKey(level) << message << lineNumber
             << QUrl(sourceID).toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery);
}

bool KyWebPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
}
