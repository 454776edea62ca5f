/*
 * Creates the widgets of the title bar in one horizontal row and gives them their pictures.
 * setupUi fixes the bar's height, installs one style sheet, then adds icon, title and buttons from
 * left to right, and ends with the texts and the by-name connections. The object names tie the
 * parts together: the style sheet finds its widgets by them, so a name and its selector have to
 * change together.
 */
#pragma once

#include <QtCore/QCoreApplication>
#include <QtGui/QPixmap>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyle>
#include <QtWidgets/QWidget>

// Form of the 40-pixel title bar.
class Ui_KyTitleBar
{
public:
    // Plain pointers without an initial value, valid only after setupUi. The widget passed to
    // setupUi owns what they point to.
    QHBoxLayout *horizontalLayout;
    QLabel *labelIcon;
    QLabel *labelTitle;
    QPushButton *pushButtonRefresh;
    QPushButton *btnHelp;
    QPushButton *btnMenu;
    QPushButton *pushButtonSysSetting;
    QPushButton *pushButtonSysDetect;
    QPushButton *pushButtonSysMinimize;
    QPushButton *pushButtonSysClose;

    void setupUi(QWidget *KyTitleBar)
    {
        // A name the caller has already given is kept.
        if (KyTitleBar->objectName().isEmpty())
            KyTitleBar->setObjectName(QString::fromUtf8("KyTitleBar"));
        KyTitleBar->resize(655, 40);
        // Minimum and maximum height are both 40, which fixes the height; 16777215 is Qt's largest
        // widget size, so the width stays free.
        KyTitleBar->setMinimumSize(QSize(0, 40));
        KyTitleBar->setMaximumSize(QSize(16777215, 40));
        // Set on the bar, the sheet also reaches its children; each # selector matches one object
        // name, and the :hover rule swaps the picture under the pointer.
        KyTitleBar->setStyleSheet(QString::fromUtf8(
            "#pushButtonSysClose { border-image: url(:/res/set_8.1.png); }\n"
            "#pushButtonSysClose:hover { border-image: url(:/res/set_8.2.png); }\n"
            "#pushButtonSysMinimize { border-image: url(:/res/set_7.1.png); }\n"
            "#pushButtonSysMinimize:hover { border-image: url(:/res/set_7.2.png); }\n"
            "#pushButtonSysDetect { border-image: url(:/res/set_6.1.png); }\n"
            "#pushButtonSysDetect:hover { border-image: url(:/res/set_6.2.png); }\n"
            "#pushButtonSysSetting { border-image: url(:/res/set_5.1.png); }\n"
            "#pushButtonSysSetting:hover { border-image: url(:/res/set_5.2.png); }\n"
            "#pushButtonRefresh { border-image: url(:/res/refresh-normal.png); }\n"
            "#pushButtonRefresh:hover { border-image: url(:/res/refresh-hover.png); }\n"
            "#btnHelp { border-image: url(:/res/set_9.1.png); }\n"
            "#btnHelp:hover { border-image: url(:/res/set_9.2.png); }\n"
            "#btnMenu { border-image: url(:/res/set_10.1.png); }\n"
            "#btnMenu:hover { border-image: url(:/res/set_10.2.png); }\n"
            "#labelTitle { font-size: 16px; color: #FFFFFF; }\n"));
        horizontalLayout = new QHBoxLayout(KyTitleBar);
        horizontalLayout->setSpacing(10);
        horizontalLayout->setObjectName(QString::fromUtf8("horizontalLayout"));
        // The side margins follow the current style, while top and bottom are 0 so that the row
        // can use the full 40 pixels.
        const int side = KyTitleBar->style()->pixelMetric(QStyle::PM_LayoutLeftMargin);
        horizontalLayout->setContentsMargins(side, 0, side, 0);

        labelIcon = new QLabel(KyTitleBar);
        labelIcon->setObjectName(QString::fromUtf8("labelIcon"));
        labelIcon->setMinimumSize(QSize(24, 24));
        labelIcon->setMaximumSize(QSize(24, 24));
        labelIcon->setPixmap(QPixmap(QString::fromUtf8(":/res/icon-title.png")));
        labelIcon->setAlignment(Qt::AlignLeading | Qt::AlignLeft | Qt::AlignVCenter);
        horizontalLayout->addWidget(labelIcon);

        labelTitle = new QLabel(KyTitleBar);
        labelTitle->setObjectName(QString::fromUtf8("labelTitle"));
        // The title is the one expanding item, so it takes the spare width and pushes the buttons
        // to the right end.
        labelTitle->setSizePolicy(QSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred));
        horizontalLayout->addWidget(labelTitle);

        // Makes a 20 by 20 button and appends it to the row, so the order of the calls below is
        // the order on screen. With all seven visible they take 7 * 20 + 6 * 10 = 200 pixels; a
        // hidden one gives up its place and its gap.
        auto makeButton = [KyTitleBar, this](const char *name) {
            auto *button = new QPushButton(KyTitleBar);
            button->setObjectName(QString::fromUtf8(name));
            button->setMinimumSize(QSize(20, 20));
            button->setMaximumSize(QSize(20, 20));
            // A click on the bar leaves the keyboard focus where it was.
            button->setFocusPolicy(Qt::NoFocus);
            button->setFlat(true);
            horizontalLayout->addWidget(button);
            return button;
        };
        pushButtonRefresh = makeButton("pushButtonRefresh");
        btnHelp = makeButton("btnHelp");
        btnMenu = makeButton("btnMenu");
        pushButtonSysSetting = makeButton("pushButtonSysSetting");
        pushButtonSysDetect = makeButton("pushButtonSysDetect");
        pushButtonSysMinimize = makeButton("pushButtonSysMinimize");
        pushButtonSysClose = makeButton("pushButtonSysClose");

        // Has to follow the creation of labelTitle, whose text it sets.
        retranslateUi(KyTitleBar);
        QMetaObject::connectSlotsByName(KyTitleBar);
    }

    // Can be called again after a language change, but it puts the default title back, so a title
    // set by the caller must then be set once more.
    void retranslateUi(QWidget *KyTitleBar)
    {
        KyTitleBar->setWindowTitle(QCoreApplication::translate("KyTitleBar", "Form", nullptr));
        labelTitle->setText(QCoreApplication::translate("KyTitleBar", "青禾上课平台", nullptr));
    }
};
