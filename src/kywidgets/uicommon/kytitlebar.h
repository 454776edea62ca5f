/*
 * Declares a title bar whose content can be set through Qt properties or plain setters and whose
 * buttons report through signals. The widgets live in a separate form object reached by pointer,
 * so users of this header need not include the form.
 */
#pragma once

#include "kywidgets_export.h"

#include <QPixmap>
#include <QWidget>

class QAction;
class QMenu;
class QPushButton;
class Ui_KyTitleBar;

// A 40-pixel title bar: icon, title and the buttons refresh, help, menu, setting,
// detect, minimise and close.
class KYWIDGETS_EXPORT KyTitleBar : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString title READ title WRITE setTitle)
    Q_PROPERTY(QPixmap icon READ icon WRITE setIcon)
    Q_PROPERTY(bool closeBtnVisible READ closeBtnVisible WRITE setCloseBtnVisible)
    Q_PROPERTY(bool minimizeBtnVisible READ minimizeBtnVisible WRITE setMinimizeBtnVisible)
    Q_PROPERTY(bool detectBtnVisible READ detectBtnVisible WRITE setDetectBtnVisible)
    Q_PROPERTY(bool settingBtnVisible READ settingBtnVisible WRITE setSettingBtnVisible)
public:
    explicit KyTitleBar(QWidget *parent = nullptr);
    ~KyTitleBar() override;

    QString title() const;
    void setTitle(const QString &title);
    QPixmap icon() const;
    void setIcon(const QPixmap &icon);
    bool closeBtnVisible() const;
    void setCloseBtnVisible(bool visible);
    bool minimizeBtnVisible() const;
    void setMinimizeBtnVisible(bool visible);
    bool detectBtnVisible() const;
    void setDetectBtnVisible(bool visible);
    bool settingBtnVisible() const;
    void setSettingBtnVisible(bool visible);
    bool helpBtnVisible() const;
    void setHelpBtnVisible(bool visible);
    bool menuBtnVisible() const;
    void setMenuBtnVisible(bool visible);
    bool titleIconVisible() const;
    void setTitleIconVisible(bool visible);
    void setRefreshIconVisible(bool visible);
    // The bar connects nothing to this button, so the caller connects to its clicked signal. The
    // constructor hides it until setRefreshIconVisible(true), and the bar keeps ownership.
    QPushButton *getRefreshButton() const;

signals:
    void help();
    void settingBtnClicked();
    void detectBtnClicked();
    void closeWidget();
    void minimizeBtnClicked();
    // Reports the click and nothing more; the receiver decides whether a window closes.
    void closeBtnClicked();

private slots:
    void onMenuBtnClicked();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // Owned by the bar and deleted in its destructor, unlike the menu and actions below, which
    // Qt's parent chain deletes.
    Ui_KyTitleBar *form = nullptr;
    QMenu *m_menu = nullptr;
    QAction *m_settingAction = nullptr;
    QAction *m_detectAction = nullptr;
};
