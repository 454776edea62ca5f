#pragma once

#include "kywidgets_export.h"

#include <QWidget>

class QButtonGroup;
namespace Ui {
class ScrawlBar;
}

// The small tool bar shown next to the chosen screenshot rectangle: the tools
// (ids as SCRAWL_TYPE), Cancel (11) and Confirm (12).
class KYWIDGETS_EXPORT ScrawlBar : public QWidget
{
    Q_OBJECT

public:
    enum { CancelId = 11, ConfirmId = 12 };

    explicit ScrawlBar(QWidget *parent = nullptr);
    ~ScrawlBar() override;

    void restore();
    QButtonGroup *buttonGroup() const { return m_group; }

    // Styles a button from a picture holding count states side by side (normal,
    // hover, pressed, disabled); "a.png;b.png" adds a picture for the checked state.
    static void setBorderImage(QWidget *widget, const QString &picture, int count);
    static void setBorderImage(QWidget *widget, const QString &picture, const QString &checkedPicture, int count);

signals:
    void scrawlType(int type);

private slots:
    void onDealScrawlClicked(int id);

private:
    Ui::ScrawlBar *ui = nullptr;
    QButtonGroup *m_group = nullptr;
};
