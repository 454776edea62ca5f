/*
 * Lays out the classroom frame: a title region on top and below it a row with the tool and
 * thumbnail column, the document area, the document toolbar and a vertical splitter for video,
 * users and chat. Most regions start as a labelled dummy made by placeholder, and the sizes set
 * here matter beyond start-up, because the frame copies a region's policy and limits to the panel
 * that replaces it. The order of the add calls is part of the contract: stretch factors and
 * splitter sizes are given by position.
 */
#pragma once

#include "uicommon/ciconbutton.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QVariant>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWidget>

// Form of the classroom frame: every region is an empty placeholder until the
// classroom window hands the real panel to the frame's setter.
class Ui_KyMainWindowFramework
{
public:
    QWidget *centralwidget;
    QVBoxLayout *verticalLayout_2;
    // The frame's setters repoint this field, and the other region fields they replace, to the
    // real panel. Afterwards it no longer names the widget created here.
    QWidget *titleBar;
    // A child of the placeholder, deleted with it. The pointer, like those of the other region
    // labels, is valid only until the region gets its real panel.
    QLabel *labelTitleBar;
    QHBoxLayout *horizontalLayout;
    QVBoxLayout *verticalLayout_4;
    QWidget *widgetLeftTool;
    QVBoxLayout *verticalLayout;
    QHBoxLayout *horizontalLayout_6;
    CIconButton *toolButtonDocument;
    CIconButton *toolButtonWhite;
    CIconButton *toolButtonAudio;
    QWidget *widgetThumbnailList;
    QLabel *labelThumbnailList;
    QLabel *line;
    QWidget *widgetDocArea;
    QLabel *labelDocArea;
    QLabel *line_2;
    QWidget *docToolBar;
    // Belongs to the docToolBar created here and goes away when that widget is replaced.
    QVBoxLayout *layoutTool;
    QLabel *verticalLine;
    QSplitter *splitter;
    QWidget *widgetVideoArea;
    QLabel *labelVideoArea;
    QWidget *userList;
    QLabel *labelUserList;
    QWidget *userChat;
    QLabel *labelUserChat;

    void setupUi(QMainWindow *KyMainWindowFramework)
    {
        if (KyMainWindowFramework->objectName().isEmpty())
            KyMainWindowFramework->setObjectName(QString::fromUtf8("KyMainWindowFramework"));
        KyMainWindowFramework->resize(1080, 720);
        // The separators get their colour here by object name, so the names passed to separator
        // have to match these selectors.
        KyMainWindowFramework->setStyleSheet(QString::fromUtf8(
            "#line, #line_2, #verticalLine { background: #e6e6e6; }\n"
            // Only the frame's own splitter: Qt's file dialog, opened over the
            // classroom, names its splitter "splitter" too.
            "#centralwidget > #splitter::handle { background: #01c386; }\n"));

        centralwidget = new QWidget(KyMainWindowFramework);
        centralwidget->setObjectName(QString::fromUtf8("centralwidget"));
        verticalLayout_2 = new QVBoxLayout(centralwidget);
        verticalLayout_2->setSpacing(0);
        verticalLayout_2->setObjectName(QString::fromUtf8("verticalLayout_2"));
        verticalLayout_2->setContentsMargins(0, 0, 0, 0);

        titleBar = placeholder(centralwidget, "titleBar", &labelTitleBar, "labelTitleBar");
        titleBar->setMinimumSize(QSize(0, 64));
        // The real title bar inherits this range of 64 to 200 pixels.
        titleBar->setMaximumSize(QSize(16777215, 200));
        verticalLayout_2->addWidget(titleBar);

        horizontalLayout = new QHBoxLayout();
        horizontalLayout->setSpacing(0);
        horizontalLayout->setObjectName(QString::fromUtf8("horizontalLayout"));

        verticalLayout_4 = new QVBoxLayout();
        verticalLayout_4->setSpacing(0);
        verticalLayout_4->setObjectName(QString::fromUtf8("verticalLayout_4"));
        verticalLayout_4->setContentsMargins(0, 0, 0, 0);

        widgetLeftTool = new QWidget(centralwidget);
        widgetLeftTool->setObjectName(QString::fromUtf8("widgetLeftTool"));
        widgetLeftTool->setMinimumSize(QSize(192, 90));
        // With the minimum height also 90, the tool area keeps this height however tall the column
        // is.
        widgetLeftTool->setMaximumSize(QSize(16777215, 90));
        verticalLayout = new QVBoxLayout(widgetLeftTool);
        verticalLayout->setSpacing(0);
        verticalLayout->setObjectName(QString::fromUtf8("verticalLayout"));
        verticalLayout->setContentsMargins(0, 0, 0, 0);
        horizontalLayout_6 = new QHBoxLayout();
        horizontalLayout_6->setSpacing(0);
        horizontalLayout_6->setObjectName(QString::fromUtf8("horizontalLayout_6"));
        horizontalLayout_6->setContentsMargins(0, 0, 0, 0);
        toolButtonDocument = toolButton(widgetLeftTool, "toolButtonDocument");
        toolButtonWhite = toolButton(widgetLeftTool, "toolButtonWhite");
        toolButtonAudio = toolButton(widgetLeftTool, "toolButtonAudio");
        horizontalLayout_6->addWidget(toolButtonDocument);
        horizontalLayout_6->addWidget(toolButtonWhite);
        horizontalLayout_6->addWidget(toolButtonAudio);
        verticalLayout->addLayout(horizontalLayout_6);
        verticalLayout_4->addWidget(widgetLeftTool);

        widgetThumbnailList = placeholder(centralwidget, "widgetThumbnailList", &labelThumbnailList,
                                          "labelThumbnailList");
        // Vertical expansion lets the thumbnail list take the height that the tool area cannot
        // use.
        widgetThumbnailList->setSizePolicy(QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding));
        widgetThumbnailList->setMinimumSize(QSize(192, 0));
        verticalLayout_4->addWidget(widgetThumbnailList);
        verticalLayout_4->setStretch(0, 1);
        verticalLayout_4->setStretch(1, 9);
        horizontalLayout->addLayout(verticalLayout_4);

