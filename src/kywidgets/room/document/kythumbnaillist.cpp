/*
 * Draws page thumbnails and keeps them in a vertical list where each row stands for one page id. A
 * left press on a thumbnail goes two ways: its clicked signal moves the selection mark, and the
 * same event passes on to the list, whose change of current row reports the page id. Snapshots go
 * to the thumbnail of the list's current row. A thumbnail knows only its row index, so a removal
 * renumbers the rows behind it before itemRemove goes out. The list items, the hash and the
 * ordered list of thumbnails have to change together.
 */
#include "kythumbnaillist.h"

#include "uicommon/mtoolbutton.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const int kUnfreezeMs = 500;
const QColor kSelectedFrame(QStringLiteral("#01c386"));
const int kSelectedMarkWidth = 3;

} // namespace

// ---------------------------------------------------------------- thumbnail

KyThumbnailItem::KyThumbnailItem(QWidget *parent)
    : QWidget(parent)
{
    m_numberButton = new QPushButton(this);
    m_numberButton->setObjectName(QStringLiteral("thumbLabel"));
    m_numberButton->setCheckable(true);
    m_numberButton->setEnabled(false);
    m_numberButton->setFixedSize(34, 20);

    m_closeButton = new MToolButton(this);
    m_closeButton->setPixmap(QPixmap(QStringLiteral(":/btn/btn_off.png")), 4);
    m_closeButton->hide();

    auto *top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 2, 0);
    top->setSpacing(0);
    top->addWidget(m_numberButton);
    top->addStretch();
    top->addWidget(m_closeButton);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(top);
    layout->addStretch();

    m_clickTimer = new QTimer(this);
    m_clickTimer->setSingleShot(true);
    m_clickTimer->setInterval(QApplication::doubleClickInterval());
    m_unfreezeTimer = new QTimer(this);
    m_unfreezeTimer->setSingleShot(true);
    m_unfreezeTimer->setInterval(kUnfreezeMs);
    initConnects();
}

void KyThumbnailItem::initConnects()
{
    connect(m_closeButton, &QToolButton::clicked, this, &KyThumbnailItem::onClose, Qt::UniqueConnection);
    connect(m_clickTimer, &QTimer::timeout, this, &KyThumbnailItem::onClickedTimeOut, Qt::UniqueConnection);
    connect(m_unfreezeTimer, &QTimer::timeout, this, &KyThumbnailItem::onUpdateTimeout, Qt::UniqueConnection);
}

void KyThumbnailItem::setImage(const QImage &image)
{
    // From a left press until the unfreeze timer runs out, a new snapshot is dropped, not kept for
    // later; the old picture stays until the next call after that.
    if (m_freeze)
        return;
    m_picture = QPixmap::fromImage(image);
    update();
}

void KyThumbnailItem::setIndex(int index)
{
    // The index counts from 0 and is the row that clicked and closeItem report; the button shows
    // it from 1, so index 2 reads 3.
    m_index = index;
    m_numberButton->setText(QString::number(index + 1));
}

void KyThumbnailItem::selected(bool selected)
{
    m_selected = selected;
    m_numberButton->setChecked(selected);
    m_state = selected ? 2 : 0;
    m_frameColor = selected ? kSelectedFrame : QColor(Qt::white);
    update();
}

bool KyThumbnailItem::isSeleted() const { return m_selected; }

void KyThumbnailItem::setCloseVisable(bool visible)
{
    m_closeAllowed = visible;
    m_closeButton->setVisible(visible);
}

// Colour of the outer edge: m_colorSet picks the group and m_state the shade in it. A thumbnail
// that was pressed before and is now under the pointer has set 1 and state 1 and gets
// m_clickedHoverColor.
QColor KyThumbnailItem::getColor() const
{
    if (m_colorSet == 0) {
        switch (m_state) {
        case 0: return m_normalColor;
        case 1: return m_hoverColor;
        case 2: return m_pressedColor;
        default: break;
        }
    } else if (m_colorSet == 1) {
        switch (m_state) {
        case 0: return m_clickedNormalColor;
        case 1: return m_clickedHoverColor;
        case 2: return m_clickedPressedColor;
        default: break;
        }
    } else if (m_colorSet == 2) {
        switch (m_state) {
        case 0: return QColor(QStringLiteral("#0099d9"));
        case 1: return QColor(QStringLiteral("#27b7f3"));
        case 2: return QColor(QStringLiteral("#007baf"));
        default: break;
        }
    }
    return QColor();
}

void KyThumbnailItem::onClose() { emit closeItem(m_index); }

void KyThumbnailItem::onClickedTimeOut()
{
    emit clicked(m_index);
    m_state = 2;
    m_colorSet = 1;
    update();
}

