/*
 * Builds the bar's fixed widgets, layouts and style sheet, and leaves an empty row for the page
 * buttons. setupUi creates and names the widgets, sets their texts through retranslateUi and
 * finally connects slots by object name; the style sheet also picks widgets by those names, so a
 * name ties together look and signals. From left to right the bar holds previous, page buttons,
 * next, the zoom buttons, then the edit with its jump button.
 */
#pragma once

#include <QtCore/QCoreApplication>
#include <QtCore/QVariant>
#include <QtGui/QCursor>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QWidget>

// Form of the page bar.
class Ui_PagenatorWidget
{
public:
    // Plain pointers, without a value until setupUi has run. The widgets belong to the bar and the
    // layouts own their spacers, so this class deletes nothing.
    QHBoxLayout *horizontalLayout_2;
    QSpacerItem *horizontalSpacer;
    QPushButton *pushButtonPre;
    QHBoxLayout *layoutButtons;
    QPushButton *pushButtonNext;
    QPushButton *pushButtonZoomOut;
    QPushButton *pushButtonZoomIn;
    QSpacerItem *horizontalSpacer_3;
    QHBoxLayout *horizontalLayout;
    QLineEdit *pageEdit;
    QPushButton *pushButtonGoto;
    QSpacerItem *horizontalSpacer_2;

