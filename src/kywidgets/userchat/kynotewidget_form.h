/*
 * Builds the widgets of the notes page and keeps plain pointers to them. setupUi nests a header
 * row, the text editor and a centred save button in widgetNote, then calls retranslateUi for the
 * visible texts. Qt parents own the widgets, and the object names are what the # selectors of a
 * style sheet find, so a renamed object loses its style.
 */
#pragma once

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <QWidget>

// The widget tree of the notes page.
class Ui_KyNoteWidget
{
public:
    QVBoxLayout *verticalLayout = nullptr;
    QWidget *widgetNote = nullptr;
    QVBoxLayout *verticalLayout_2 = nullptr;
    QWidget *widgetHeader = nullptr;
    QHBoxLayout *horizontalLayout = nullptr;
    QPushButton *pushButtonClose = nullptr;
    QPlainTextEdit *textEdit = nullptr;
    QHBoxLayout *horizontalLayout_2 = nullptr;
    QPushButton *pushButtonSave = nullptr;

    // Has to run before any member is used, as the pointers are null until then.
    void setupUi(QWidget *page)
    {
        if (page->objectName().isEmpty())
            page->setObjectName(QStringLiteral("KyNoteWidget"));
        page->resize(400, 589);
        verticalLayout = new QVBoxLayout(page);
        verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
        verticalLayout->setSpacing(0);
        verticalLayout->setContentsMargins(0, 0, 0, 0);

        widgetNote = new QWidget(page);
        widgetNote->setObjectName(QStringLiteral("widgetNote"));
        widgetNote->setMinimumSize(0, 0);
        verticalLayout_2 = new QVBoxLayout(widgetNote);
        verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
        verticalLayout_2->setSpacing(0);
        verticalLayout_2->setContentsMargins(0, 0, 0, 0);

        widgetHeader = new QWidget(widgetNote);
        widgetHeader->setObjectName(QStringLiteral("widgetHeader"));
        horizontalLayout = new QHBoxLayout(widgetHeader);
        horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
        // The expanding spacer pushes the close button to the right end of the header.
        horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        pushButtonClose = new QPushButton(widgetHeader);
        pushButtonClose->setObjectName(QStringLiteral("pushButtonClose"));
        pushButtonClose->setFixedSize(18, 18);
        horizontalLayout->addWidget(pushButtonClose);
        verticalLayout_2->addWidget(widgetHeader);

        textEdit = new QPlainTextEdit(widgetNote);
        textEdit->setObjectName(QStringLiteral("textEdit"));
        // The editor is the only item with a stretch factor, so it takes the spare height; the
        // fixed spacer after it keeps 20 pixels free above the button row.
        verticalLayout_2->addWidget(textEdit, 9);
        verticalLayout_2->addItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Fixed));

        // Made without a parent; addLayout below ties it to verticalLayout_2.
        horizontalLayout_2 = new QHBoxLayout();
        horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
        // A margin of -1 leaves that side at the layout's default, while the 40 keeps the button
        // off the bottom.
        horizontalLayout_2->setContentsMargins(-1, 0, -1, 40);
        horizontalLayout_2->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        pushButtonSave = new QPushButton(widgetNote);
        pushButtonSave->setObjectName(QStringLiteral("pushButtonSave"));
        pushButtonSave->setFixedSize(100, 34);
        horizontalLayout_2->addWidget(pushButtonSave);
        horizontalLayout_2->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        verticalLayout_2->addLayout(horizontalLayout_2);

        verticalLayout->addWidget(widgetNote);
        retranslateUi(page);
    }

    // Can run again after a language change, as it sets texts only. The Chinese text is the lookup
    // key and is shown when no translation is found.
    void retranslateUi(QWidget *page)
    {
        page->setWindowTitle(QCoreApplication::translate("KyNoteWidget", "Form"));
        pushButtonClose->setText(QString());
        pushButtonSave->setText(QCoreApplication::translate("KyNoteWidget", "保存"));
    }
};
