#pragma once

#include "kywidgets_export.h"

#include <QList>
#include <QWidget>

class QButtonGroup;
class QIntValidator;
class QLabel;
class QPushButton;
class Ui_PagenatorWidget;

// The page bar under the document area: numbered page buttons with gap marks,
// previous/next, two zoom buttons and a page-number edit with a jump button.
// A user's choice locks the bar until the owner confirms the page with setPagenator.
class KYWIDGETS_EXPORT PagenatorWidget : public QWidget
{
    Q_OBJECT
public:
    explicit PagenatorWidget(QWidget *parent = nullptr);
    ~PagenatorWidget() override;

    // total pages, page to select, whether this is a user's choice (lock and emit).
    void setPagenator(int total, int current, bool lock);
    void setZoomVisible(bool visible);
    bool pageValid(QString &text);

signals:
    void currentPageChanged(int page);
    void zoomSmall();
    void zoomBig();

public slots:
    void onButtonClicked(int page);
    void previous();
    void next();

private slots:
    void on_pageEdit_returnPressed();
    void on_pushButtonGoto_clicked();
    void on_pageEdit_textChanged(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void buildButtons(int count);
    void changePage(int page, bool lock);
    void updateUI();
    QPushButton *shownButton(int page) const;
    int checkedId() const;
    void jumpToEdited();

    Ui_PagenatorWidget *form = nullptr;
    int total = 50;
    int current = 0;
    QIntValidator *validator = nullptr;
    QLabel *gapAfterFirst = nullptr;
    QLabel *gapBeforeLast = nullptr;
    QButtonGroup *buttonGroup = nullptr;
    QList<QPushButton *> pageButtons;
};
