/*
 * Builds the course list dialog's widget tree in one setupUi call, which creates the widgets,
 * names them and places them, after which the owner works through the public pointers. Those
 * pointers are null until setupUi has run, so it must come before any use of them. Object names
 * matter here, because the style sheet set on the dialog finds its targets by them. The widgets
 * belong to Qt's parent tree rather than to this object, which connects no signals and fills in no
 * lessons; that is left to the code holding the form.
 */
#pragma once

#include "uicommon/kytitlebar.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWidget>

// Form of the course list dialog: title bar, date, header row, the stacked pages
// (waiting, list, load problem, schedule problem, no lesson) and the bottom row.
class Ui_KyCourseListWidget
{
public:
    QVBoxLayout *outerLayout = nullptr;
    QWidget *shadowedWidget = nullptr;
    QVBoxLayout *verticalLayout = nullptr;
    KyTitleBar *titleBar = nullptr;
    QLabel *label_6 = nullptr;
    QWidget *widget = nullptr;
    QHBoxLayout *headerLayout = nullptr;
    QLabel *labelHeaderCourse = nullptr;
    QLabel *label_4 = nullptr;
    QLabel *label = nullptr;
    QLabel *labelRoleString = nullptr;
    QWidget *widget_2 = nullptr;
    QLabel *label_3 = nullptr;
    QStackedWidget *stackedWidget = nullptr;
    QWidget *waitForCoursesWidget = nullptr;
    QLabel *loadingLabel = nullptr;
    QListWidget *listWidget = nullptr;
    QWidget *nerworkProblemWidget = nullptr;
    QLabel *label_2 = nullptr;
    QWidget *widget_4 = nullptr;
    QPushButton *refreshButton_2 = nullptr;
    QWidget *problemOnScheduleWidget = nullptr;
    QLabel *label_5 = nullptr;
    QWidget *widget_5 = nullptr;
    QPushButton *refreshButton = nullptr;
    QWidget *noCourseWidget = nullptr;
    QLabel *label_8 = nullptr;
    QWidget *widget_6 = nullptr;
    QWidget *widget_3 = nullptr;
    QHBoxLayout *bottomLayout = nullptr;
    QPushButton *btnMoreCourse = nullptr;

