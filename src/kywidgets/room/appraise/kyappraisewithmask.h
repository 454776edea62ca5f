#pragma once

#include "kywidgets_export.h"

#include <QDateTime>
#include <QDialog>

class KYAppraiseView;
class QLightBoxWidget;

// The full-screen evaluation: dims the screen and centres the form on it. The user
// cannot close it; it closes when the page asks, or when the user skips a page that
// did not load.
class KYWIDGETS_EXPORT KYAppraiseWithMask : public QDialog
{
    Q_OBJECT
public:
    explicit KYAppraiseWithMask(QWidget *parent = nullptr);

    // Loads `url` with "&ActiveWritten=" and true (after class) or false (before class).
    void addAppraiseView(bool activeWritten, const QString &url, int unused = 0);
    bool canShow(const QDateTime &end) const;

signals:
    void closeAppraise();

private slots:
    void onCloseAppraise();
    void onViewLoadError();

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;
    void showEvent(QShowEvent *event) override;

private:
    QLightBoxWidget *m_lightBox = nullptr;
    KYAppraiseView *m_view = nullptr;
    double m_scaleX = 1.0;
    double m_scaleY = 1.0;
    bool m_closeAllowed = false;
};
