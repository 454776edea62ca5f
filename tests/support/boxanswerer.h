#pragma once

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QStringList>
#include <QTimer>

// Closes every modal box that opens while it lives, keeping the texts of the box's
// labels ("|"-joined), one entry per box, in the order they opened.
class BoxAnswerer : public QObject
{
public:
    QStringList texts;

    BoxAnswerer()
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!box)
                return;
            QStringList labels;
            for (QLabel *l : box->findChildren<QLabel *>())
                labels << l->text();
            texts << labels.join(QLatin1Char('|'));
            box->reject();
        });
        m_timer.start(30);
    }

private:
    QTimer m_timer;
};