    void setupUi(QWidget *KyCourseListWidget)
    {
        // A name the caller has already set is kept. In that case the #KyCourseListWidget rule
        // below matches only if the name is the same, while the rules for the inner widgets still
        // apply.
        if (KyCourseListWidget->objectName().isEmpty())
            KyCourseListWidget->setObjectName(QStringLiteral("KyCourseListWidget"));
        // The widths below build on this one: 818 less the two outer margins of 9 leaves 800 for
        // shadowedWidget, and the list's side padding of 10 each leaves 780, the grid width of a
        // row.
        KyCourseListWidget->resize(818, 570);
        KyCourseListWidget->setWindowTitle(QStringLiteral("Form"));
        // Set on the dialog, the sheet cascades to its descendants, so renaming a widget drops its
        // styling without any error. For the refresh buttons, the pressed rule changes only the
        // background and the default rule only border and weight, so a pressed default button
        // shows both.
        KyCourseListWidget->setStyleSheet(QString::fromUtf8(
            "#KyCourseListWidget { background: #FFFFFF; }\n"
            "QLabel { font-size: 16px; color: black; }\n"
            "#messageboxLabel { font-size: 14px; color: #666666; }\n"
            "#titleBar { border: 2px; border-image: url(:/res/titlebar_bg.png); }\n"
            "#labelHeaderCourse { padding-left: 64px; }\n"
            "#widgetListBg, #listWidget { background: #F2F2F2; }\n"
            "#listWidget { border: none; outline: none; padding-left: 10px; padding-right: 10px;"
            " padding-top: 0px; padding-bottom: 0px; }\n"
            "#listWidget::item { background-image: url(:/res/item_bg.png); }\n"
            "#btnMoreCourse { border: none; background: white; font-size: 16px; color: #02c386; }\n"
            "#shadowedWidget { background: white; }\n"
            "#refreshButton, #refreshButton_2 { border: none; background: #02C386; border-radius: 3px;"
            " color: white; font-size: 12pt; }\n"
            "#refreshButton:pressed, #refreshButton_2:pressed { background: #139A70; }\n"
            "#refreshButton:default, #refreshButton_2:default { border: 1px solid navy; font-weight: bold; }\n"));
        // Constructing the layout with the dialog installs it there. A widget can have only one
        // layout, so the dialog must arrive without one and setupUi must run once per dialog.
        outerLayout = new QVBoxLayout(KyCourseListWidget);
        outerLayout->setContentsMargins(9, 9, 9, 9);

        shadowedWidget = new QWidget(KyCourseListWidget);
        shadowedWidget->setObjectName(QStringLiteral("shadowedWidget"));
        outerLayout->addWidget(shadowedWidget);
        verticalLayout = new QVBoxLayout(shadowedWidget);
        // With no spacing or margins the rows touch each other and the edges, so each row brings
        // its own inset, such as the indent of 10 on label_6 and the side margins of 10 in the
        // header.
        verticalLayout->setSpacing(0);
        verticalLayout->setContentsMargins(0, 0, 0, 0);

        titleBar = new KyTitleBar(shadowedWidget);
        titleBar->setObjectName(QStringLiteral("titleBar"));
        titleBar->setSettingBtnVisible(false);
        verticalLayout->addWidget(titleBar);

        label_6 = new QLabel(shadowedWidget);
        label_6->setObjectName(QStringLiteral("label_6"));
        label_6->setFixedWidth(310);
        label_6->setIndent(10);
        label_6->setMinimumHeight(36);
        // A fixed string: the form computes no date, so this shows until other code replaces it.
        label_6->setText(QString::fromUtf8("2017年1月1日 星期一"));
        verticalLayout->addWidget(label_6);

        widget = new QWidget(shadowedWidget);
        widget->setObjectName(QStringLiteral("widget"));
        widget->setFixedHeight(32);
        headerLayout = new QHBoxLayout(widget);
        // Zero spacing makes the column widths add up exactly, so a column changed here shifts its
        // neighbours by the same amount.
        headerLayout->setSpacing(0);
        headerLayout->setContentsMargins(10, 0, 10, 0);
        labelHeaderCourse = new QLabel(QString::fromUtf8("名称"), widget);
        labelHeaderCourse->setObjectName(QStringLiteral("labelHeaderCourse"));
        // The sheet's left padding of 64 comes out of this width, leaving 130 - 64 = 66 pixels for
        // the text.
        labelHeaderCourse->setFixedWidth(130);
        headerLayout->addWidget(labelHeaderCourse);
        label_4 = new QLabel(QString::fromUtf8("日期"), widget);
        label_4->setObjectName(QStringLiteral("label_4"));
        // Only a cap, unlike the fixed columns around it: the label may be narrower than 120.
        label_4->setMaximumWidth(120);
        headerLayout->addWidget(label_4);
        label = new QLabel(QString::fromUtf8("时间"), widget);
        label->setObjectName(QStringLiteral("label"));
        label->setFixedWidth(160);
        label->setAlignment(Qt::AlignCenter);
        headerLayout->addWidget(label);
        // Takes up the spare width, which keeps the two columns after it, 320 pixels together,
        // against the right margin when the dialog is wider.
        headerLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        labelRoleString = new QLabel(QString::fromUtf8("讲师"), widget);
        labelRoleString->setObjectName(QStringLiteral("labelRoleString"));
        labelRoleString->setFixedWidth(160);
        labelRoleString->setAlignment(Qt::AlignCenter);
        headerLayout->addWidget(labelRoleString);
        widget_2 = new QWidget(widget);
        widget_2->setObjectName(QStringLiteral("widget_2"));
        widget_2->setFixedWidth(160);
        // A local pointer is enough, since widget_2 owns its layout. The zero margins let label_3
        // fill the whole 160 pixels, so its text centres on the column.
        auto *stateLayout = new QHBoxLayout(widget_2);
        stateLayout->setContentsMargins(0, 0, 0, 0);
        label_3 = new QLabel(QString::fromUtf8("状态"), widget_2);
        label_3->setObjectName(QStringLiteral("label_3"));
        label_3->setAlignment(Qt::AlignCenter);
        stateLayout->addWidget(label_3);
        headerLayout->addWidget(widget_2);
        verticalLayout->addWidget(widget);

        // A page's index is its place in the addWidget calls below, and that order matches the
        // Page enum in KyCourseListWidget: 0 waiting, 1 list, 2 load problem, 3 schedule problem,
        // 4 no lesson. Inserting or moving a page means changing the enum too.
        stackedWidget = new QStackedWidget(shadowedWidget);
        stackedWidget->setObjectName(QStringLiteral("stackedWidget"));

        // Like the other pages, created without a parent; stackedWidget takes ownership when the
        // page is added.
        waitForCoursesWidget = new QWidget();
        waitForCoursesWidget->setObjectName(QStringLiteral("waitForCoursesWidget"));
        auto *waitLayout = new QHBoxLayout(waitForCoursesWidget);
        // This spacer and its twin after the label expand equally, which keeps the animation area
        // centred.
        waitLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        loadingLabel = new QLabel(waitForCoursesWidget);
        loadingLabel->setObjectName(QStringLiteral("loadingLabel"));
        // Only the space is reserved here; the label has no picture or movie until other code sets
        // one.
        loadingLabel->setFixedSize(82, 82);
        waitLayout->addWidget(loadingLabel);
        waitLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        stackedWidget->addWidget(waitForCoursesWidget);

        listWidget = new QListWidget();
        listWidget->setObjectName(QStringLiteral("listWidget"));
        listWidget->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        listWidget->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Gives every row the same cell of 780 by 102, whatever size hint its item has. As the
        // horizontal scroll bar is off, content wider than the viewport is cut rather than
        // scrolled to.
        listWidget->setGridSize(QSize(780, 102));
        // Without focus and selection a row gets no highlight, and the list's selection signals
        // cannot be used to learn which lesson was chosen.
        listWidget->setFocusPolicy(Qt::NoFocus);
        listWidget->setSelectionMode(QAbstractItemView::NoSelection);
        stackedWidget->addWidget(listWidget);

        nerworkProblemWidget = new QWidget();
        nerworkProblemWidget->setObjectName(QStringLiteral("nerworkProblemWidget"));
        label_2 = new QLabel(nerworkProblemWidget);
        label_2->setObjectName(QStringLiteral("label_2"));
        // This page has no layout, so its children keep these fixed positions when the page is
        // resized.
        label_2->setGeometry(190, 212, 381, 31);
        // The span's own size and colour win over the sheet's 16px black for QLabel.
        label_2->setText(QString::fromUtf8("<p align=\"center\"><span style=\"font-size:15pt; color:#757575;\">"
                                           "课表内容加载似乎有点问题，请点击刷新</span></p>"));
        widget_4 = new QWidget(nerworkProblemWidget);
        widget_4->setObjectName(QStringLiteral("widget_4"));
        widget_4->setGeometry(236, 50, 280, 191);
        // The ID selector limits the picture to this widget, so children added later would not
        // inherit it.
        widget_4->setStyleSheet(QStringLiteral(
            "#widget_4 { background-image: url(:/img/network_problem.svg); background-position: center;"
            " background-repeat: no-repeat; }"));
        refreshButton_2 = new QPushButton(QString::fromUtf8("点击刷新"), nerworkProblemWidget);
        refreshButton_2->setObjectName(QStringLiteral("refreshButton_2"));
        refreshButton_2->setGeometry(310, 280, 140, 31);
        refreshButton_2->setCursor(Qt::PointingHandCursor);
        // The picture was created after the label and would be drawn over it. They overlap: the
        // picture ends at 50 + 191 = 241, while the text starts at 212.
        label_2->raise();
        stackedWidget->addWidget(nerworkProblemWidget);

        problemOnScheduleWidget = new QWidget();
        problemOnScheduleWidget->setObjectName(QStringLiteral("problemOnScheduleWidget"));
        label_5 = new QLabel(problemOnScheduleWidget);
        label_5->setObjectName(QStringLiteral("label_5"));
        label_5->setGeometry(150, 250, 471, 61);
        // Overrides the dialog's 16px for labels. It sets the size of the second paragraph below,
        // whose span gives only a colour; the first has its own 16pt.
        label_5->setStyleSheet(QStringLiteral("font-size: 18px;"));
        label_5->setText(QString::fromUtf8(
            "<p align=\"center\"><span style=\"font-size:16pt; color:#494949;\">课表内容加载似乎有点问题，请点击刷新"
            "</span></p><p align=\"center\"><span style=\"color:#757575;\">"
            "可能你的网络不太稳定，请检查网络连接或联系班主任寻求帮助</span></p>"));
        widget_5 = new QWidget(problemOnScheduleWidget);
        widget_5->setObjectName(QStringLiteral("widget_5"));
        // Ends at 80 + 141 = 221, above the text at 250, so the stacking order does not matter on
        // this page.
        widget_5->setGeometry(270, 80, 201, 141);
        widget_5->setStyleSheet(QStringLiteral(
            "#widget_5 { background-image: url(:/img/problem_on_schedule.svg); background-position: center;"
            " background-repeat: no-repeat; }"));
        // A separate button from refreshButton_2 on the load problem page, so each needs its own
        // connection to the refresh action.
        refreshButton = new QPushButton(QString::fromUtf8("手动刷新"), problemOnScheduleWidget);
        refreshButton->setObjectName(QStringLiteral("refreshButton"));
        refreshButton->setGeometry(304, 330, 140, 31);
        refreshButton->setCursor(Qt::PointingHandCursor);
        stackedWidget->addWidget(problemOnScheduleWidget);

        noCourseWidget = new QWidget();
        noCourseWidget->setObjectName(QStringLiteral("noCourseWidget"));
        label_8 = new QLabel(QString::fromUtf8("还没有安排课程~"), noCourseWidget);
        label_8->setObjectName(QStringLiteral("label_8"));
        label_8->setGeometry(320, 250, 141, 31);
        label_8->setStyleSheet(QStringLiteral("font-size: 18px; color: #75757575;"));
        widget_6 = new QWidget(noCourseWidget);
        widget_6->setObjectName(QStringLiteral("widget_6"));
        widget_6->setGeometry(244, 40, 281, 221);
        widget_6->setStyleSheet(QStringLiteral(
            "#widget_6 { background-image: url(:/img/no_course.svg); background-position: center;"
            " background-repeat: no-repeat; }"));
        stackedWidget->addWidget(noCourseWidget);
        // Opens on the waiting page, which stays until other code switches the index.
        stackedWidget->setCurrentIndex(0);
        verticalLayout->addWidget(stackedWidget);

        widget_3 = new QWidget(shadowedWidget);
        widget_3->setObjectName(QStringLiteral("widget_3"));
        widget_3->setFixedHeight(28);
        bottomLayout = new QHBoxLayout(widget_3);
        bottomLayout->setContentsMargins(30, 0, 0, 0);
        btnMoreCourse = new QPushButton(QString::fromUtf8("查看更多课程"), widget_3);
        btnMoreCourse->setObjectName(QStringLiteral("btnMoreCourse"));
        btnMoreCourse->setFixedWidth(100);
        btnMoreCourse->setCursor(Qt::PointingHandCursor);
        bottomLayout->addWidget(btnMoreCourse);
        // Absorbs the remaining width, so the button stays at the left, 30 pixels in.
        bottomLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        verticalLayout->addWidget(widget_3);
    }
};
