/*
 * Lays out the picture tip: a row with the time and tip texts above a row with the button, both
 * kept in the middle by expanding spacers. setupUi creates the widgets, names them, sets the
 * button's text and finally connects slots by name. The two labels start empty, as their texts
 * come from the caller.
 */
#pragma once

#include <QtCore/QCoreApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWidget>

// Form of the picture tip.
class Ui_MessageTip
{
public:
    // These pointers have no value before setupUi. The widgets belong to the tip window, and the
    // layouts and spacers to the layout they were added to.
    QVBoxLayout *verticalLayout;
    QSpacerItem *verticalSpacer;
    QVBoxLayout *verticalLayout_2;
    QHBoxLayout *horizontalLayout;
    QSpacerItem *horizontalSpacer;
    QLabel *labelTime;
    QLabel *labelTips;
    QSpacerItem *horizontalSpacer_2;
    QHBoxLayout *horizontalLayout_2;
    QPushButton *pushButton;
    QSpacerItem *verticalSpacer_2;

    void setupUi(QWidget *MessageTip)
    {
        if (MessageTip->objectName().isEmpty())
            MessageTip->setObjectName(QString::fromUtf8("MessageTip"));
        // A starting size only; no minimum or maximum is set, so the caller may resize the tip.
        MessageTip->resize(279, 166);
        // Applies to the button alone, through its object name, with separate colours for hover
        // and pressed.
        MessageTip->setStyleSheet(QString::fromUtf8(
            "#pushButton {\n  background-color: rgb(3, 195, 134);\n"
            "  font: 14ptx \"微软雅黑\";\n  color: #FFFFFF;\n"
            "  border: 1px solid #03C386;\n  border-radius: 3px;\n}\n"
            "#pushButton:hover {\n  background-color: rgb(17, 214, 152);\n}\n"
            "#pushButton:pressed {\n  background-color: rgb(10, 178, 125);\n}\n"));
        // Passing the window to the constructor installs this as its top layout; the nested
        // layouts are created without a parent and join through addLayout.
        verticalLayout = new QVBoxLayout(MessageTip);
        verticalLayout->setSpacing(0);
        verticalLayout->setObjectName(QString::fromUtf8("verticalLayout"));
        // The 8 pixels at the top move the centre of the content down by 4.
        verticalLayout->setContentsMargins(0, 8, 0, 0);
        // This spacer and verticalSpacer_2 expand alike, so they share the spare height and keep
        // the content centred.
        verticalSpacer = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
        verticalLayout->addItem(verticalSpacer);

        verticalLayout_2 = new QVBoxLayout();
        // The gap between text row and button row; it vanishes while the button is hidden, because
        // an empty row gets no spacing.
        verticalLayout_2->setSpacing(18);
        verticalLayout_2->setObjectName(QString::fromUtf8("verticalLayout_2"));
        horizontalLayout = new QHBoxLayout();
        horizontalLayout->setObjectName(QString::fromUtf8("horizontalLayout"));
        // Together with horizontalSpacer_2 it keeps the texts in the middle of the row, whether
        // one label is visible or both.
        horizontalSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
        horizontalLayout->addItem(horizontalSpacer);
        labelTime = new QLabel(MessageTip);
        labelTime->setObjectName(QString::fromUtf8("labelTime"));
        labelTime->setStyleSheet(QString());
        labelTime->setWordWrap(false);
        horizontalLayout->addWidget(labelTime);
        labelTips = new QLabel(MessageTip);
        labelTips->setObjectName(QString::fromUtf8("labelTips"));
        labelTips->setAlignment(Qt::AlignCenter);
        // Lets a long tip run over several lines, whereas the time beside it stays on one.
        labelTips->setWordWrap(true);
        horizontalLayout->addWidget(labelTips);
        horizontalSpacer_2 = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
        horizontalLayout->addItem(horizontalSpacer_2);
        verticalLayout_2->addLayout(horizontalLayout);

        horizontalLayout_2 = new QHBoxLayout();
        horizontalLayout_2->setObjectName(QString::fromUtf8("horizontalLayout_2"));
        pushButton = new QPushButton(MessageTip);
        pushButton->setObjectName(QString::fromUtf8("pushButton"));
        // Equal minimum and maximum fix the button at 100 by 34, so a longer translation does not
        // widen it.
        pushButton->setMinimumSize(QSize(100, 34));
        pushButton->setMaximumSize(QSize(100, 34));
        horizontalLayout_2->addWidget(pushButton);
        verticalLayout_2->addLayout(horizontalLayout_2);
        verticalLayout->addLayout(verticalLayout_2);

        verticalSpacer_2 = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
        verticalLayout->addItem(verticalSpacer_2);

        // Needs pushButton to exist already.
        retranslateUi(MessageTip);
        // Runs last because it searches the window's children by object name; it links the
        // button's clicked signal to the window's on_pushButton_clicked slot.
        QMetaObject::connectSlotsByName(MessageTip);
    }

    // Can be called again after a language change; it leaves the two labels alone.
    void retranslateUi(QWidget *MessageTip)
    {
        MessageTip->setWindowTitle(QCoreApplication::translate("MessageTip", "Form", nullptr));
        pushButton->setText(QCoreApplication::translate("MessageTip", "我知道了", nullptr));
    }
};
