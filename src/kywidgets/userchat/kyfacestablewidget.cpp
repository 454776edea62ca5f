/*
 * Lays out emoticon labels in a table whose column count follows from its width. setFacesInfo
 * stores the list and queues initFaces, which makes the labels; addFaceItem places each one and
 * passes its faceSelected signal on.
 */
#include "kyfacestablewidget.h"

#include "kyfacelabel.h"

#include <QHeaderView>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const int kCellPadding = 4;

} // namespace

KyFacesTableWidget::KyFacesTableWidget(QWidget *parent)
    : QTableWidget(parent)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    horizontalHeader()->setVisible(false);
    verticalHeader()->setVisible(false);
    // Cells are as small as the faces; the style's minimum section would widen them.
    horizontalHeader()->setMinimumSectionSize(0);
    verticalHeader()->setMinimumSectionSize(0);
}

void KyFacesTableWidget::setFacesInfo(const QList<KyFaceInfo> &faces)
{
    m_faces = faces;
    // Destroying the table before the event loop gets here cancels the call.
    QTimer::singleShot(0, this, &KyFacesTableWidget::initFaces);
}

void KyFacesTableWidget::initFaces()
{
    for (int i = 0; i < m_faces.size(); ++i) {
        auto *label = new KyFaceLabel(m_faces.at(i));
        if (i == 0) {
            // The first label sets the grid for all: a table 282 wide and a label 24 wide give
            // (282 - 2) / (24 + 4) = 10 columns, so face 10 lands in row 1, column 0.
            m_columns = qMax(1, (width() - 2) / (label->width() + kCellPadding));
            setColumnCount(m_columns);
        }
        setRowCount(i / m_columns + 1);
        addFaceItem(i / m_columns, i % m_columns, label);
    }
}

void KyFacesTableWidget::addFaceItem(int row, int column, KyFaceLabel *label)
{
    connect(label, &KyFaceLabel::faceSelected, this, &KyFacesTableWidget::faceSelected);
    setCellWidget(row, column, centerWidget(label));
    setColumnWidth(column, label->width() + kCellPadding);
    setRowHeight(row, label->height() + kCellPadding);
}

QWidget *KyFacesTableWidget::centerWidget(QWidget *widget)
{
    auto *container = new QWidget;
    auto *layout = new QVBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(widget, 0, Qt::AlignCenter);
    return container;
}