        line = separator(centralwidget, "line");
        horizontalLayout->addWidget(line);

        widgetDocArea = placeholder(centralwidget, "widgetDocArea", &labelDocArea, "labelDocArea");
        widgetDocArea->setSizePolicy(QSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding));
        horizontalLayout->addWidget(widgetDocArea);

        line_2 = separator(centralwidget, "line_2");
        horizontalLayout->addWidget(line_2);

        docToolBar = new QWidget(centralwidget);
        docToolBar->setObjectName(QString::fromUtf8("docToolBar"));
        docToolBar->setMinimumSize(QSize(60, 0));
        // Minimum and maximum width are both 60, so the toolbar stays that wide and its
        // replacement does too.
        docToolBar->setMaximumSize(QSize(60, 16777215));
        layoutTool = new QVBoxLayout(docToolBar);
        layoutTool->setSpacing(0);
        layoutTool->setObjectName(QString::fromUtf8("layoutTool"));
        horizontalLayout->addWidget(docToolBar);

        verticalLine = separator(centralwidget, "verticalLine");
        horizontalLayout->addWidget(verticalLine);

        splitter = new QSplitter(centralwidget);
        splitter->setObjectName(QString::fromUtf8("splitter"));
        splitter->setMinimumSize(QSize(192, 0));
        splitter->setFrameShape(QFrame::NoFrame);
        splitter->setOrientation(Qt::Vertical);
        splitter->setOpaqueResize(true);
        splitter->setHandleWidth(2);
        // Keeps the user from dragging a panel shut; it stops at its minimum size.
        splitter->setChildrenCollapsible(false);

        // Having the splitter as parent already inserts the widget; the addWidget call below
        // settles its place at the end. Video, user list and chat must stay in this order, since
        // the frame sets their sizes by position.
        widgetVideoArea = placeholder(splitter, "widgetVideoArea", &labelVideoArea, "labelVideoArea");
        widgetVideoArea->setSizePolicy(QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred));
        // Starting value only: the frame later sets the height from the video's width and aspect
        // ratio.
        widgetVideoArea->setMinimumSize(QSize(0, 165));
        splitter->addWidget(widgetVideoArea);

        // The user list and the chat share extra height equally when the window grows, while the
        // video, with no stretch, does not compete for it.
        QSizePolicy stretchy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        stretchy.setVerticalStretch(1);
        userList = placeholder(splitter, "userList", &labelUserList, "labelUserList");
        userList->setSizePolicy(stretchy);
        // The frame also reads this minimum as the list's initial height when it distributes the
        // splitter.
        userList->setMinimumSize(QSize(0, 100));
        splitter->addWidget(userList);

        userChat = placeholder(splitter, "userChat", &labelUserChat, "labelUserChat");
        userChat->setSizePolicy(stretchy);
        splitter->addWidget(userChat);
        horizontalLayout->addWidget(splitter);

        // Positions 1, 3 and 5 are the one-pixel lines and 4 is the toolbar, so only the left
        // column, the document area and the splitter share by weight. At a width of 1080, 1017
        // pixels remain for them; a side's share of 16/102 would be about 159, so the 192 minimum
        // applies and the document area gets 633. An item inserted into the row shifts these
        // indexes.
        horizontalLayout->setStretch(0, 16);
        horizontalLayout->setStretch(2, 70);
        horizontalLayout->setStretch(6, 16);
        verticalLayout_2->addLayout(horizontalLayout);
        // At a height of 720 the title's twelfth would be 60, below its minimum, so it gets 64 and
        // the row below gets 656.
        verticalLayout_2->setStretch(0, 1);
        verticalLayout_2->setStretch(1, 11);

        // The main window takes ownership of the central widget and, through it, of the whole
        // tree.
        KyMainWindowFramework->setCentralWidget(centralwidget);

        retranslateUi(KyMainWindowFramework);
        // The tool buttons do not depend on this; the frame connects their clicks explicitly.
        QMetaObject::connectSlotsByName(KyMainWindowFramework);
    }

    // Writes to the labels inside the placeholders, so it may run only while these still exist, as
    // at the end of setupUi.
    void retranslateUi(QMainWindow *KyMainWindowFramework)
    {
        KyMainWindowFramework->setWindowTitle(tr("青禾上课平台"));
        labelTitleBar->setText(regionText(tr("标题栏")));
        labelThumbnailList->setText(regionText(tr("画板文档栏")));
        labelDocArea->setText(regionText(tr("主显示窗口")));
        labelVideoArea->setText(regionText(tr("视频显示窗口")));
        labelUserList->setText(regionText(tr("用户列表窗口")));
        labelUserChat->setText(regionText(tr("聊天窗口")));
        toolButtonDocument->setText(tr("文档"));
        toolButtonWhite->setText(tr("白板"));
        toolButtonAudio->setText(tr("伴音"));
    }

