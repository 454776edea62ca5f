/*
 * Builds the widget tree of the panel: an outer vertical layout without margins, holding a
 * horizontal one with two equally expanding camera slots. setupUi() must run before any of the
 * pointers is used, as they have no initial value.
 */
#pragma once

#include "kycamerawidget.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWidget>

// Form of the video panel: the local and the remote slot side by side.
class Ui_KyVideoAreaWidget
{
public:
    QVBoxLayout *verticalLayout;
    QHBoxLayout *layoutWidget;
    KyCameraWidget *localWidget;
    KyCameraWidget *remoteWidget;

    void setupUi(QWidget *KyVideoAreaWidget)
    {
        // A name the caller gave before is kept.
        if (KyVideoAreaWidget->objectName().isEmpty())
            KyVideoAreaWidget->setObjectName(QString::fromUtf8("KyVideoAreaWidget"));
        KyVideoAreaWidget->resize(224, 168);
        verticalLayout = new QVBoxLayout(KyVideoAreaWidget);
        verticalLayout->setSpacing(0);
        verticalLayout->setObjectName(QString::fromUtf8("verticalLayout"));
        verticalLayout->setContentsMargins(0, 0, 0, 0);
        // Made without a parent: addLayout() below puts it under the outer layout, which then owns
        // it.
        layoutWidget = new QHBoxLayout();
        layoutWidget->setSpacing(0);
        layoutWidget->setObjectName(QString::fromUtf8("layoutWidget"));
        localWidget = new KyCameraWidget(KyVideoAreaWidget);
        localWidget->setObjectName(QString::fromUtf8("localWidget"));
        localWidget->setSizePolicy(QSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding));
        layoutWidget->addWidget(localWidget);
        remoteWidget = new KyCameraWidget(KyVideoAreaWidget);
        remoteWidget->setObjectName(QString::fromUtf8("remoteWidget"));
        remoteWidget->setSizePolicy(QSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding));
        layoutWidget->addWidget(remoteWidget);
        verticalLayout->addLayout(layoutWidget);

        KyVideoAreaWidget->setWindowTitle(QCoreApplication::translate("KyVideoAreaWidget", "Form", nullptr));
        // Works by object names, so it comes after the children are named; it looks for slots of
        // the form on_name_signal.
        QMetaObject::connectSlotsByName(KyVideoAreaWidget);
    }
};
