#pragma once

#include "kywidgets_export.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QSharedPointer>
#include <QUrl>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <QWidget>

class KyDocumentAdaptWidget;
class KyDocumentWidget;
class KyWebView;
class PagenatorWidget;
class QHBoxLayout;
class QSpacerItem;
class QStackedWidget;
class QVBoxLayout;

struct Ui_KyDocumentWidget
{
    QVBoxLayout *verticalLayout = nullptr;
    QStackedWidget *stackedWidget = nullptr;
    QWidget *pagenatorLayout = nullptr;
    QHBoxLayout *horizontalLayout_5 = nullptr;
    QSpacerItem *horizontalSpacer = nullptr;
    PagenatorWidget *pagenator = nullptr;
    QSpacerItem *horizontalSpacer_2 = nullptr;

    void setupUi(QWidget *form);
};

// The drawing tool chosen last; every page shown gets it again.
class KyDocumentWidgetPrivate
{
public:
    explicit KyDocumentWidgetPrivate(KyDocumentWidget *owner);

    void applyTool(KyWebView *view) const;

    KyDocumentWidget *owner = nullptr;
    int penType = 1;
    int penWidth = 3;
    int shapeType = 0;
    int shapeWidth = 3;
    int eraserWidth = 3;
    QColor penColor;
    QColor shapeColor;
    QColor textColor;
    int toolState = 1;
    QFont textFont;
};

// The central panel of the classroom: a stack of pages (documents, whiteboards and
// the tips page) with the teacher's page bar below. It keeps the records of the
// teacher's pages for sharing and follows the teacher's page jumps and drawing on
// the student's side.
class KYWIDGETS_EXPORT KyDocumentWidget : public QWidget
{
    Q_OBJECT
public:
    // Pages (documents and whiteboards) kept loaded at most: the least recently shown
    // beyond it is unloaded (its browser is deleted) and made again, at its page, when
    // it is shown. The page shown and pages that hold a drawing (their own strokes or
    // strokes given to them) are never unloaded, beyond the limit too.
    static constexpr int loadedPagesLimit = 6;

    explicit KyDocumentWidget(QWidget *parent = nullptr);
    ~KyDocumentWidget() override;

    void init();
    void initConnectes();

    void setIsTeacher(bool isTeacher);
    void setUserId(const QString &userId);
    void setWhiteboardUrl(const QString &url);
    void setTipsUrl(const QString &url);
    void addTips();
    void clearTips();
    void setIsClassing(bool isClassing);

    void changeDoc(const QString &id);
    void removeItem(const QString &id);
    void clearView();
    void openDocRpc();
    void setViewMinimal(bool minimal);
    void addWidget(QWidget *widget);
    QStackedWidget *getStackedWidget();
    QVariantMap getCurrentDocData();

public slots:
    void addDoc(QString docId = QString(), QVariantList arry = QVariantList(), int iSize = 0,
                QString docName = QString(), QString url = QString(), bool isPpt = false, bool isWhite = true);
    void onStudentOpenDoc(QString docId, QString docName, QString docLinkPath, QString docLinkSuffix, int count,
                          int docType);
    void OnPaintEvent(int operationType, QString docId, int currentPage, QString data);

signals:
    void docImageChanged(QImage image);
    void docActionLiveChanged(QString data);
    void addItem(QString id);
    void docPageChanged(QVariantMap pageInfo);
    void sendOpenDoc(QVariantMap docInfo);
    void docActionChanged(QString id, QString data);
    void docActionLiveChanged(QString id, QString data, int iCurrPage);
    void loadError(QString title, QString text, int type);

private slots:
    void onShowPagenator(int count, int page);
    void onDocPageChanged(QString url, int page, int step, int count);
    void onDocActionChanged(QString id, QString data);
    void onDocActionLiveChanged(QString id, QString data, int iCurrPage);
    void onZoomBig();
    void onZoomSmall();
    void onPagenatorJumpDoc(int page);
    void onRpcJumpDoc(QString id, int page, int step);
    void onPptAction(QString id, QString action);
    void onPptActionLive(QString id, QString action);
    void onDealToolPenChange(int type, int width, QColor color);
    void onDealToolFontChange(QFont font, QColor color);
    void onDealToolShapeChanged(int type, int width, QColor color);
    void onDealPenEdit();
    void onDealToolNormal();
    void onDealToolPenWipe();
    void onDealToolEraser(int width);
    void onDealToolDelete();
    void onDealToolRevoke();
    void onViewLoadError();

private:
    struct PageSetup;
    KyDocumentAdaptWidget *createHost();
    KyWebView *attachView(KyDocumentAdaptWidget *host);
    // Makes the browser of a document page from its setup and starts loading it.
    KyWebView *makeView(KyDocumentAdaptWidget *host);
    // The page's browser, made again when the page was unloaded.
    KyWebView *loadedView(KyDocumentAdaptWidget *host);
    void unload(KyDocumentAdaptWidget *host);
    // The page goes: its setup and its browser's record with it.
    void forget(KyDocumentAdaptWidget *host);
    void connectView(KyWebView *view);
    void applyMinimal(KyWebView *view);
    KyWebView *viewOf(const QString &id) const;
    KyWebView *shownView() const;
    void showSharedPage(const QString &docId);
    void createSharedPage(const QString &docId, const QString &address, bool isPpt, bool isWhite);
    // The configured document, whiteboard and tips addresses: the only pages given the channel.
    QList<QUrl> trustedAddresses() const;
    // The page was shown or opened: it is the most recent one; pages beyond the limit unload.
    void touch(KyDocumentAdaptWidget *host);
    // Drawing data for the page of the id: the page holds a drawing from now on, and an
    // unloaded page loads again to take it.
    void giveDrawing(const QString &id, const QString &data, bool whole);

    Ui_KyDocumentWidget *form = nullptr;
    KyDocumentWidgetPrivate *d = nullptr;
    KyDocumentAdaptWidget *m_tipsPage = nullptr;
    QMap<KyWebView *, QVariant> m_pageRecords;
    QHash<QString, QImage> m_waitingSnapshots; // page id -> its latest snapshot while hidden
    QHash<QString, KyDocumentAdaptWidget *> m_pages;
    QHash<KyDocumentAdaptWidget *, QSharedPointer<PageSetup>> m_setups; // every document page made
    QList<QPointer<KyDocumentAdaptWidget>> m_recentPages; // loaded document pages, most recently shown first
    QVariantMap m_currentDoc;
    QString m_userId;
    QString m_whiteboardUrl;
    QString m_tipsUrl;
    bool m_isClassing = false;
    bool m_isTeacher = false;
    bool m_minimal = false; // the pages are in the small video slot
};