private:
    static QString tr(const char *text)
    {
        return QCoreApplication::translate("KyMainWindowFramework", text, nullptr);
    }

    // The markup needs a label in rich text mode, which placeholder sets.
    static QString regionText(const QString &name)
    {
        return QStringLiteral("<html><head/><body><p><span style=\" font-size:16pt;\">%1</span></p></body></html>")
            .arg(name);
    }

    // Returns the region widget and hands its label out through `label`. The label and layout are
    // children of the widget, so deleting the region removes all three. The caller sets the limits
    // and adds the region to a layout or splitter.
    static QWidget *placeholder(QWidget *parent, const char *name, QLabel **label, const char *labelName)
    {
        auto *widget = new QWidget(parent);
        widget->setObjectName(QString::fromUtf8(name));
        auto *layout = new QVBoxLayout(widget);
        *label = new QLabel(widget);
        (*label)->setObjectName(QString::fromUtf8(labelName));
        (*label)->setTextFormat(Qt::RichText);
        (*label)->setAlignment(Qt::AlignCenter);
        layout->addWidget(*label);
        return widget;
    }

    static QLabel *separator(QWidget *parent, const char *name)
    {
        auto *label = new QLabel(parent);
        label->setObjectName(QString::fromUtf8(name));
        // Only the width is fixed; the height follows the row, which makes the label a vertical
        // line.
        label->setFixedWidth(1);
        return label;
    }

    static CIconButton *toolButton(QWidget *parent, const char *name)
    {
        auto *button = new CIconButton(parent);
        button->setObjectName(QString::fromUtf8(name));
        // The fixed size wins over the expanding policy set next, so spare width becomes space
        // around the buttons. The frame can shrink them later with another fixed size.
        button->setFixedSize(QSize(65, 65));
        button->setSizePolicy(QSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding));
        button->setCursor(QCursor(Qt::PointingHandCursor));
        button->setIconSize(QSize(40, 40));
        button->setPopupMode(QToolButton::DelayedPopup);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setAutoRaise(true);
        return button;
    }
};
