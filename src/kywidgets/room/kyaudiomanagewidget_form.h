/*
 * Builds the accompaniment list dialog in code: a title bar, a strip with the add button and an
 * empty list, stacked from top to bottom. setupUi creates the widgets under the dialog, then fills
 * in the texts through retranslateUi and lets Qt wire slots by name. The style sheet finds its
 * targets by object name, so a name set in setupUi and its # selector in styleSheet have to change
 * together. Texts are looked up under the dialog's class name.
 */
#pragma once

#include "uicommon/kytitlebar.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWidget>

// Form of the accompaniment list dialog.
class Ui_KyAudioManageWidget
{
public:
    // These pointers do not own anything: the dialog is the root of the parent chain and destroys
    // the widgets and layouts. Deleting the form object frees only the pointers.
    QVBoxLayout *verticalLayout;
    QWidget *widget;
    QVBoxLayout *verticalLayout_2;
    KyTitleBar *titleBar;
    QWidget *widgetBg;
    QHBoxLayout *horizontalLayout;
    QPushButton *pushButtonAdd;
    QListWidget *listWidget;

    void setupUi(QDialog *KyAudioManageWidget)
    {
        // A name the caller has already given the dialog is kept.
        if (KyAudioManageWidget->objectName().isEmpty())
            KyAudioManageWidget->setObjectName(QString::fromUtf8("KyAudioManageWidget"));
        KyAudioManageWidget->setFixedSize(QSize(600, 590));
        // Set on the dialog itself, the sheet also reaches the children created further down.
        KyAudioManageWidget->setStyleSheet(QString::fromUtf8(styleSheet()));
        verticalLayout = new QVBoxLayout(KyAudioManageWidget);
        verticalLayout->setSpacing(0);
        verticalLayout->setObjectName(QString::fromUtf8("verticalLayout"));
        verticalLayout->setContentsMargins(0, 0, 0, 0);

        widget = new QWidget(KyAudioManageWidget);
        widget->setObjectName(QString::fromUtf8("widget"));
        verticalLayout_2 = new QVBoxLayout(widget);
        verticalLayout_2->setSpacing(0);
        verticalLayout_2->setObjectName(QString::fromUtf8("verticalLayout_2"));
        // The 20-pixel shadow border of the body holds the content in.
        verticalLayout_2->setContentsMargins(0, 0, 0, 0);

        titleBar = new KyTitleBar(widget);
        titleBar->setObjectName(QString::fromUtf8("titleBar"));
        titleBar->setIcon(QPixmap(QString::fromUtf8(":/res/icon-list.png")));
        titleBar->setMinimizeBtnVisible(false);
        titleBar->setDetectBtnVisible(false);
        titleBar->setSettingBtnVisible(false);
        verticalLayout_2->addWidget(titleBar);

        widgetBg = new QWidget(widget);
        widgetBg->setObjectName(QString::fromUtf8("widgetBg"));
        widgetBg->setFixedHeight(63);
        horizontalLayout = new QHBoxLayout(widgetBg);
        horizontalLayout->setObjectName(QString::fromUtf8("horizontalLayout"));
        horizontalLayout->setContentsMargins(10, 0, 0, 0);
        pushButtonAdd = new QPushButton(widgetBg);
        pushButtonAdd->setObjectName(QString::fromUtf8("pushButtonAdd"));
        pushButtonAdd->setFixedSize(QSize(98, 32));
        pushButtonAdd->setCursor(QCursor(Qt::PointingHandCursor));
        // Clicking the button leaves the keyboard focus where it was; the list below is set up the
        // same way.
        pushButtonAdd->setFocusPolicy(Qt::NoFocus);
        horizontalLayout->addWidget(pushButtonAdd);
        // The expanding spacer takes the spare width of the strip and so holds the button at the
        // left edge.
        horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        verticalLayout_2->addWidget(widgetBg);

        listWidget = new QListWidget(widget);
        listWidget->setObjectName(QString::fromUtf8("listWidget"));
        listWidget->setFocusPolicy(Qt::NoFocus);
        verticalLayout_2->addWidget(listWidget);
        verticalLayout->addWidget(widget);

        // Has to follow the creation of the title bar and the button, because it writes to both.
        retranslateUi(KyAudioManageWidget);
        // Connects only slots named on_<object name>_<signal>. A slot such as onPushButtonAdd does
        // not fit that pattern and needs its own connect call.
        QMetaObject::connectSlotsByName(KyAudioManageWidget);
    }

    void retranslateUi(QDialog *KyAudioManageWidget)
    {
        KyAudioManageWidget->setWindowTitle(tr("Form"));
        titleBar->setTitle(tr("添加伴音"));
        pushButtonAdd->setText(tr("添加伴音"));
    }

private:
    // The context string must equal the one in the translation files. When no translation is
    // found, Qt returns the source text itself.
    static QString tr(const char *text)
    {
        return QCoreApplication::translate("KyAudioManageWidget", text, nullptr);
    }

    static const char *styleSheet()
    {
        // The button states share one image strip. The border-image numbers cut from the top,
        // right, bottom and left: the normal state cuts 301 on the right and 1 on the left, hover
        // 201 and 101, pressed 101 and 201, disabled 1 and 301. Each state thus moves the visible
        // window 100 pixels to the right, so a replacement image has to keep that spacing and
        // order.
        return "#widget { border-image: url(:/res/bg_shadow.png) 20 20 20 20; border-width: 20px; }\n"
               "#titleBar { border-image: url(:/res/titlebar_bg.png); }\n"
               "#widgetBg { background: #F2F2F2; }\n"
               "#pushButtonAdd { color: #FFFFFF; font-size: 14px; border: none;"
               " border-image: url(:/btn/btn_9.png) 1 301 1 1; }\n"
               "#pushButtonAdd:hover { border-image: url(:/btn/btn_9.png) 1 201 1 101; }\n"
               "#pushButtonAdd:pressed { border-image: url(:/btn/btn_9.png) 1 101 1 201; }\n"
               "#pushButtonAdd:disabled { border-image: url(:/btn/btn_9.png) 1 1 1 301; }\n"
               "#listWidget { border: none; outline: none; background: #FFFFFF;"
               " padding-left: 15px; padding-right: 1px; }\n"
               "#listWidget::item { border-bottom: 1px solid #E5E5E5; margin-right: 9px; }\n"
               "#listWidget::item:selected, #listWidget::item:hover { background: transparent; }\n"
               "#listWidget QScrollBar:vertical { width: 10px; background: #FFFFFF; margin: 0; }\n"
               "#listWidget QScrollBar::handle:vertical { background: #c8c8c8; border-radius: 5px;"
               " min-height: 40px; }\n"
               "#listWidget QScrollBar::add-line:vertical, #listWidget QScrollBar::sub-line:vertical {"
               " height: 0; }\n"
               "#listWidget QScrollBar::add-page:vertical, #listWidget QScrollBar::sub-page:vertical {"
               " background: none; }\n";
    }
};