void KyThumbnailItem::onUpdateTimeout() { m_freeze = false; }

void KyThumbnailItem::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The layers go from back to front: the whole area in the edge colour, then the rest 2 pixels
    // further in. On a 176 x 99 thumbnail the picture gets 172 x 95; when selected, the frame
    // takes 3 more on each side and leaves 166 x 89.
    painter.fillRect(rect(), getColor());
    QRect inner = rect().adjusted(2, 2, -2, -2);
    // The current thumbnail keeps showing its page: the mark is a frame around it.
    if (m_selected) {
        painter.fillRect(inner, m_frameColor);
        inner.adjust(kSelectedMarkWidth, kSelectedMarkWidth, -kSelectedMarkWidth, -kSelectedMarkWidth);
    }
    if (m_picture.isNull())
        painter.fillRect(inner, Qt::white);
    else
        painter.drawPixmap(inner, m_picture);
}

void KyThumbnailItem::enterEvent(QEvent *event)
{
    m_state = 1;
    if (m_closeAllowed)
        m_closeButton->show();
    update();
    QWidget::enterEvent(event);
}

void KyThumbnailItem::leaveEvent(QEvent *event)
{
    // This also holds for the selected thumbnail: it loses the pressed edge but keeps its frame,
    // which depends on m_selected.
    m_state = 0;
    m_closeButton->hide();
    update();
    QWidget::leaveEvent(event);
}

void KyThumbnailItem::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_freeze = true;
        m_state = 2;
        m_colorSet = 1;
        update();
        emit clicked(m_index);
    }
    // The base class ignores the press, so it travels on to the list, which then makes this row
    // current.
    QWidget::mousePressEvent(event);
}

void KyThumbnailItem::mouseReleaseEvent(QMouseEvent *event)
{
    m_unfreezeTimer->start();
    QWidget::mouseReleaseEvent(event);
}

void KyThumbnailItem::contextMenuEvent(QContextMenuEvent *event)
{
    QWidget::contextMenuEvent(event);
}

// ---------------------------------------------------------------- strip

void Ui_KyThumbnailList::setupUi(QWidget *form)
{
    if (form->objectName().isEmpty())
        form->setObjectName(QStringLiteral("KyThumbnailList"));
    form->resize(236, 319);
    form->setStyleSheet(QString());
    form->setWindowTitle(QStringLiteral("Form"));
    verticalLayout = new QVBoxLayout(form);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(1, 0, 0, 10);
    horizontalLayout_3 = new QHBoxLayout;
    horizontalLayout_3->setObjectName(QStringLiteral("horizontalLayout_3"));
    horizontalLayout_3->setSpacing(0);
    horizontalLayout_3->setContentsMargins(0, 4, 0, 0);
    listWidget = new QListWidget(form);
    listWidget->setObjectName(QStringLiteral("listWidget"));
    listWidget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    horizontalLayout_3->addWidget(listWidget);
    verticalLayout->addLayout(horizontalLayout_3);
}

KyThumbnailList::KyThumbnailList(QWidget *parent)
    : BaseStyleWidget(parent)
    , form(new Ui_KyThumbnailList)
{
    form->setupUi(this);
    setObjectName(QStringLiteral("CPmVedioAreaWidgetV2"));
    QListWidget *list = form->listWidget;
    list->setObjectName(QStringLiteral("leftListWidget"));
    list->verticalScrollBar()->setObjectName(QStringLiteral("remoteListBar"));
    list->setSpacing(10);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setViewMode(QListView::ListMode);
    list->setFlow(QListView::TopToBottom);
    list->setContentsMargins(0, 0, 0, 0);
    list->setFocusPolicy(Qt::NoFocus);
    list->setAttribute(Qt::WA_MacShowFocusRect, false);
    initConnects();
}

KyThumbnailList::~KyThumbnailList()
{
    // The form is a plain struct, not a QObject; the widgets it points to are children of this
    // widget and Qt deletes them.
    delete form;
}

void KyThumbnailList::initConnects()
{
    connect(form->listWidget, &QListWidget::currentItemChanged, this, &KyThumbnailList::onCurrentItemChanged,
            Qt::UniqueConnection);
}

