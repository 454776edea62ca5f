/*
 * Builds the widget tree of the title bar, names its parts and gives them their style and default
 * texts. setupUi creates everything in one pass from left to right: the logo column, then the dark
 * bar with lesson name, lesson stack, line button slot, network icon and buttons. The object names
 * tie the parts to the style sheet, whose selectors go by name, so renaming a part means changing
 * both. retranslateUi runs near the end, once every label exists, and the title bar class then
 * replaces some of its default texts.
 */
#pragma once

#include "taskbar/kytaskbarwidget.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QCursor>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWidget>

// Form of the classroom title bar.
class Ui_KyTitleWidget
{
public:
    QHBoxLayout *horizontalLayout;
    QWidget *widgetLogo;
    // Its minimum width is what keepRoomForProductName reads to size the logo column.
    QHBoxLayout *horizontalLayout_4;
    QWidget *innerLogo;
    QWidget *widget;
    QLabel *versionLabel;
    QWidget *TitleWidgetBg;
    QHBoxLayout *horizontalLayout_2;
    QLabel *labelClassName;
    // Pages by index: 0 start, 1 stop, 2 clock, 3 recover. The title bar switches by widget, but
    // setupUi picks the first page by index.
    QStackedWidget *beginStackedWidget;
    QPushButton *pushButtonStart;
    QPushButton *pushButtonStop;
    QLabel *timeLabel;
    QPushButton *pushButtonRecover;
    // Stays empty until addVendorSelectBt puts a button in.
    QHBoxLayout *hLayout_vendorSelectBt;
    KyTaskBarWidget *widgetNet;
    QWidget *widgetBtn;
    QHBoxLayout *horizontalLayout_3;
    QPushButton *UpLoadBtn;
    QPushButton *btnSysHelp;
    QPushButton *btnSysCheck;
    QPushButton *btnSysSet;
    QPushButton *btnRefresh;
    QVBoxLayout *verticalLayout;
    QLabel *labelLine;
    QPushButton *btnSysMin;
    QPushButton *btnSysMax;
    QPushButton *btnSysClose;

