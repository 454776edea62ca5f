/*
 * Declares a message box that can be driven in two ways: callers may build one, fill it through
 * the setters and run it, or use a static call that takes the texts and buttons and hands back the
 * result as an int. Buttons come in two families, flag-valued standard ones and free-text custom
 * ones, held in separate containers. What the returned number means depends on the family used: a
 * click on Ok gives 1024, while a click on the first custom button gives 0.
 */
#pragma once

#include "basedialog.h"
#include "kywidgets_export.h"

#include <QHash>

class QLabel;

// The system's message box: a fixed 400 x 200 box with one message label and
// standard or custom buttons. A run ends with the clicked standard button's value,
// the clicked custom button's index, 512 for Escape / Control+"." / a window close,
// or -1 for the title band's close button.
class KYWIDGETS_EXPORT PmMessageBox : public BaseDialog
{
    Q_OBJECT
public:
    // The values equal those of QMessageBox::StandardButton. Each button has its own bit, so
    // several fit into one flags value: Ok | Cancel is 0x00400400. The lowest bit in use is 0x400,
    // which keeps ClosedResult (512, or 0x200) apart from the standard buttons.
    enum PmStandardButton {
        NoButton = 0x00000000,
        Ok = 0x00000400,
        Save = 0x00000800,
        SaveAll = 0x00001000,
        Open = 0x00002000,
        Yes = 0x00004000,
        YesToAll = 0x00008000,
        No = 0x00010000,
        NoToAll = 0x00020000,
        Abort = 0x00040000,
        Retry = 0x00080000,
        Ignore = 0x00100000,
        Close = 0x00200000,
        Cancel = 0x00400000,
        Discard = 0x00800000,
        Help = 0x01000000,
        Apply = 0x02000000,
        Reset = 0x04000000,
        RestoreDefaults = 0x08000000,
        // Bounds of the bit range: shifting left from 0x400 up to 0x08000000 visits the 18 buttons
        // in turn.
        FirstButton = Ok,
        LastButton = RestoreDefaults,
        YesAll = YesToAll,
        NoAll = NoToAll
    };
    Q_DECLARE_FLAGS(PmStandardButtons, PmStandardButton)
    Q_FLAG(PmStandardButtons)

    enum Icon { NoIcon = 0, Information = 1, Warning = 2, Critical = 3, Question = 4 };
    Q_ENUM(Icon)

    // Result of a run ended by Escape, Control+"." or closing the window.
    static constexpr int ClosedResult = 512;

    explicit PmMessageBox(QWidget *parent = nullptr);
    PmMessageBox(Icon icon, const QString &title, const QString &text, QWidget *parent = nullptr);

    void setIcon(Icon icon);
    void setText(const QString &text);
    void setLabelWidth(int width);
    void addStandardButton(PmStandardButtons buttons);
    void addCustomButton(const QString &text);
    void setDefaultButton(PmStandardButton button);
    void setDefaultButton(QPushButton *button);
    // A literal 0 picks this overload and is taken as an index, while nullptr picks the pointer
    // overload.
    void setDefaultButton(int index);

    static int information(QWidget *parent, const QString &title, const QString &text,
                           PmStandardButtons buttons = Ok, PmStandardButton defaultButton = NoButton);
    static int warning(QWidget *parent, const QString &title, const QString &text,
                       PmStandardButtons buttons = Ok, PmStandardButton defaultButton = NoButton);
    static int critical(QWidget *parent, const QString &title, const QString &text,
                        PmStandardButtons buttons = Ok, PmStandardButton defaultButton = NoButton);
    // The type of the fourth argument chooses the family: flags select the calls above, a string
    // selects these. With three arguments the flags version is taken, since firstButton has no
    // default.
    static int information(QWidget *parent, const QString &title, const QString &text,
                           const QString &firstButton, const QString &secondButton = QString(),
                           int defaultButton = 0);
    static int warning(QWidget *parent, const QString &title, const QString &text,
                       const QString &firstButton, const QString &secondButton = QString(),
                       int defaultButton = 0);
    static int critical(QWidget *parent, const QString &title, const QString &text,
                        const QString &firstButton, const QString &secondButton = QString(),
                        int defaultButton = 0);

public slots:
    void reject() override;

private slots:
    void onButtonClicked();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void initUI();
    void createButton(PmStandardButton which);
    QString cancelRoleName(const QString &text) const;
    static int runStandard(QWidget *parent, Icon icon, const QString &title, const QString &text,
                           PmStandardButtons buttons, PmStandardButton defaultButton);
    static int runCustom(QWidget *parent, Icon icon, const QString &title, const QString &text,
                         const QString &firstButton, const QString &secondButton, int defaultButton);
    static int runAndDelete(PmMessageBox *box);

    QHash<PmStandardButton, QPushButton *> m_standardButtons;
    QList<QPushButton *> m_customButtons;
    QLabel *m_messageLabel = nullptr;
};

// Has to stand outside the class. Without it Ok | Cancel would be a plain integer, which does not
// convert implicitly to PmStandardButtons.
Q_DECLARE_OPERATORS_FOR_FLAGS(PmMessageBox::PmStandardButtons)
