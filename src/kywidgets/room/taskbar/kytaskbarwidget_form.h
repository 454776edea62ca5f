/*
 * Builds a strip 30 pixels high with the network icon at its left end and empty space after it.
 * setupUi creates the background widget, the button and the layouts, all owned through Qt parents,
 * and the pointers are valid only after it has run.
 */
#pragma once

#include <QtCore/QCoreApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QWidget>

// Form of the network-quality icon.
class Ui_KyTaskBarWidget
{
public:
    QHBoxLayout *horizontalLayout;
    QWidget *TaskBarWidgetBg;
    QHBoxLayout *horizontalLayout_2;
    QPushButton *btnNetState;
    QSpacerItem *horizontalSpacer;

    void setupUi(QWidget *KyTaskBarWidget)
    {
        if (KyTaskBarWidget->objectName().isEmpty())
            KyTaskBarWidget->setObjectName(QString::fromUtf8("KyTaskBarWidget"));
        KyTaskBarWidget->resize(400, 30);
        KyTaskBarWidget->setMinimumSize(QSize(0, 30));
        // 16777215 is Qt's largest widget size, so the width is unlimited while the equal minimum
        // and maximum fix the height at 30.
        KyTaskBarWidget->setMaximumSize(QSize(16777215, 30));
        horizontalLayout = new QHBoxLayout(KyTaskBarWidget);
        horizontalLayout->setSpacing(0);
        horizontalLayout->setObjectName(QString::fromUtf8("horizontalLayout"));
        horizontalLayout->setContentsMargins(0, 0, 0, 0);
        TaskBarWidgetBg = new QWidget(KyTaskBarWidget);
        TaskBarWidgetBg->setObjectName(QString::fromUtf8("TaskBarWidgetBg"));
        horizontalLayout_2 = new QHBoxLayout(TaskBarWidgetBg);
        horizontalLayout_2->setSpacing(0);
        horizontalLayout_2->setObjectName(QString::fromUtf8("horizontalLayout_2"));
        horizontalLayout_2->setContentsMargins(0, 0, 0, 0);
        btnNetState = new QPushButton(TaskBarWidgetBg);
        btnNetState->setObjectName(QString::fromUtf8("btnNetState"));
        // As high as one 20-pixel row of the picture, so the row is not stretched vertically.
        btnNetState->setFixedSize(QSize(47, 20));
        btnNetState->setFocusPolicy(Qt::NoFocus);
        // The same cut as state 3 in updateNetworkState, so that picture shows until another state
        // is reported.
        btnNetState->setStyleSheet(QString::fromUtf8("border-image: url(:/res/img_interS.png) 60 0 0 0"));
        horizontalLayout_2->addWidget(btnNetState);
        // Takes up the remaining width and so holds the icon at the left.
        horizontalSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
        horizontalLayout_2->addItem(horizontalSpacer);
        horizontalLayout->addWidget(TaskBarWidgetBg);

        retranslateUi(KyTaskBarWidget);
        QMetaObject::connectSlotsByName(KyTaskBarWidget);
    }

    void retranslateUi(QWidget *KyTaskBarWidget)
    {
        KyTaskBarWidget->setWindowTitle(QCoreApplication::translate("KyTaskBarWidget", "Form", nullptr));
        btnNetState->setText(QString());
    }
};
