#pragma once

#include "kywidgets_export.h"

#include <QDateTime>
#include <QSize>
#include <QWidget>

class KyWebView;

// The evaluation form of the lesson service in a thin frame.
class KYWIDGETS_EXPORT KYAppraiseView : public QWidget
{
    Q_OBJECT
public:
    explicit KYAppraiseView(const QString &url, QWidget *parent = nullptr);

    void reload();
    void setSize(const QSize &size);
    KyWebView *webView() const { return m_view; }

    // Whether the evaluation after a lesson ending at `end` is due by the server clock:
    // on the lesson's day, from 899 seconds before its end on.
    static bool canShow(const QDateTime &end);

signals:
    void closeAppraise();
    void loadError();

private:
    KyWebView *m_view = nullptr;
};
