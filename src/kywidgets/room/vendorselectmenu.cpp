/*
 * Builds a popup of fixed width with one flat button per line that KyVendorManager reports, each
 * with a name label, a separator below it and, on the current line, a tick. Each button carries
 * its line's index as a property. A click leads to OnBtClicked, which reads that index back, emits
 * it and closes the popup.
 */
#include "vendorselectmenu.h"

#include "kyvendormanager.h"

#include <QLabel>
#include <QPushButton>
#include <QVariant>

namespace {
const int kRowHeight = 40;
const int kWidth = 130;
} // namespace

// The height handed to the base comes from rows, while the loop runs over the manager's list, so
// rows has to match that list's size: 3 lines need 3 * 40 = 120 pixels.
VendorSelectMenu::VendorSelectMenu(int currentLine, int rows, QWidget *parent)
    : CWidgetTopPopup(kWidth, kRowHeight * rows, parent)
{
    QWidget *b = body();
    const QList<VendorInfo> lines = KyVendorManager::instance()->getVendorInfoList();
    for (int i = 0; i < lines.size(); ++i) {
        const VendorInfo &line = lines.at(i);
        auto *row = new QPushButton(b);
        row->setObjectName(QStringLiteral("vendorRow%1").arg(line.index));
        row->setFlat(true);
        row->setGeometry(0, kRowHeight * i, kWidth, kRowHeight - 1);
        row->setStyleSheet(QStringLiteral(
            "QPushButton{background:transparent;border:none;font-size:16px;color:#03C386;}"
            "QPushButton:hover{background:#f2f2f2;}"));
        // The index belongs to the line and need not equal the loop position i, so it travels with
        // the button.
        row->setProperty("LineNum", line.index);
        auto *name = new QLabel(line.name, row);
        name->setTextFormat(Qt::PlainText);
        name->setGeometry(15, 0, kWidth - 15, kRowHeight - 1);
        const bool current = line.index == currentLine;
        name->setStyleSheet(QStringLiteral("QLabel{background:transparent;font-size:16px;color:%1;}")
                                .arg(current ? QStringLiteral("#03C386") : QStringLiteral("#424242")));
        // The label covers most of the button; being transparent to the mouse, it lets clicks and
        // hovering through to the button.
        name->setAttribute(Qt::WA_TransparentForMouseEvents);
        if (current) {
            auto *tick = new QLabel(row);
            tick->setObjectName(QStringLiteral("vendorSelectedTick"));
            tick->setGeometry(kWidth - 41, 5, 36, 30);
            tick->setPixmap(QPixmap(QStringLiteral(":/widgetsimage/selected.png")));
            tick->setAlignment(Qt::AlignCenter);
            tick->setAttribute(Qt::WA_TransparentForMouseEvents);
        }
        auto *separator = new QLabel(b);
        // Fills the one pixel that the 39 pixel button leaves free in its 40 pixel slot: for i = 1
        // the button takes y 40 to 78 and the separator y 79.
        separator->setGeometry(10, kRowHeight * i + kRowHeight - 1, kWidth - 20, 1);
        separator->setStyleSheet(QStringLiteral("background:rgb(220,220,220);"));
        connect(row, &QPushButton::clicked, this, &VendorSelectMenu::OnBtClicked);
    }
}

void VendorSelectMenu::OnBtClicked()
{
    // sender() is null when the slot is called directly and not through a signal; there is no line
    // to report then.
    auto *row = qobject_cast<QPushButton *>(sender());
    if (!row)
        return;
    emit SigSelectChange(row->property("LineNum").toInt());
    close();
}
