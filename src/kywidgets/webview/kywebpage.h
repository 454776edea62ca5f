#pragma once

#include "kywidgets_export.h"

#include <QNetworkRequest>
#include <QUrl>
#include <QWebEnginePage>

// The page object of every embedded browser: logs what the page writes to its console.
class KYWIDGETS_EXPORT KyWebPage : public QWebEnginePage
{
    Q_OBJECT
public:
    explicit KyWebPage(QObject *parent = nullptr);

signals:
    void openUrl(QUrl request);
    void openUrl(QNetworkRequest request);

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message, int lineNumber,
                                  const QString &sourceID) override;
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
};
