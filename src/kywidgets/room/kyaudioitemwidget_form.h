/*
 * Builds the widgets of one row: the file name takes the free width on the left, and the play and
 * delete buttons stand above each other on the right. setupUi() creates and names everything first
 * and sets the texts near its end through retranslateUi(), which can be called again for another
 * language.
 */
#pragma once

#include "uicommon/elidedlabel.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWidget>

// Form of one accompaniment row.
class Ui_KyAudioItemWidget
{
public:
    // These pointers are unset until setupUi() has run; Qt deletes the widgets with the row, their
    // parent.
    QHBoxLayout *horizontalLayout;
    ElidedLabel *labelFileName;
    QVBoxLayout *verticalLayout;
    QPushButton *pushButtonOpen;
    QPushButton *pushButtonDelete;

    void setupUi(QWidget *KyAudioItemWidget)
    {
        if (KyAudioItemWidget->objectName().isEmpty())
            KyAudioItemWidget->setObjectName(QString::fromUtf8("KyAudioItemWidget"));
        KyAudioItemWidget->resize(321, 80);
        KyAudioItemWidget->setFixedHeight(80);
        // The selectors match the object names set below; a renamed widget loses its style.
        KyAudioItemWidget->setStyleSheet(QString::fromUtf8(
            "#labelFileName { font-size: 16px; color: #333333; }\n"
            "#pushButtonOpen { border: none; font-size: 16px; color: #01c386; }\n"
            "#pushButtonOpen:hover { color: #0ec498; }\n"
            "#pushButtonOpen:pressed { color: #01a371; }\n"
            "#pushButtonDelete { border: none; font-size: 16px; color: #ed0021; }\n"));
        horizontalLayout = new QHBoxLayout(KyAudioItemWidget);
        horizontalLayout->setSpacing(30);
        horizontalLayout->setObjectName(QString::fromUtf8("horizontalLayout"));
        horizontalLayout->setContentsMargins(30, 0, 30, 0);
        labelFileName = new ElidedLabel(KyAudioItemWidget);
        labelFileName->setObjectName(QString::fromUtf8("labelFileName"));
        labelFileName->setSizePolicy(QSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred));
        horizontalLayout->addWidget(labelFileName, 1);
        verticalLayout = new QVBoxLayout();
        verticalLayout->setObjectName(QString::fromUtf8("verticalLayout"));
        // Its own spacing: inherited from the row (30) it would push the two buttons
        // against the row's top and bottom lines.
        verticalLayout->setSpacing(4);
        // This spacer and the one after the buttons share the spare height and keep the buttons in
        // the middle.
        verticalLayout->addItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Expanding));
        pushButtonOpen = flatButton(KyAudioItemWidget, "pushButtonOpen");
        verticalLayout->addWidget(pushButtonOpen);
        pushButtonDelete = flatButton(KyAudioItemWidget, "pushButtonDelete");
        verticalLayout->addWidget(pushButtonDelete);
        verticalLayout->addItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Expanding));
        horizontalLayout->addLayout(verticalLayout);

        retranslateUi(KyAudioItemWidget);
        // Searches the children by object name, so it has to come after the names are set.
        QMetaObject::connectSlotsByName(KyAudioItemWidget);
    }

    void retranslateUi(QWidget *KyAudioItemWidget)
    {
        KyAudioItemWidget->setWindowTitle(tr("Form"));
        // Stands there until setFileName() puts in the real name.
        labelFileName->setText(tr("Elided Label"));
        pushButtonOpen->setText(tr("播放"));
        pushButtonDelete->setText(tr("删除"));
    }

private:
    static QString tr(const char *text)
    {
        // The class name is the translation context; without a matching translation the source
        // text itself comes back.
        return QCoreApplication::translate("KyAudioItemWidget", text, nullptr);
    }

    static QPushButton *flatButton(QWidget *parent, const char *name)
    {
        auto *button = new QPushButton(parent);
        button->setObjectName(QString::fromUtf8(name));
        button->setFixedWidth(40);
        button->setFlat(true);
        button->setCursor(QCursor(Qt::PointingHandCursor));
        // A click leaves the keyboard focus where it was.
        button->setFocusPolicy(Qt::NoFocus);
        return button;
    }
};
