#pragma once

#include "kywidgets_export.h"

#include <QObject>
#include <QString>

// The object a page reaches through the web channel under the name "pomi". Each
// slot takes one text from the page; the results go out as signals on the GUI thread.
class KYWIDGETS_EXPORT KyWebviewHandle : public QObject
{
    Q_OBJECT
public:
    explicit KyWebviewHandle(QObject *parent = nullptr);

signals:
    void pageChanged(int page, int step, int count);
    void pptLoaded();
    void penActionChanged(QString data);
    void paintLive(QString data);
    void actionLive(QString data);
    void penInit();
    void penActionLiveChanged(QString data);
    void closeAppraise();

public slots:
    void pptChanged(QString data);
    void pptPaint(QString data);
    void pptPaintLive(QString data);
    void pomiActionLive(QString data);
    void kaiAction(QString data);
};
