/*
 * Builds the inside of the tip: a wrapping text on top and, at the bottom, a row with the restart
 * button, the step counter and the buttons to go on or finish. setupUi creates everything with
 * placeholder texts and connects the tip's on_..._clicked slots by object name at the end. The tip
 * then works directly on the public pointers: it hides and shows buttons, writes the counter
 * labels and changes the margins of verticalLayout_2. All widgets belong to the widget passed in,
 * so this class deletes nothing.
 */
#pragma once

#include <QtCore/QCoreApplication>
#include <QtGui/QCursor>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWidget>

// Form of the speech-bubble tip of the first-use guide.
class Ui_KYUserGuideTip
{
public:
    QVBoxLayout *verticalLayout;
    QWidget *userGuideContent;
    QVBoxLayout *verticalLayout_2;
    QLabel *tipContent;
    QWidget *widget;
    QHBoxLayout *horizontalLayout_4;
    QPushButton *btnAgain;
    QHBoxLayout *horizontalLayout_3;
    QLabel *label_2;
    // Holds the tip's current step as text, which getStep parses, so nothing but a plain number
    // may be written here.
    QLabel *step;
    QLabel *label_1;
    QLabel *stepCount;
    QLabel *label_3;
    QPushButton *btnNext;
    QPushButton *btnComplete;

    void setupUi(QWidget *KYUserGuideTip)
    {
        if (KYUserGuideTip->objectName().isEmpty())
            KYUserGuideTip->setObjectName(QString::fromUtf8("KYUserGuideTip"));
        // Only a starting size: setStep later fixes the tip at the size of the step's picture.
        KYUserGuideTip->resize(517, 121);
        // The rules select by object name, so renaming a child below without its rule loses its
        // look. The counter is split into five labels so that the current step can have a colour
        // of its own.
        KYUserGuideTip->setStyleSheet(QString::fromUtf8(
            "#tipContent { font-size: 16px; color: #494949; }\n"
            "#btnAgain { border: none; background: transparent; font-size: 14px; color: #03C386; }\n"
            "#label_2, #label_1, #stepCount, #label_3 { font-size: 16px; color: #757575; }\n"
            "#step { font-size: 16px; color: #03C386; }\n"
            "#btnNext, #btnComplete { border: none; border-radius: 2px; font-size: 14px; color: #FFFFFF;"
            " background: #009F67; }\n"
            "#btnNext:hover, #btnComplete:hover { background: #29D49E; }\n"
            "#btnNext:pressed, #btnComplete:pressed { background: #139A70; }\n"));
        verticalLayout = new QVBoxLayout(KYUserGuideTip);
        verticalLayout->setSpacing(0);
        verticalLayout->setObjectName(QString::fromUtf8("verticalLayout"));
        verticalLayout->setContentsMargins(0, 0, 0, 0);
        userGuideContent = new QWidget(KYUserGuideTip);
        userGuideContent->setObjectName(QString::fromUtf8("userGuideContent"));
        // Gets no margins here and has those of the style until setStep sets the ones for the
        // step.
        verticalLayout_2 = new QVBoxLayout(userGuideContent);
        verticalLayout_2->setSpacing(0);
        verticalLayout_2->setObjectName(QString::fromUtf8("verticalLayout_2"));
        tipContent = new QLabel(userGuideContent);
        tipContent->setObjectName(QString::fromUtf8("tipContent"));
        tipContent->setWordWrap(true);
        verticalLayout_2->addWidget(tipContent);
        // Takes up the spare height, which keeps the text at the top and the button row at the
        // bottom whatever the size of the step.
        verticalLayout_2->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));

        widget = new QWidget(userGuideContent);
        widget->setObjectName(QString::fromUtf8("widget"));
        // As high as the next and finish buttons, so the row does not change height when one
        // replaces the other.
        widget->setMinimumHeight(30);
        horizontalLayout_4 = new QHBoxLayout(widget);
        horizontalLayout_4->setSpacing(9);
        horizontalLayout_4->setObjectName(QString::fromUtf8("horizontalLayout_4"));
        horizontalLayout_4->setContentsMargins(0, 0, 0, 0);
        btnAgain = new QPushButton(widget);
        btnAgain->setObjectName(QString::fromUtf8("btnAgain"));
        btnAgain->setFlat(true);
        btnAgain->setCursor(QCursor(Qt::PointingHandCursor));
        horizontalLayout_4->addWidget(btnAgain);
        // Pushes the counter and the buttons after it to the right, also while btnAgain is hidden
        // and takes no room.
        horizontalLayout_4->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        horizontalLayout_3 = new QHBoxLayout();
        horizontalLayout_3->setSpacing(0);
        horizontalLayout_3->setObjectName(QString::fromUtf8("horizontalLayout_3"));
        // Wide enough for the 16 px glyphs they show.
        label_2 = counterLabel(widget, "label_2", 17);
        step = counterLabel(widget, "step", 10);
        label_1 = counterLabel(widget, "label_1", 8);
        stepCount = counterLabel(widget, "stepCount", 10);
        label_3 = counterLabel(widget, "label_3", 17);
        label_3->setTextFormat(Qt::PlainText);
        for (QLabel *l : { label_2, step, label_1, stepCount, label_3 })
            horizontalLayout_3->addWidget(l);
        // Until this call horizontalLayout_3 has no parent; here the row's layout takes it over.
        horizontalLayout_4->addLayout(horizontalLayout_3);
        btnNext = new QPushButton(widget);
        btnNext->setObjectName(QString::fromUtf8("btnNext"));
        btnNext->setFixedSize(QSize(80, 30));
        btnNext->setCursor(QCursor(Qt::PointingHandCursor));
        // Both buttons stand in the row, but the tip shows one at a time: a hidden widget takes no
        // space, so the visible one sits at the right edge.
        horizontalLayout_4->addWidget(btnNext);
        btnComplete = new QPushButton(widget);
        btnComplete->setObjectName(QString::fromUtf8("btnComplete"));
        btnComplete->setFixedSize(QSize(70, 30));
        btnComplete->setCursor(QCursor(Qt::PointingHandCursor));
        horizontalLayout_4->addWidget(btnComplete);
        verticalLayout_2->addWidget(widget);
        verticalLayout->addWidget(userGuideContent);

        retranslateUi(KYUserGuideTip);
        // Has to follow the naming of the buttons: on_btnNext_clicked is matched with the child
        // called btnNext.
        QMetaObject::connectSlotsByName(KYUserGuideTip);
    }

    // Also puts the counter back to 1 and 4 and the text back to the first one. After a later
    // call, as on a change of language, setStepCount and setStep have to run again; the tip's
    // constructor likewise sets its count after setupUi.
    void retranslateUi(QWidget *KYUserGuideTip)
    {
        KYUserGuideTip->setWindowTitle(tr("Form"));
        tipContent->setText(tr("点击上课后，才能听到学生的声音。"));
        btnAgain->setText(tr("再看一遍"));
        label_2->setText(tr("（"));
        step->setText(tr("1"));
        label_1->setText(tr("/"));
        stepCount->setText(tr("4"));
        label_3->setText(tr("）"));
        btnNext->setText(tr("下一步"));
        btnComplete->setText(tr("完成"));
    }

private:
    static QString tr(const char *text)
    {
        return QCoreApplication::translate("KYUserGuideTip", text, nullptr);
    }

    // The fixed width keeps the counter from shifting when a number changes.
    static QLabel *counterLabel(QWidget *parent, const char *name, int width)
    {
        auto *l = new QLabel(parent);
        l->setObjectName(QString::fromUtf8(name));
        l->setFixedWidth(width);
        return l;
    }
};
