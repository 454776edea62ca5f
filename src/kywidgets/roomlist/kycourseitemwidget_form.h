/*
 * Creates the widgets of a lesson row and arranges them in fixed-width columns separated by
 * stretching gaps. setupUi has to run before the pointers are used. The object names are part of
 * the contract: the style sheet selects by them, and the course list looks up columns by them to
 * place its headers. The widgets belong to the row widget passed in, so deleting the form object
 * leaves them alive.
 */
#pragma once

#include <QtGui/QPixmap>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWidget>

// Form of one lesson row: name, date, time span with its state, the other party and
// the enter button in one line.
class Ui_KyCourseItemWidget
{
public:
    // Null until setupUi has run, and afterwards owned by the row widget through Qt's object tree.
    QHBoxLayout *horizontalLayout = nullptr;
    QLabel *labelCourseName = nullptr;
    QLabel *LabDate = nullptr;
    QVBoxLayout *timeColumn = nullptr;
    QLabel *labelTime = nullptr;
    QHBoxLayout *stateLine = nullptr;
    QLabel *labelClock = nullptr;
    QLabel *labelTimeMin = nullptr;
    QLabel *labelTeacher = nullptr;
    QPushButton *pushButton = nullptr;

    void setupUi(QWidget *KyCourseItemWidget)
    {
        // A name that the caller has already set is kept.
        if (KyCourseItemWidget->objectName().isEmpty())
            KyCourseItemWidget->setObjectName(QStringLiteral("KyCourseItemWidget"));
        KyCourseItemWidget->resize(797, 102);
        // The four button states are strips of one picture. Each rule cuts 300 pixels off the
        // right and left in sum (300 + 0, 200 + 100, 100 + 200, 0 + 300), so the visible strip
        // moves 100 pixels, one button width, from state to state.
        KyCourseItemWidget->setStyleSheet(QString::fromUtf8(
            "#labelCourseName { padding-left: 36px; }\n"
            "QWidget { font-size: 16px; }\n"
            "#labelTime, #labelTimeMin { font-size: 14px; }\n"
            "#labelTimeMin { color: #757575; }\n"
            "#pushButton { border: none; color: white; border-radius: 5px;"
            " border-image: url(:/btn/btn_2.2.png) 0 300 0 0; }\n"
            "#pushButton:hover { border-image: url(:/btn/btn_2.2.png) 0 200 0 100; }\n"
            "#pushButton:pressed { border-image: url(:/btn/btn_2.2.png) 0 100 0 200; }\n"
            "#pushButton:disabled { border-image: url(:/btn/btn_2.2.png) 0 0 0 300; }\n"));
        horizontalLayout = new QHBoxLayout(KyCourseItemWidget);
        horizontalLayout->setSpacing(0);
        horizontalLayout->setContentsMargins(0, 0, 0, 0);

        labelCourseName = new QLabel(KyCourseItemWidget);
        labelCourseName->setObjectName(QStringLiteral("labelCourseName"));
        labelCourseName->setFixedWidth(150);
        // Names are data: plain text shows any markup in them as typed.
        labelCourseName->setTextFormat(Qt::PlainText);
        horizontalLayout->addWidget(labelCourseName);
        // The stretching gaps share the spare width. As the columns are fixed, rows of equal width
        // get equal column positions, which the list's headers rely on.
        horizontalLayout->addItem(new QSpacerItem(20, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));

        LabDate = new QLabel(KyCourseItemWidget);
        LabDate->setObjectName(QStringLiteral("LabDate"));
        LabDate->setFixedWidth(120);
        horizontalLayout->addWidget(LabDate);
        horizontalLayout->addItem(new QSpacerItem(20, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));

        timeColumn = new QVBoxLayout();
        timeColumn->setSpacing(4);
        // Together with its twin at the end of the column this centres the two text lines
        // vertically.
        timeColumn->addItem(new QSpacerItem(10, 10, QSizePolicy::Minimum, QSizePolicy::Expanding));
        labelTime = new QLabel(KyCourseItemWidget);
        labelTime->setObjectName(QStringLiteral("labelTime"));
        labelTime->setFixedWidth(136);
        timeColumn->addWidget(labelTime);
        // The state line needs 20 + 4 + 140 = 164 pixels, more than the 136 of labelTime, so it
        // decides the width of the column.
        stateLine = new QHBoxLayout();
        stateLine->setSpacing(4);
        labelClock = new QLabel(KyCourseItemWidget);
        labelClock->setObjectName(QStringLiteral("labelClock"));
        labelClock->setFixedSize(20, 20);
        labelClock->setPixmap(QPixmap(QStringLiteral(":/res/clock.png")));
        stateLine->addWidget(labelClock);
        labelTimeMin = new QLabel(KyCourseItemWidget);
        labelTimeMin->setObjectName(QStringLiteral("labelTimeMin"));
        labelTimeMin->setFixedWidth(140); // the same column width in every row
        stateLine->addWidget(labelTimeMin);
        timeColumn->addLayout(stateLine);
        timeColumn->addItem(new QSpacerItem(10, 10, QSizePolicy::Minimum, QSizePolicy::Expanding));
        horizontalLayout->addLayout(timeColumn);

        labelTeacher = new QLabel(KyCourseItemWidget);
        labelTeacher->setObjectName(QStringLiteral("labelTeacher"));
        // The row cuts the name to 140 pixels, so it fits in here with room on both sides.
        labelTeacher->setFixedWidth(200);
        labelTeacher->setAlignment(Qt::AlignCenter);
        labelTeacher->setTextFormat(Qt::PlainText);
        horizontalLayout->addWidget(labelTeacher);
        horizontalLayout->addItem(new QSpacerItem(20, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));

        pushButton = new QPushButton(KyCourseItemWidget);
        pushButton->setObjectName(QStringLiteral("pushButton"));
        pushButton->setFixedSize(100, 34);
        pushButton->setCursor(Qt::PointingHandCursor);
        // The default caption; setCourseType replaces it for types 2 and 3 only.
        pushButton->setText(QString::fromUtf8("上课"));
        horizontalLayout->addWidget(pushButton);
        horizontalLayout->addItem(new QSpacerItem(20, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    }
};
