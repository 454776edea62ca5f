#pragma once

#include "kywidgets_export.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

// The object a page reaches through the web channel under the name "pomi". Each
// slot takes one text from the page; the results go out as signals on the GUI thread.
// A page is outside input: each text is cut to maxTextLength characters before it is
// logged or passed on, calls beyond maxCallsPerSecond in one second are dropped, and
// while the view has closed the handle (a page it does not trust) every call is.
class KYWIDGETS_EXPORT KyWebviewHandle : public QObject
{
    Q_OBJECT
public:
    static constexpr int maxTextLength = 64 * 1024;
    static constexpr int maxCallsPerSecond = 200;

    explicit KyWebviewHandle(QObject *parent = nullptr);

    // Whether calls from the page are taken at all.
    void setOpen(bool open);
    bool isOpen() const { return m_open; }

    // The text cut to maxTextLength characters (never in the middle of a character).
    static QString cut(const QString &text);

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

private:
    // Counts the call and cuts its text; false when the call is to be dropped.
    bool admit(const char *slot, QString &data);

    bool m_open = true;
    QElapsedTimer m_window;
    int m_callsInWindow = 0;
    int m_droppedInWindow = 0;
};
