#pragma once

#include "kywidgets_export.h"
#include "uicommon/kybasemessbox.h"

class QLabel;

// Tells the teacher that the student's computer cannot build the chosen line.
class KYWIDGETS_EXPORT VendorSwitchMessageTips : public KYBaseMessBox
{
    Q_OBJECT
public:
    explicit VendorSwitchMessageTips(QWidget *parent = nullptr);

    void ShowTips();

protected slots:
    void OnBtIknowClicked();

private:
    QWidget *m_textPanel = nullptr;
    QLabel *m_text = nullptr;
};
