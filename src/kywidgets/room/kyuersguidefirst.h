#pragma once

#include "kywidgets_export.h"

#include <QWidget>

class Ui_KYUersguideFirst;

// The welcome card of the first-use guide: start the tour or skip it.
class KYWIDGETS_EXPORT KYUersguideFirst : public QWidget
{
    Q_OBJECT
public:
    explicit KYUersguideFirst(QWidget *parent = nullptr);
    ~KYUersguideFirst() override;

signals:
    void finished();
    void begin();

private slots:
    void on_btnBegin_clicked();
    void on_btnEnd_clicked();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Ui_KYUersguideFirst *ui = nullptr;
};
