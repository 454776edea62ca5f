/*
 * Declares a thumbnail widget that paints itself and a strip that arranges such widgets in a list.
 * The strip sets each thumbnail's index, mark and close button, and the thumbnail answers with
 * signals that carry its index; towards the outside the strip speaks in page ids. Snapshots go in
 * through itemImageChanged() and end at the current thumbnail.
 */
#pragma once

#include "kywidgets_export.h"
#include "uicommon/basestylewidget.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QWidget>

class MToolButton;
class QHBoxLayout;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTimer;
class QVBoxLayout;

// One thumbnail of the strip: the last snapshot of a page with its number at the
// top left and a close button at the top right.
class KYWIDGETS_EXPORT KyThumbnailItem : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QColor normalColor READ normalColor WRITE setNormalColor)
    Q_PROPERTY(QColor hoverColor READ hoverColor WRITE setHoverColor)
    Q_PROPERTY(QColor prssedColor READ prssedColor WRITE setPressedColor)
    Q_PROPERTY(QColor clickedNormalColor READ clickedNormalColor WRITE setClickedNormalColor)
    Q_PROPERTY(QColor clickedHoverColor READ clickedHoverColor WRITE setClickedHoverColor)
    Q_PROPERTY(QColor clickedPrssedColor READ clickedPrssedColor WRITE setClickedPressedColor)
public:
    explicit KyThumbnailItem(QWidget *parent = nullptr);

    void setImage(const QImage &image);
    void setIndex(int index);
    int index() const { return m_index; }
    void selected(bool selected);
    bool isSeleted() const;
    void setCloseVisable(bool visible);
    QColor getColor() const;
    QPixmap picture() const { return m_picture; }

    // The colours are properties so that a style sheet can set them through qproperty- entries;
    // until they are set they are invalid colours.
    QColor normalColor() const { return m_normalColor; }
    void setNormalColor(const QColor &color) { m_normalColor = color; }
    QColor hoverColor() const { return m_hoverColor; }
    void setHoverColor(const QColor &color) { m_hoverColor = color; }
    QColor prssedColor() const { return m_pressedColor; }
    void setPressedColor(const QColor &color) { m_pressedColor = color; }
    QColor clickedNormalColor() const { return m_clickedNormalColor; }
    void setClickedNormalColor(const QColor &color) { m_clickedNormalColor = color; }
    QColor clickedHoverColor() const { return m_clickedHoverColor; }
    void setClickedHoverColor(const QColor &color) { m_clickedHoverColor = color; }
    QColor clickedPrssedColor() const { return m_clickedPressedColor; }
    void setClickedPressedColor(const QColor &color) { m_clickedPressedColor = color; }

    void initConnects();

signals:
    void clicked(int index);
    void doubleClicked(int index);
    // A slot may remove the thumbnail, but has to defer its deletion, since the thumbnail is still
    // sending.
    void closeItem(int index);

private slots:
    void onClose();
    void onClickedTimeOut();
    void onUpdateTimeout();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    QPixmap m_picture;
    // 0 at rest, 1 under the pointer, 2 pressed or just selected; getColor() reads it for the
    // edge.
    int m_state = 0;
    // Starts at 0 and becomes 1 with the first left press, which switches to the clicked colours.
    int m_colorSet = 0;
    // Row in the strip, counted from 0; it has to follow each removal, since the strip finds the
    // item by it.
    int m_index = 0;
    QPushButton *m_numberButton = nullptr;
    MToolButton *m_closeButton = nullptr;
    QTimer *m_clickTimer = nullptr;
    // Remembers whether hovering may bring the close button back; false for the only page left.
    bool m_closeAllowed = true;
    bool m_selected = false;
    QColor m_frameColor = Qt::white;
    QColor m_normalColor;
    QColor m_hoverColor;
    QColor m_pressedColor;
    QColor m_clickedNormalColor;
    QColor m_clickedHoverColor;
    QColor m_clickedPressedColor;
    // True from a left press until the unfreeze timer ends; setImage() drops pictures meanwhile.
    bool m_freeze = false;
    QTimer *m_unfreezeTimer = nullptr;
};

struct Ui_KyThumbnailList
{
    QVBoxLayout *verticalLayout = nullptr;
    QHBoxLayout *horizontalLayout_3 = nullptr;
    QListWidget *listWidget = nullptr;

    void setupUi(QWidget *form);
};

// The strip of page thumbnails beside the classroom's document area. It knows the
// pages by their ids only: a pressed thumbnail reports its id, its close button asks
// for the page to be closed.
class KYWIDGETS_EXPORT KyThumbnailList : public BaseStyleWidget
{
    Q_OBJECT
public:
    explicit KyThumbnailList(QWidget *parent = nullptr);
    ~KyThumbnailList() override;

    void itemImageChanged(const QImage &image);
    void updateSelectedStatus(const KyThumbnailItem *item);
    void removeItem(const QString &id);
    void removeAllItems();
    void updateCloseStatus();
    void initConnects();

    QListWidget *listWidget() const { return form->listWidget; }
    QList<KyThumbnailItem *> thumbnails() const { return m_items; }

signals:
    void itemClicked(QString id);
    void itemRemove(QString id);

public slots:
    void addWidgetListItem(QString id);

private slots:
    void onItemClicked(int index);
    void onItemRemove(int index);
    void onCurrentItemChanged(QListWidgetItem *current, QListWidgetItem *previous);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    Ui_KyThumbnailList *form = nullptr;
    // Finds the thumbnail of a list item; an entry is removed before its item is deleted, so no
    // key dangles.
    QHash<QListWidgetItem *, KyThumbnailItem *> m_itemHash;
    // The same thumbnails in row order: position i here is row i of the list.
    QList<KyThumbnailItem *> m_items;
    // Size for new rows, 0 until the first resize; resizeEvent() derives it from the strip's
    // width.
    int m_itemWidth = 0;
    int m_itemHeight = 0;
};
