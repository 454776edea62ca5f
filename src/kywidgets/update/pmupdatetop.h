#pragma once

#include "kywidgets_export.h"

#include <QWidget>

class QStackedWidget;
class DynamicWidget;
class MToolButton;
class RotateWidget;

// Upper pane of the update windows: title row with the close button over a picture
// per state (checking, up to date, new version, downloading).
class KYWIDGETS_EXPORT PmUpdateTop : public QWidget
{
    Q_OBJECT
public:
    explicit PmUpdateTop(QWidget *parent = nullptr);

    void checkUpdate();
    void noUpdate();
    void findUpdate(bool must);
    void downUpdate(bool must);
    void finishedDownUpdate();

    int currentPage() const;

signals:
    void closeWidget();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void initUI();
    void initConnects();

    QStackedWidget *m_stack = nullptr;
    RotateWidget *m_scan = nullptr;
    DynamicWidget *m_download = nullptr;
    MToolButton *m_closeButton = nullptr;
};