    // To be called once per form object, before any member is used: the pointers have no value
    // until then.
    void setupUi(QWidget *KyTitleWidget)
    {
        // A name given by the caller is kept.
        if (KyTitleWidget->objectName().isEmpty())
            KyTitleWidget->setObjectName(QString::fromUtf8("KyTitleWidget"));
        KyTitleWidget->resize(1075, 90);
        KyTitleWidget->setMinimumSize(QSize(0, 90));
        // Minimum and maximum height are both 90, which fixes the height; the width has Qt's
        // largest size as its maximum and so is free.
        KyTitleWidget->setMaximumSize(QSize(16777215, 90));
        // Set on the outer widget, so it also covers the children created below as soon as they
        // have their names.
        KyTitleWidget->setStyleSheet(QString::fromUtf8(styleSheet()));

        horizontalLayout = new QHBoxLayout(KyTitleWidget);
        horizontalLayout->setSpacing(0);
        horizontalLayout->setObjectName(QString::fromUtf8("horizontalLayout"));
        horizontalLayout->setContentsMargins(0, 0, 0, 0);

        widgetLogo = new QWidget(KyTitleWidget);
        widgetLogo->setObjectName(QString::fromUtf8("widgetLogo"));
        // Only a starting value; the title bar raises it when the logo and the texts need more.
        widgetLogo->setMinimumSize(QSize(100, 0));
        horizontalLayout_4 = new QHBoxLayout(widgetLogo);
        horizontalLayout_4->setSpacing(0);
        horizontalLayout_4->setObjectName(QString::fromUtf8("horizontalLayout_4"));
        // An equal stretching spacer at each end keeps the logo and texts in the middle of the
        // column. The 41 is a preferred width, and the spacers give way when space is short.
        horizontalLayout_4->addItem(new QSpacerItem(41, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        innerLogo = new QWidget(widgetLogo);
        innerLogo->setObjectName(QString::fromUtf8("innerLogo"));
        innerLogo->setMinimumSize(QSize(48, 45));
        // The alignment keeps the logo at its own height instead of stretching it over the bar.
        horizontalLayout_4->addWidget(innerLogo, 0, Qt::AlignVCenter);
        widget = new QWidget(widgetLogo);
        widget->setObjectName(QString::fromUtf8("widget"));
        widget->setFixedWidth(10);
        horizontalLayout_4->addWidget(widget);
        versionLabel = new QLabel(widgetLogo);
        versionLabel->setObjectName(QString::fromUtf8("versionLabel"));
        // The text is HTML with two differently sized lines, so the format is set and not left to
        // detection.
        versionLabel->setTextFormat(Qt::RichText);
        horizontalLayout_4->addWidget(versionLabel);
        horizontalLayout_4->addItem(new QSpacerItem(41, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        horizontalLayout->addWidget(widgetLogo);

        TitleWidgetBg = new QWidget(KyTitleWidget);
        TitleWidgetBg->setObjectName(QString::fromUtf8("TitleWidgetBg"));
        horizontalLayout_2 = new QHBoxLayout(TitleWidgetBg);
        horizontalLayout_2->setSpacing(0);
        horizontalLayout_2->setObjectName(QString::fromUtf8("horizontalLayout_2"));
        horizontalLayout_2->setContentsMargins(0, 0, 25, 0);
        horizontalLayout_2->addItem(new QSpacerItem(24, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
        labelClassName = new QLabel(TitleWidgetBg);
        labelClassName->setObjectName(QString::fromUtf8("labelClassName"));
        horizontalLayout_2->addWidget(labelClassName);
        // This spacer and the one after the stack take up spare width on both sides of the stack,
        // so a longer lesson name uses up their space first.
        horizontalLayout_2->addItem(new QSpacerItem(24, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));

        beginStackedWidget = new QStackedWidget(TitleWidgetBg);
        beginStackedWidget->setObjectName(QString::fromUtf8("beginStackedWidget"));
        // A fixed size keeps the neighbours in place when the page changes.
        beginStackedWidget->setFixedSize(QSize(150, 46));
        QFont tiny;
        // Children inherit this 1 point font. The texts are readable only because the style sheet
        // gives each of the four pages 16px by name; a new page needs such a rule as well.
        tiny.setPointSize(1);
        beginStackedWidget->setFont(tiny);
        pushButtonStart = lessonButton(beginStackedWidget, "pushButtonStart");
        pushButtonStart->setCursor(QCursor(Qt::PointingHandCursor));
        // The order of the addWidget calls sets the page indexes, and setCurrentIndex below relies
        // on it.
        beginStackedWidget->addWidget(pushButtonStart);
        pushButtonStop = lessonButton(beginStackedWidget, "pushButtonStop");
        beginStackedWidget->addWidget(pushButtonStop);
        timeLabel = new QLabel(beginStackedWidget);
        timeLabel->setObjectName(QString::fromUtf8("timeLabel"));
        timeLabel->setAlignment(Qt::AlignCenter);
        beginStackedWidget->addWidget(timeLabel);
        pushButtonRecover = lessonButton(beginStackedWidget, "pushButtonRecover");
        beginStackedWidget->addWidget(pushButtonRecover);
        horizontalLayout_2->addWidget(beginStackedWidget);
        horizontalLayout_2->addItem(new QSpacerItem(24, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));

        hLayout_vendorSelectBt = new QHBoxLayout();
        hLayout_vendorSelectBt->setSpacing(0);
        hLayout_vendorSelectBt->setObjectName(QString::fromUtf8("hLayout_vendorSelectBt"));
        // Adding the layout here makes TitleWidgetBg the parent of any widget put into it later,
        // which getVendorSelectBtPos depends on.
        horizontalLayout_2->addLayout(hLayout_vendorSelectBt);
        horizontalLayout_2->addItem(new QSpacerItem(24, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));

        widgetNet = new KyTaskBarWidget(TitleWidgetBg);
        widgetNet->setObjectName(QString::fromUtf8("widgetNet"));
        widgetNet->setFixedSize(QSize(47, 20));
        horizontalLayout_2->addWidget(widgetNet);

        widgetBtn = new QWidget(TitleWidgetBg);
        widgetBtn->setObjectName(QString::fromUtf8("widgetBtn"));
        horizontalLayout_3 = new QHBoxLayout(widgetBtn);
        horizontalLayout_3->setSpacing(5);
        horizontalLayout_3->setObjectName(QString::fromUtf8("horizontalLayout_3"));
        horizontalLayout_3->setContentsMargins(0, 0, 0, 0);
        horizontalLayout_3->addItem(new QSpacerItem(10, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
        UpLoadBtn = iconButton(widgetBtn, "UpLoadBtn");
        // Limited to 20 by 20, and for that reason left out of the loop below that fixes the other
        // buttons at 36 by 36.
        UpLoadBtn->setMaximumSize(QSize(20, 20));
        horizontalLayout_3->addWidget(UpLoadBtn);
        btnSysHelp = iconButton(widgetBtn, "btnSysHelp");
        horizontalLayout_3->addWidget(btnSysHelp);
        btnSysCheck = iconButton(widgetBtn, "btnSysCheck");
        horizontalLayout_3->addWidget(btnSysCheck);
        btnSysSet = iconButton(widgetBtn, "btnSysSet");
        horizontalLayout_3->addWidget(btnSysSet);
        btnRefresh = iconButton(widgetBtn, "btnRefresh");
        horizontalLayout_3->addWidget(btnRefresh);
        verticalLayout = new QVBoxLayout();
        verticalLayout->setSpacing(0);
        verticalLayout->setObjectName(QString::fromUtf8("verticalLayout"));
        // With the layout spacing of 5, the dividing line stands 5 + 25 = 30 pixels from the
        // button on either side.
        verticalLayout->setContentsMargins(25, 0, 25, 0);
        labelLine = new QLabel(widgetBtn);
        labelLine->setObjectName(QString::fromUtf8("labelLine"));
        labelLine->setFixedSize(QSize(1, 28));
        verticalLayout->addWidget(labelLine);
        horizontalLayout_3->addLayout(verticalLayout);
        btnSysMin = iconButton(widgetBtn, "btnSysMin");
        horizontalLayout_3->addWidget(btnSysMin);
        btnSysMax = iconButton(widgetBtn, "btnSysMax");
        // Needed for the checked rules in the style sheet, and for onDealShowMax, which reads the
        // check state to choose the tooltip.
        btnSysMax->setCheckable(true);
        horizontalLayout_3->addWidget(btnSysMax);
        btnSysClose = iconButton(widgetBtn, "btnSysClose");
        horizontalLayout_3->addWidget(btnSysClose);
        for (QPushButton *fixed : { btnSysHelp, btnSysCheck, btnSysSet, btnRefresh, btnSysMin, btnSysMax, btnSysClose })
            fixed->setFixedSize(QSize(36, 36));
        horizontalLayout_2->addWidget(widgetBtn);

        horizontalLayout->addWidget(TitleWidgetBg);
        // The indexes follow the order of adding: 0 is the logo column, 1 the dark bar. At a width
        // of 1075 the shares are about 164 and 911 pixels (31 and 172 parts of 203). If the logo
        // column's minimum is larger than its share, the minimum wins and the bar gets less.
        horizontalLayout->setStretch(0, 31);
        horizontalLayout->setStretch(1, 172);

        retranslateUi(KyTitleWidget);
        // Index 3 is the recover button, so that page is in front until the title bar selects
        // another.
        beginStackedWidget->setCurrentIndex(3);
        // Looks for slots named after the pattern on_object_signal, so the object names must be
        // set by now. The title bar has no slots of that form and makes its connections in its
        // constructor.
        QMetaObject::connectSlotsByName(KyTitleWidget);
    }

    // Puts back the default texts, including the version placeholder and the sample lesson name.
    // Calling it again later would overwrite what the constructor, setVersion, setTimeText and
    // setStopText have set.
    void retranslateUi(QWidget *KyTitleWidget)
    {
        KyTitleWidget->setWindowTitle(tr("Form"));
        // Code elsewhere searches this text: setVersion replaces %1, and the constructor swaps the
        // numbers 16 and 14 for smaller ones. A translation has to keep all three, and other text
        // containing 14 or 16 would be changed along with the sizes.
        versionLabel->setText(tr("<html><head/><body><p>"
                                 "<span style=\" font-size:16px; font-weight:600; color:#ffffff;\">青禾上课平台</span>"
                                 "<br/><span style=\" font-size:14px; color:#ffffff;\">V%1</span>"
                                 "</p></body></html>"));
        labelClassName->setText(tr("课程名称"));
        pushButtonStart->setText(tr("上课"));
        pushButtonStop->setText(tr("下课"));
        timeLabel->setText(tr("倒计时"));
        pushButtonRecover->setText(tr("继续上课"));
    }

private:
    // This class is no QObject and has no tr() of its own. The context string must match the one
    // in the translation files, or the source text is shown.
    static QString tr(const char *text)
    {
        return QCoreApplication::translate("KyTitleWidget", text, nullptr);
    }

    // Without a focus policy, neither a click nor the Tab key moves the keyboard focus to the
    // button. The name is what the style sheet rules match.
    static QPushButton *lessonButton(QWidget *parent, const char *name)
    {
        auto *button = new QPushButton(parent);
        button->setObjectName(QString::fromUtf8(name));
        button->setFocusPolicy(Qt::NoFocus);
        return button;
    }

    // Has no text: the picture comes from the style sheet rule for the name, so a button without
    // such a rule would show up blank.
    static QPushButton *iconButton(QWidget *parent, const char *name)
    {
        auto *button = new QPushButton(parent);
        button->setObjectName(QString::fromUtf8(name));
        button->setFocusPolicy(Qt::NoFocus);
        button->setText(QString());
        return button;
    }

    // Returns one sheet for the whole bar. The help button has only its normal picture here, as
    // its hover and pressed look comes from kHelpButtonStyle in the title bar, which can be taken
    // off by itself.
    static const char *styleSheet()
    {
        // Order counts where two rules are equally specific: the later one wins. For the maximize
        // button the checked rule follows the hover rule, so a checked button would keep its
        // normal restore picture under the pointer if the more specific checked:hover rule did not
        // replace it. The shared rule for the dark background sets only the colour, and each
        // button's own rules choose the picture.
        return "#widgetLogo { background: #01c386; }\n"
               "#innerLogo { border-image: url(:/img/logo.svg); }\n"
               "#TitleWidgetBg { background: #434343; }\n"
               "#labelClassName { color: #ffffff; font-size: 18px; }\n"
               "#timeLabel { color: #ffffff; font-size: 16px; }\n"
               "#labelLine { background: #ffffff; }\n"
               "#widgetNet { background: transparent; }\n"
               "#pushButtonStart, #pushButtonStop, #pushButtonRecover {"
               " color: #ffffff; border: none; border-radius: 6px; font-size: 16px; background: #01c386; }\n"
               "#pushButtonStart:hover, #pushButtonStop:hover, #pushButtonRecover:hover,"
               " #pushButtonStart:pressed, #pushButtonStop:pressed, #pushButtonRecover:pressed {"
               " background: #02a472; }\n"
               "#pushButtonStart:disabled, #pushButtonStop:disabled, #pushButtonRecover:disabled {"
               " color: #9799a2; }\n"
               "#UpLoadBtn, #btnSysHelp, #btnSysCheck, #btnSysSet, #btnRefresh, #btnSysMin, #btnSysMax, #btnSysClose {"
               " border: none; background-position: center; background-repeat: no-repeat; }\n"
               "#btnSysCheck:hover, #btnSysSet:hover, #btnRefresh:hover, #btnSysMin:hover, #btnSysMax:hover,"
               " #btnSysClose:hover, #btnSysCheck:pressed, #btnSysSet:pressed, #btnRefresh:pressed,"
               " #btnSysMin:pressed, #btnSysMax:pressed, #btnSysClose:pressed,"
               " #btnSysCheck:disabled, #btnSysSet:disabled, #btnRefresh:disabled, #btnSysClose:disabled {"
               " background-color: #2a2a2a; }\n"
               "#btnSysClose { background-image: url(:/res/btn_off1.png); }\n"
               "#btnSysClose:hover, #btnSysClose:pressed { background-image: url(:/res/btn_off2.png); }\n"
               "#btnSysClose:disabled { background-image: url(:/res/btn_off3.png); }\n"
               "#btnRefresh { background-image: url(:/room/resources/title/refresh.png); }\n"
               "#btnRefresh:hover, #btnRefresh:pressed { background-image: url(:/room/resources/title/refresh_2.png); }\n"
               "#btnRefresh:disabled { background-image: url(:/room/resources/title/refresh_disable.png); }\n"
               "#btnSysMax { background-image: url(:/res/btn_maximization1.png); }\n"
               "#btnSysMax:hover, #btnSysMax:pressed { background-image: url(:/res/btn_maximization2.png); }\n"
               "#btnSysMax:checked { background-image: url(:/res/btn_restore_size1.png); }\n"
               "#btnSysMax:checked:hover, #btnSysMax:checked:pressed {"
               " background-image: url(:/res/btn_restore_size2.png); }\n"
               "#btnSysMin { background-image: url(:/res/btn_minimize1.png); }\n"
               "#btnSysMin:hover, #btnSysMin:pressed { background-image: url(:/res/btn_minimize2.png); }\n"
               "#btnSysCheck { background-image: url(:/res/btn_testing1.png); }\n"
               "#btnSysCheck:hover, #btnSysCheck:pressed { background-image: url(:/res/btn_testing2.png); }\n"
               "#btnSysCheck:disabled { background-image: url(:/res/btn_testing3.png); }\n"
               "#btnSysSet { background-image: url(:/res/btn_set_up1.png); }\n"
               "#btnSysSet:hover, #btnSysSet:pressed { background-image: url(:/res/btn_set_up2.png); }\n"
               "#btnSysSet:disabled { background-image: url(:/res/btn_set_up3.png); }\n"
               "#btnSysHelp { background-image: url(:/res/btn_problem1.png); }\n"
               "#UpLoadBtn { background-image: url(:/image/uploadlog_hover.png); }\n"
               "#UpLoadBtn:hover { background-image: url(:/image/uploadlog.png); }\n"
               "#UpLoadBtn:disabled { background-image: url(:/image/uploadlog.png); }\n";
    }
};