    // Runs once per widget: a second call would create a second set of children, and a widget that
    // already has a layout does not take another.
    void setupUi(QWidget *PagenatorWidget)
    {
        if (PagenatorWidget->objectName().isEmpty())
            PagenatorWidget->setObjectName(QString::fromUtf8("PagenatorWidget"));
        PagenatorWidget->resize(465, 32);
        // Minimum and maximum height are both 32, which fixes the height; 16777215 is Qt's largest
        // widget size, so the width is free.
        PagenatorWidget->setMinimumSize(QSize(0, 32));
        PagenatorWidget->setMaximumSize(QSize(16777215, 32));
        // Set on the bar, so it also reaches the page buttons and gap labels added later. Rules
        // with an object name win over the general 30 px ones: pushButtonGoto gets 56 + 2 x 1
        // border = 58 wide and 28 + 2 = 30 high, the same as its minimum and maximum size below.
        // The general :disabled rule follows :checked with equal weight, so its background wins on
        // a button that is both.
        PagenatorWidget->setStyleSheet(QString::fromUtf8(
            "QPushButton, QLabel, QLineEdit {\n  color: #757575;\n  font-size: 16px;\n}\n"
            "QPushButton, QLabel {\n  min-width: 30px;\n  max-width: 30px;\n  min-height: 30px;\n"
            "  max-height: 30px;\n  border-radius: 3px;\n  background-color: rgb(255, 255, 255);\n}\n"
            "QPushButton:checked {\n  color: #FFF;\n  background-color: #03C386;\n}\n"
            "QPushButton:disabled {\n  background-color: rgb(241, 243, 212);\n}\n"
            "QPushButton#pushButtonPre {\n  border-image: url(:/page/prev.svg);\n}\n"
            "QPushButton#pushButtonNext {\n  border-image: url(:/page/next.svg);\n}\n"
            "#pushButtonZoomOut {\n  border: none;\n  border-radius: 4px;\n  background-color: #FFF;\n"
            "  background-image: url(:/res/icon_1add.1.png);\n  background-repeat: no-repeat;\n"
            "  background-position: center;\n}\n"
            "#pushButtonZoomIn {\n  border: none;\n  border-radius: 4px;\n  background-color: #FFF;\n"
            "  background-image: url(:/res/icon_1remove.1.png);\n  background-repeat: no-repeat;\n"
            "  background-position: center;\n}\n"
            "#pushButtonZoomOut:hover {\n  background-image: url(:/res/icon_1add.2.png);\n}\n"
            "#pushButtonZoomIn:hover {\n  background-image: url(:/res/icon_1remove.2.png);\n}\n"
            "#pushButtonGoto:hover {\n  background-color: #41D5A6;\n}\n"
            "#pushButtonGoto:pressed {\n  background-color: #1BA87B;\n}\n"
            "#pushButtonGoto:disabled {\n  background-color: #F5F5F5;\n  color: #757575;\n}\n"
            "#pushButtonGoto {\n  border: 1px solid #DDDDDD;\n  border-radius: 3px;\n"
            "  background-color: #03C386;\n  min-width: 56px;\n  max-width: 56px;\n"
            "  min-height: 28px;\n  max-height: 28px;\n  color: #FFF;\n}\n"
            "#pageEdit {\n  border: 1px solid #DDDDDD;\n  border-radius: 3px;\n}\n"));

        horizontalLayout_2 = new QHBoxLayout(PagenatorWidget);
        horizontalLayout_2->setSpacing(10);
        horizontalLayout_2->setObjectName(QString::fromUtf8("horizontalLayout_2"));
        horizontalLayout_2->setContentsMargins(0, 0, 0, 0);
        // This expanding spacer and the one at the other end share the spare width, which keeps
        // the content centred.
        horizontalSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
        horizontalLayout_2->addItem(horizontalSpacer);

        pushButtonPre = new QPushButton(PagenatorWidget);
        pushButtonPre->setObjectName(QString::fromUtf8("pushButtonPre"));
        QSizePolicy fixedPolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        pushButtonPre->setSizePolicy(fixedPolicy);
        pushButtonPre->setMinimumSize(QSize(30, 30));
        pushButtonPre->setMaximumSize(QSize(30, 30));
        pushButtonPre->setCursor(QCursor(Qt::PointingHandCursor));
        horizontalLayout_2->addWidget(pushButtonPre);

        // Stays empty here; buildButtons fills it with the numbered buttons and gap marks. It has
        // no parent until addLayout hands it to the outer row.
        layoutButtons = new QHBoxLayout();
        layoutButtons->setSpacing(10);
        layoutButtons->setObjectName(QString::fromUtf8("layoutButtons"));
        horizontalLayout_2->addLayout(layoutButtons);

        pushButtonNext = new QPushButton(PagenatorWidget);
        pushButtonNext->setObjectName(QString::fromUtf8("pushButtonNext"));
        pushButtonNext->setEnabled(true);
        pushButtonNext->setCursor(QCursor(Qt::PointingHandCursor));
        horizontalLayout_2->addWidget(pushButtonNext);

        pushButtonZoomOut = new QPushButton(PagenatorWidget);
        pushButtonZoomOut->setObjectName(QString::fromUtf8("pushButtonZoomOut"));
        pushButtonZoomOut->setMinimumSize(QSize(30, 30));
        horizontalLayout_2->addWidget(pushButtonZoomOut);

        pushButtonZoomIn = new QPushButton(PagenatorWidget);
        pushButtonZoomIn->setObjectName(QString::fromUtf8("pushButtonZoomIn"));
        pushButtonZoomIn->setMinimumSize(QSize(30, 30));
        horizontalLayout_2->addWidget(pushButtonZoomIn);

        // Maximum policy: the gap before the edit may shrink below 21 but does not grow.
        horizontalSpacer_3 = new QSpacerItem(21, 20, QSizePolicy::Maximum, QSizePolicy::Minimum);
        horizontalLayout_2->addItem(horizontalSpacer_3);

        horizontalLayout = new QHBoxLayout();
        horizontalLayout->setSpacing(0);
        horizontalLayout->setObjectName(QString::fromUtf8("horizontalLayout"));
        pageEdit = new QLineEdit(PagenatorWidget);
        pageEdit->setObjectName(QString::fromUtf8("pageEdit"));
        pageEdit->setMinimumSize(QSize(64, 30));
        pageEdit->setMaximumSize(QSize(64, 30));
        pageEdit->setCursor(QCursor(Qt::IBeamCursor));
        horizontalLayout->addWidget(pageEdit);

        pushButtonGoto = new QPushButton(PagenatorWidget);
        pushButtonGoto->setObjectName(QString::fromUtf8("pushButtonGoto"));
        pushButtonGoto->setSizePolicy(fixedPolicy);
        pushButtonGoto->setMinimumSize(QSize(58, 30));
        pushButtonGoto->setMaximumSize(QSize(58, 30));
        pushButtonGoto->setCursor(QCursor(Qt::PointingHandCursor));
        horizontalLayout->addWidget(pushButtonGoto);
        horizontalLayout_2->addLayout(horizontalLayout);

        horizontalSpacer_2 = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
        horizontalLayout_2->addItem(horizontalSpacer_2);

        // Tab goes from the edit through the picture buttons and reaches the jump button last,
        // although that stands next to the edit.
        QWidget::setTabOrder(pageEdit, pushButtonPre);
        QWidget::setTabOrder(pushButtonPre, pushButtonNext);
        QWidget::setTabOrder(pushButtonNext, pushButtonZoomOut);
        QWidget::setTabOrder(pushButtonZoomOut, pushButtonZoomIn);
        QWidget::setTabOrder(pushButtonZoomIn, pushButtonGoto);

        retranslateUi(PagenatorWidget);
        // Must follow the creation and naming of the children, as it looks them up by name. It
        // connects on_pageEdit_returnPressed, on_pageEdit_textChanged and
        // on_pushButtonGoto_clicked; renaming a widget or slot breaks that link without a compile
        // error, and a further connect would run the slot twice.
        QMetaObject::connectSlotsByName(PagenatorWidget);
    }

    void retranslateUi(QWidget *PagenatorWidget)
    {
        PagenatorWidget->setWindowTitle(QCoreApplication::translate("PagenatorWidget", "Form", nullptr));
        // The four picture buttons carry no text, since their images come from the style sheet.
        pushButtonPre->setText(QString());
        pushButtonNext->setText(QString());
        pushButtonZoomOut->setText(QString());
        pushButtonZoomIn->setText(QString());
        pushButtonGoto->setText(QCoreApplication::translate("PagenatorWidget", "跳转", nullptr));
    }
};
