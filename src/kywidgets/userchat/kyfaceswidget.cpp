/*
 * Hosts the emoticon table in a fixed-size window, fills it from KyChatUtil's face list and passes
 * a chosen shortcut on.
 */
#include "kyfaceswidget.h"

#include "kychatutil.h"
#include "kyfacestablewidget.h"

#include <QVBoxLayout>

namespace {

const QSize kPopupSize(282, 198);

} // namespace

KyFacesWidget::KyFacesWidget(QWidget *parent)
    : QWidget(parent, Qt::Popup)
{
    setFixedSize(kPopupSize);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *table = new KyFacesTableWidget(this);
    layout->addWidget(table);
    // The grid counts its columns from the table's width before the pop-up is shown.
    layout->activate();
    table->setFacesInfo(KyChatUtil::instance()->getFacesList());
    connect(table, &KyFacesTableWidget::faceSelected, this, &KyFacesWidget::onFaceSelected);
}

// Sets again the flag and size that the constructor has already applied.
void KyFacesWidget::initUI()
{
    setWindowFlags(Qt::Popup);
    setFixedSize(kPopupSize);
}

void KyFacesWidget::onFaceSelected(QString shortcut)
{
    // Directly connected listeners get the shortcut before the pop-up closes.
    emit faceSelected(shortcut);
    close();
}
