/*
 * Fills a given widget with a logo, two centred texts, a thin line and two buttons, stacked in
 * nested layouts. setupUi creates and styles the tree, has retranslateUi put in the texts and
 * connects slots by name last, when the named children exist. The object names tie the parts
 * together: the style rules and the connection by name both find children through them. The widget
 * owns the labels and buttons and, once they are joined to it, the layouts; the class itself keeps
 * plain pointers and deletes nothing.
 */
#pragma once

#include <QtCore/QCoreApplication>
#include <QtGui/QCursor>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWidget>

// Form of the welcome card of the first-use guide.
class Ui_KYUersguideFirst
{
public:
    QVBoxLayout *verticalLayout;
    QVBoxLayout *verticalLayout_2;
    QVBoxLayout *verticalLayout_5;
    QHBoxLayout *horizontalLayout;
    QLabel *label;
    QLabel *label_2;
    QVBoxLayout *verticalLayout_6;
    QHBoxLayout *horizontalLayout_4;
    QLabel *label_3;
    QHBoxLayout *horizontalLayout_6;
    QLabel *label_4;
    QVBoxLayout *verticalLayout_4;
    QHBoxLayout *horizontalLayout_5;
    QPushButton *btnBegin;
    QHBoxLayout *horizontalLayout_2;
    QPushButton *btnEnd;

    void setupUi(QWidget *KYUersguideFirst)
    {
        // The style rule for the white background selects by this name, so a widget that comes
        // with another name keeps it and goes without that background.
        if (KYUersguideFirst->objectName().isEmpty())
            KYUersguideFirst->setObjectName(QString::fromUtf8("KYUersguideFirst"));
        KYUersguideFirst->resize(432, 336);
        // Minimum and maximum share one width, so the card is fixed at 432; only its height can
        // vary, from 330 to 336.
        KYUersguideFirst->setMinimumSize(QSize(432, 330));
        KYUersguideFirst->setMaximumSize(QSize(432, 336));
        KYUersguideFirst->setStyleSheet(QString::fromUtf8(
            "#KYUersguideFirst { background: #FFFFFF; border-radius: 5px; }\n"
            "#label { border-image: url(:/room/resources/userguide/logo.png); }\n"
            "#label_2 { font-size: 24px; color: #494949; }\n"
            "#label_3 { font-size: 14px; color: #757575; }\n"
            "#label_4 { background: #CBCBCB; }\n"
            "#btnBegin { border: none; border-radius: 5px; background: #02C386; font-size: 18px; color: #FFFFFF; }\n"
            "#btnBegin:hover { background: #29D49E; }\n"
            "#btnBegin:pressed { background: #139A70; }\n"
            "#btnEnd { border: none; background: transparent; font-size: 14px; color: #757575; }\n"));
        // Down the card the fixed heights, gaps and margins add up to 281 pixels (47 + 67 + 9 + 7
        // + 11 + 1 + 39 + 40 + 10 + 20 + 30), which leaves 55 of the 336 for the two lines of
        // text. A larger font or gap has to fit in that rest.
        verticalLayout = box<QVBoxLayout>("verticalLayout", 39, QMargins(0, 0, 0, 30));
        KYUersguideFirst->setLayout(verticalLayout);

        verticalLayout_2 = box<QVBoxLayout>("verticalLayout_2", 7, QMargins(69, 47, 68, 0));
        verticalLayout_5 = box<QVBoxLayout>("verticalLayout_5", 9, QMargins(0, 0, 0, 0));
        horizontalLayout = box<QHBoxLayout>("horizontalLayout", 8, QMargins(0, 0, 0, 0));
        label = new QLabel(KYUersguideFirst);
        label->setObjectName(QString::fromUtf8("label"));
        // The logo is a border-image of the style sheet, which stretches to the label, so this
        // size is also the size of the picture.
        label->setFixedSize(QSize(70, 67));
        horizontalLayout->addWidget(label);
        verticalLayout_5->addLayout(horizontalLayout);
        label_2 = centred(KYUersguideFirst, "label_2");
        verticalLayout_5->addWidget(label_2);
        verticalLayout_2->addLayout(verticalLayout_5);

        verticalLayout_6 = box<QVBoxLayout>("verticalLayout_6", 11, QMargins(0, 0, 0, 0));
        horizontalLayout_4 = box<QHBoxLayout>("horizontalLayout_4", -1, QMargins(0, 0, 0, 0));
        label_3 = centred(KYUersguideFirst, "label_3");
        horizontalLayout_4->addWidget(label_3);
        verticalLayout_6->addLayout(horizontalLayout_4);
        horizontalLayout_6 = box<QHBoxLayout>("horizontalLayout_6", -1, QMargins(0, 0, 0, 0));
        label_4 = new QLabel(KYUersguideFirst);
        label_4->setObjectName(QString::fromUtf8("label_4"));
        // An empty label one pixel high: the background colour from the style sheet turns it into
        // a dividing line.
        label_4->setFixedSize(QSize(41, 1));
        horizontalLayout_6->addWidget(label_4);
        verticalLayout_6->addLayout(horizontalLayout_6);
        verticalLayout_2->addLayout(verticalLayout_6);
        verticalLayout->addLayout(verticalLayout_2);

        verticalLayout_4 = box<QVBoxLayout>("verticalLayout_4", 10, QMargins(0, 0, 0, 0));
        horizontalLayout_5 = box<QHBoxLayout>("horizontalLayout_5", 0, QMargins(0, 0, 0, 0));
        btnBegin = new QPushButton(KYUersguideFirst);
        btnBegin->setObjectName(QString::fromUtf8("btnBegin"));
        btnBegin->setFixedSize(QSize(180, 40));
        btnBegin->setCursor(QCursor(Qt::PointingHandCursor));
        horizontalLayout_5->addWidget(btnBegin);
        verticalLayout_4->addLayout(horizontalLayout_5);
        horizontalLayout_2 = box<QHBoxLayout>("horizontalLayout_2", 0, QMargins(0, 0, 0, 0));
        btnEnd = new QPushButton(KYUersguideFirst);
        btnEnd->setObjectName(QString::fromUtf8("btnEnd"));
        btnEnd->setFixedSize(QSize(102, 20));
        btnEnd->setFlat(true);
        btnEnd->setCursor(QCursor(Qt::PointingHandCursor));
        horizontalLayout_2->addWidget(btnEnd);
        verticalLayout_4->addLayout(horizontalLayout_2);
        verticalLayout->addLayout(verticalLayout_4);

        retranslateUi(KYUersguideFirst);
        // Looks for slots of the card named like on_btnBegin_clicked, so the buttons must have
        // their names by now.
        QMetaObject::connectSlotsByName(KYUersguideFirst);
    }

