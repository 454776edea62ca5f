#include "kywebpage.h"

#include <QDebug>
#include <QMetaEnum>

KyWebPage::KyWebPage(QObject *parent)
    : QWebEnginePage(parent)
{
}

void KyWebPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message,
                                         int lineNumber, const QString &sourceID)
{
    const QMetaEnum levels = QMetaEnum::fromType<QWebEnginePage::JavaScriptConsoleMessageLevel>();
    qDebug() << levels.valueToKey(level) << message << lineNumber << sourceID;
}

bool KyWebPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
}
