/*
 * Declares the document dialog, its widget holder and the records that tie rows to files. Rows
 * come in through onPushButtonAdd and leave through onRemoveItem, and these two slots keep
 * m_items, m_paths and the visible list in agreement. A clicked row ends in docAdd.
 */
#pragma once

#include "kywidgets_export.h"
#include "uicommon/framelessdialog.h"

#include <QHash>
#include <QStringList>
#include <QVariantList>

class KyDocumentItemWidget;
class KyTitleBar;
class QHBoxLayout;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

// Pointers are null until setupUi runs; the widgets themselves are owned by their Qt parents, not
// by this struct.
struct Ui_KyDocumentManageWidget
{
    QVBoxLayout *verticalLayout = nullptr;
    QWidget *widget = nullptr;
    QVBoxLayout *verticalLayout_2 = nullptr;
    KyTitleBar *titleBar = nullptr;
    QWidget *widgetBg = nullptr;
    QHBoxLayout *horizontalLayout = nullptr;
    QPushButton *pushButtonAdd = nullptr;
    QLabel *label = nullptr;
    QStackedWidget *stackedWidget = nullptr;
    QWidget *page = nullptr;
    QVBoxLayout *verticalLayout_3 = nullptr;
    QListWidget *listWidget = nullptr;
    QWidget *page_2 = nullptr;
    QVBoxLayout *verticalLayout_4 = nullptr;
    QWidget *widget_2 = nullptr;
    QVBoxLayout *verticalLayout_5 = nullptr;
    QHBoxLayout *horizontalLayout_2 = nullptr;
    QLabel *label_2 = nullptr;
    QLabel *label_3 = nullptr;

    void setupUi(QWidget *form);
};

// The teacher's document library: local files picked here are uploaded for
// conversion, one entry each; a converted entry opens in the document area.
class KYWIDGETS_EXPORT KyDocumentManageWidget : public FramelessDialog
{
    Q_OBJECT
public:
    explicit KyDocumentManageWidget(QWidget *parent = nullptr);
    ~KyDocumentManageWidget() override;

signals:
    // Carries the values of the clicked row's itemClicked signal, in the same order.
    void docAdd(QString url, bool isPpt, QString docId, QVariantList links, int size, QString docName);

public slots:
    void onPushButtonAdd();
    // Connect it to a row's signal rather than calling it directly: it identifies the row by
    // sender().
    void onRemoveItem();
    void onItemClicked(QString url, bool isPpt, QString docId, QVariantList arry, int iSize, QString docName);

private:
    Ui_KyDocumentManageWidget *form = nullptr;
    // Maps each row widget to its list item, neither of which is owned by the map; an entry is
    // removed before its item is deleted.
    QHash<KyDocumentItemWidget *, QListWidgetItem *> m_items;
    // Full paths of the files now in the list, used to refuse duplicates.
    QStringList m_paths;
};
