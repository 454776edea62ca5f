#pragma once

#include "kywidgets_export.h"
#include "vendorswitchstate.h"

#include <QWidget>

class QLabel;
class QMovie;
class QPushButton;

// The media line button of the title bar: shows the current line by its display
// name, and a busy animation while a switch runs.
class KYWIDGETS_EXPORT VendorSelectButton : public QWidget
{
    Q_OBJECT
public:
    VendorSelectButton(bool withMenu, int currentLine, QWidget *parent = nullptr);

    void SetCurrentLine(int line);
    void SetSwitchState(VendorSwitchState state, int line);
    // Enables or disables the push button, the name label and the arrow.
    void setEnabled(bool enabled);
    // This platform cannot switch lines: a short message instead of the list.
    void ShowVendorSelectMenu(bool inClass, bool othersInRoom);
    int currentLine() const { return m_currentLine; }

signals:
    void SigVendorSelectBtClicked();
    void SigVendorSelectChange(int nSelectLine);

protected slots:
    void OnBtSelectClicked();
    void OnSelectChange(int nSelectLine);

private:
    void showLineName(int line);

    QPushButton *m_button = nullptr;
    QLabel *m_nameLabel = nullptr;
    QLabel *m_busyLabel = nullptr;
    QLabel *m_arrowLabel = nullptr;
    QMovie *m_movie = nullptr;
    int m_currentLine = 0;
};