// Appends a row for the page id and makes it current, which also emits itemClicked for the new
// page through onCurrentItemChanged().
void KyThumbnailList::addWidgetListItem(QString id)
{
    QListWidget *list = form->listWidget;
    auto *item = new QListWidgetItem;
    item->setSizeHint(QSize(m_itemWidth, m_itemHeight));
    item->setData(Qt::UserRole, id);

    auto *thumb = new KyThumbnailItem;
    thumb->setIndex(list->count());
    thumb->setFixedSize(m_itemWidth, m_itemHeight);
    connect(thumb, &KyThumbnailItem::closeItem, this, &KyThumbnailList::onItemRemove);
    connect(thumb, &KyThumbnailItem::clicked, this, &KyThumbnailList::onItemClicked);

    list->addItem(item);
    list->setItemWidget(item, thumb);
    m_itemHash.insert(item, thumb);
    m_items.append(thumb);
    // Recorded before the item becomes current: the page shown next may already
    // send its snapshot to the current thumbnail.
    list->setCurrentItem(item);

    updateCloseStatus();
    updateSelectedStatus(thumb);
}

void KyThumbnailList::updateCloseStatus()
{
    // Only the first entry needs a change: when one page is left it is the first and loses its
    // close button; with more pages it gets the button back.
    if (!m_items.isEmpty())
        m_items.first()->setCloseVisable(m_items.size() > 1);
}

void KyThumbnailList::updateSelectedStatus(const KyThumbnailItem *item)
{
    for (KyThumbnailItem *thumb : qAsConst(m_items))
        thumb->selected(thumb == item);
}

// Current is null when the list runs empty, and then no page is reported.
void KyThumbnailList::onCurrentItemChanged(QListWidgetItem *current, QListWidgetItem *previous)
{
    Q_UNUSED(previous)
    if (current)
        emit itemClicked(current->data(Qt::UserRole).toString());
}

void KyThumbnailList::onItemClicked(int index)
{
    updateSelectedStatus(m_itemHash.value(form->listWidget->item(index)));
}

// Serves the close button as well as removeItem() and removeAllItems(), so itemRemove is emitted
// in each case. A row that does not exist is ignored.
void KyThumbnailList::onItemRemove(int row)
{
    QListWidget *list = form->listWidget;
    QListWidgetItem *item = list->item(row);
    if (!item)
        return;
    KyThumbnailItem *thumb = m_itemHash.value(item);
    const bool wasSelected = thumb && thumb->isSeleted();
    const QString id = item->data(Qt::UserRole).toString();

    // takeItem() hands the item over to the caller, hence the delete below. If the row was
    // current, the list picks a neighbour at this point, so itemClicked for that page precedes
    // itemRemove.
    list->takeItem(row);
    m_itemHash.remove(item);
    m_items.removeOne(thumb);
    // Rows behind the gap move up by one: with row 1 of 4 gone, the former rows 2 and 3 become 1
    // and 2. Without this their signals would name the wrong rows.
    for (int i = row; i < m_items.size(); ++i)
        m_items.at(i)->setIndex(i);
    updateCloseStatus();

    emit itemRemove(id);
    delete item;
    // The call may come from this thumbnail's own close button, so the thumbnail has to outlive
    // the signal.
    if (thumb)
        thumb->deleteLater();

    if (wasSelected && !m_items.isEmpty()) {
        // The mark goes to the page that moved into the gap, or to the last one if the gap was at
        // the end: of 3 pages, removing row 1 or row 2 marks row 1 of the remaining two.
        if (row >= m_items.size() || m_items.size() == 1)
            updateSelectedStatus(m_items.last());
        else
            updateSelectedStatus(m_items.at(row));
    }
}

void KyThumbnailList::removeItem(const QString &id)
{
    QListWidget *list = form->listWidget;
    for (int row = 0; row < list->count(); ++row) {
        if (list->item(row)->data(Qt::UserRole).toString() == id) {
            onItemRemove(row);
            return;
        }
    }
}

void KyThumbnailList::removeAllItems()
{
    while (form->listWidget->count() > 0)
        onItemRemove(0);
}

void KyThumbnailList::itemImageChanged(const QImage &image)
{
    // The snapshot carries no id, so it counts for the current row; without a current row it is
    // dropped.
    if (KyThumbnailItem *thumb = m_itemHash.value(form->listWidget->currentItem()))
        thumb->setImage(image);
}

void KyThumbnailList::resizeEvent(QResizeEvent *event)
{
    // Thumbnails are 16:9. A strip width of 236 gives 214, and 214 * 9 / 16 = 120, rounded down;
    // multiplying first matters, as 9 / 16 alone is 0 in integers. Widths below 22 give 0 instead
    // of a negative size.
    m_itemWidth = qMax(0, width() - 22);
    m_itemHeight = m_itemWidth * 9 / 16;
    for (auto it = m_itemHash.constBegin(); it != m_itemHash.constEnd(); ++it) {
        it.key()->setSizeHint(QSize(m_itemWidth, m_itemHeight));
        it.value()->setFixedSize(m_itemWidth, m_itemHeight);
    }
    BaseStyleWidget::resizeEvent(event);
}
