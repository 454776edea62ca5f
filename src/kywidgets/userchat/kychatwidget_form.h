/*
 * Builds the chat panel's widgets and layouts and keeps pointers to them for KyChatWidget. A title
 * bar with two buttons lies above a stack of two pages: the discussion, with the message list over
 * the input area, and the notes. setupUi() has to run before any pointer is used, and it ends by
 * calling retranslateUi() for the visible texts. Object names set here are also what the panel's
 * style sheet selects by.
 */
#pragma once

#include "kychatbrowser.h"
#include "kychattextinput.h"
#include "kynotewidget.h"
#include "uicommon/basestylewidget.h"
#include "uicommon/mtoolbutton.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

// The widget tree of the chat panel.
class Ui_KyChatWidget
{
public:
    // The pointers are null until setupUi() runs. They don't own anything: each widget and layout
    // is deleted through its Qt parent, not through this struct.
    QVBoxLayout *verticalLayout_2 = nullptr;
    BaseStyleWidget *chatTitlewidget = nullptr;
    QHBoxLayout *horizontalLayout_2 = nullptr;
    QPushButton *chatButton = nullptr;
    QPushButton *noteButton = nullptr;
    // Created empty; KyChatWidget adds the two title buttons together with the ids its slots
    // compare.
    QButtonGroup *buttonGroup = nullptr;
    QStackedWidget *stackedWidget = nullptr;
    QWidget *textPage = nullptr;
    QVBoxLayout *verticalLayout = nullptr;
    KyChatBrowser *textBrowser = nullptr;
    QWidget *chatSendWidget = nullptr;
    QVBoxLayout *verticalLayout_3 = nullptr;
    QWidget *widgetTool = nullptr;
    QHBoxLayout *horizontalLayout_3 = nullptr;
    MToolButton *faceButton = nullptr;
    QPushButton *btnImg = nullptr;
    QPushButton *btnCut = nullptr;
    KyChatTextInput *textEdit = nullptr;
    QHBoxLayout *horizontalLayout = nullptr;
    QToolButton *sendButton = nullptr;
    KyNoteWidget *notePage = nullptr;

