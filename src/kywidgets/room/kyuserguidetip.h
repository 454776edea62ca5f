#pragma once

#include "kywidgets_export.h"

#include <QWidget>

class Ui_KYUserGuideTip;

// The speech bubble of the first-use guide: the explanation of a step, the step
// counter and the buttons to go on, finish or start again.
class KYWIDGETS_EXPORT KYUserGuideTip : public QWidget
{
    Q_OBJECT
public:
    KYUserGuideTip(bool teacher, QWidget *parent = nullptr);
    ~KYUserGuideTip() override;

    void setStep(int step);
    void setStepCount(int count);
    int getStep();
    void setTipText(const QString &text);
    void setBackgroundImage(const QString &path);

signals:
    void stepChanged(int step);
    void finished();
    void again();

private slots:
    void on_btnNext_clicked();
    void on_btnComplete_clicked();
    void on_btnAgain_clicked();

private:
    Ui_KYUserGuideTip *ui = nullptr;
    int m_stepCount = 4;
    bool teacher = false;
};