    void retranslateUi(QWidget *KYUersguideFirst)
    {
        KYUersguideFirst->setWindowTitle(tr("Form"));
        label_2->setText(tr("欢迎来到青禾上课平台"));
        label_3->setText(tr("   我们来一起了解下如何使用吧~"));
        btnBegin->setText(tr("开始吧"));
        btnEnd->setText(tr("不用了，我知道"));
    }

private:
    // The context is fixed, whatever the class or name of the widget; without a translation the
    // source text itself comes back.
    static QString tr(const char *text)
    {
        return QCoreApplication::translate("KYUersguideFirst", text, nullptr);
    }

    // The new layout has no parent: setLayout or addLayout has to take it over, or nothing frees
    // it. A negative spacing, such as the -1 of horizontalLayout_4, keeps the default gap of the
    // style, while 0 really removes the gap.
    template<typename Layout>
    static Layout *box(const char *name, int spacing, const QMargins &margins)
    {
        auto *layout = new Layout();
        layout->setObjectName(QString::fromUtf8(name));
        if (spacing >= 0)
            layout->setSpacing(spacing);
        layout->setContentsMargins(margins);
        return layout;
    }

    static QLabel *centred(QWidget *parent, const char *name)
    {
        auto *l = new QLabel(parent);
        l->setObjectName(QString::fromUtf8(name));
        l->setAlignment(Qt::AlignCenter);
        return l;
    }
};