    void setupUi(QWidget *panel)
    {
        // A name the caller has already given the panel is kept.
        if (panel->objectName().isEmpty())
            panel->setObjectName(QStringLiteral("KyChatWidget"));
        panel->resize(336, 267);
        verticalLayout_2 = new QVBoxLayout(panel);
        verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
        verticalLayout_2->setSpacing(0);
        verticalLayout_2->setContentsMargins(0, 0, 0, 0);

        chatTitlewidget = new BaseStyleWidget(panel);
        chatTitlewidget->setObjectName(QStringLiteral("chatTitlewidget"));
        chatTitlewidget->setFixedHeight(45);
        horizontalLayout_2 = new QHBoxLayout(chatTitlewidget);
        horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
        horizontalLayout_2->setSpacing(0);
        horizontalLayout_2->setContentsMargins(0, 0, 0, 0);
        chatButton = new QPushButton(chatTitlewidget);
        chatButton->setObjectName(QStringLiteral("chatButton"));
        chatButton->setFixedHeight(45);
        chatButton->setCheckable(true);
        horizontalLayout_2->addWidget(chatButton);
        noteButton = new QPushButton(chatTitlewidget);
        noteButton->setObjectName(QStringLiteral("noteButton"));
        noteButton->setFixedHeight(45);
        noteButton->setCheckable(true);
        horizontalLayout_2->addWidget(noteButton);
        buttonGroup = new QButtonGroup(panel);
        buttonGroup->setObjectName(QStringLiteral("buttonGroup"));
        verticalLayout_2->addWidget(chatTitlewidget);

        stackedWidget = new QStackedWidget(panel);
        stackedWidget->setObjectName(QStringLiteral("stackedWidget"));
        // Made without a parent, as notePage is below; adding a page to the stack makes the stack
        // its owner.
        textPage = new QWidget();
        textPage->setObjectName(QStringLiteral("textPage"));
        verticalLayout = new QVBoxLayout(textPage);
        verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
        verticalLayout->setSpacing(0);
        verticalLayout->setContentsMargins(0, 0, 0, 0);
        textBrowser = new KyChatBrowser(textPage);
        textBrowser->setObjectName(QStringLiteral("textBrowser"));
        verticalLayout->addWidget(textBrowser);

        chatSendWidget = new QWidget(textPage);
        chatSendWidget->setObjectName(QStringLiteral("chatSendWidget"));
        // Of these 150 pixels the tool bar takes 36 and the button row 28 plus a bottom margin of
        // 8, which leaves 78 for the input. Changing one of the heights changes the space to type
        // in.
        chatSendWidget->setFixedHeight(150);
        verticalLayout_3 = new QVBoxLayout(chatSendWidget);
        verticalLayout_3->setObjectName(QStringLiteral("verticalLayout_3"));
        verticalLayout_3->setSpacing(0);
        verticalLayout_3->setContentsMargins(0, 0, 0, 0);

        widgetTool = new QWidget(chatSendWidget);
        widgetTool->setObjectName(QStringLiteral("widgetTool"));
        widgetTool->setFixedHeight(36);
        horizontalLayout_3 = new QHBoxLayout(widgetTool);
        horizontalLayout_3->setObjectName(QStringLiteral("horizontalLayout_3"));
        horizontalLayout_3->setSpacing(20);
        // The first button starts at 25, and each visible one follows 40 further on (20 wide, 20
        // apart). A hidden button takes no room, so with btnImg hidden btnCut moves up to 65.
        horizontalLayout_3->setContentsMargins(25, 0, 0, 0);
        faceButton = new MToolButton(widgetTool);
        faceButton->setObjectName(QStringLiteral("faceButton"));
        faceButton->setFixedSize(20, 20);
        horizontalLayout_3->addWidget(faceButton);
        btnImg = new QPushButton(widgetTool);
        btnImg->setObjectName(QStringLiteral("btnImg"));
        btnImg->setFixedSize(20, 20);
        btnImg->setCursor(Qt::PointingHandCursor);
        horizontalLayout_3->addWidget(btnImg);
        btnCut = new QPushButton(widgetTool);
        btnCut->setObjectName(QStringLiteral("btnCut"));
        btnCut->setFixedSize(20, 20);
        btnCut->setCursor(Qt::PointingHandCursor);
        horizontalLayout_3->addWidget(btnCut);
        // The expanding spacer takes the spare width and so keeps the buttons at the left; the
        // layout owns it.
        horizontalLayout_3->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        verticalLayout_3->addWidget(widgetTool);

        textEdit = new KyChatTextInput(chatSendWidget);
        textEdit->setObjectName(QStringLiteral("textEdit"));
        QFont font = textEdit->font();
        font.setPointSize(14);
        // On the 0 to 99 weight scale of Qt 5, 50 is QFont::Normal.
        font.setWeight(50);
        textEdit->setFont(font);
        verticalLayout_3->addWidget(textEdit);

        horizontalLayout = new QHBoxLayout();
        horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
        horizontalLayout->setSpacing(0);
        // A margin of -1 means not set, which in a nested layout like this one comes to 0; only
        // the right and bottom edges get 8 pixels.
        horizontalLayout->setContentsMargins(-1, -1, 8, 8);
        // Here the spacer comes before the button and pushes it to the right edge.
        horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        sendButton = new QToolButton(chatSendWidget);
        sendButton->setObjectName(QStringLiteral("sendButton"));
        sendButton->setFixedSize(72, 28);
        sendButton->setCursor(Qt::PointingHandCursor);
        horizontalLayout->addWidget(sendButton);
        verticalLayout_3->addLayout(horizontalLayout);
        verticalLayout->addWidget(chatSendWidget);
        stackedWidget->addWidget(textPage);

        notePage = new KyNoteWidget();
        notePage->setObjectName(QStringLiteral("notePage"));
        // The order of adding fixes the indexes: textPage is 0 and notePage 1, the numbers
        // KyChatWidget passes to setCurrentIndex().
        stackedWidget->addWidget(notePage);
        verticalLayout_2->addWidget(stackedWidget);

        // Has to come after all widgets exist, as it uses their pointers unchecked.
        retranslateUi(panel);
        stackedWidget->setCurrentIndex(0);
    }

    // Sets nothing but texts, so it can run again after the language changes. The context string
    // "KyChatWidget" is part of the lookup and must match the translation files.
    void retranslateUi(QWidget *panel)
    {
        panel->setWindowTitle(QCoreApplication::translate("KyChatWidget", "Form"));
        chatButton->setText(QCoreApplication::translate("KyChatWidget", "讨论"));
        noteButton->setText(QCoreApplication::translate("KyChatWidget", "记笔记"));
        // The tool buttons carry no text because the style sheet draws them as pictures.
        faceButton->setText(QString());
        btnImg->setText(QString());
        btnCut->setText(QString());
        sendButton->setText(QCoreApplication::translate("KyChatWidget", "发送"));
    }
};
