#pragma once

#include "kywidgets_export.h"
#include "uicommon/cwidgettoppopup.h"

// The list of media lines under the line button; a click picks one.
class KYWIDGETS_EXPORT VendorSelectMenu : public CWidgetTopPopup
{
    Q_OBJECT
public:
    VendorSelectMenu(int currentLine, int rows, QWidget *parent = nullptr);

signals:
    void SigSelectChange(int nSelectLine);

protected slots:
    void OnBtClicked();
};
