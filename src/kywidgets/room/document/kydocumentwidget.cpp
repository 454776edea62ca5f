/*
 * Keeps documents and whiteboards as web pages in a stack, with a paging strip below and an
 * optional tips page. A page is a host widget found by id in m_pages and described by a PageSetup
 * in m_setups; the browser inside the host may be deleted to save room and made again from that
 * setup. To show a page, its host is made current first, then its browser is ensured, touch
 * updates the order of use, and the stored tool is applied. Browsers report page changes and
 * strokes through connectView, and these go out as signals only during a class.
 */
#include "kydocumentwidget.h"

#include "kydocumentadaptwidget.h"
#include "kyserveraddress.h"
#include "kyuserinfo.h"
#include "uicommon/pagenatorwidget.h"
#include "uicommon/pmmessagebox.h"
#include "webview/kywebview.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QPointer>
#include <QSharedPointer>
#include <QStackedWidget>
#include <QTimer>
#include <QUrl>
#include <QUuid>
#include <QVBoxLayout>

namespace {

// Splits an address into the part to load and the page mode: "page@@1" loads "page" in mode 1.
const QString kModeMark = QStringLiteral("@@");
const int kSceneWidth = 800;
const int kSceneHeight = 600;

QColor penColorFor(bool teacher)
{
    return teacher ? QColor(Qt::red) : QColor(QStringLiteral("#37D9F0"));
}

// The part of an address the page loads: the text before the first "@@".
QString loadAddress(const QString &url)
{
    const int mark = url.indexOf(kModeMark);
    return mark < 0 ? url : url.left(mark);
}

// The page mode after the first "@@" (up to a second one); 0 when not a number.
int modeOf(const QString &url)
{
    const QStringList parts = url.split(kModeMark);
    // toInt gives 0 on text that is no number, so "page@@x" and plain "page" both end up in mode
    // 0.
    return parts.size() < 2 ? 0 : parts.at(1).toInt();
}

// A document address is loaded only when it is a web address; anything else
// (scripts, local files) is refused. A page of a host that is none of the configured
// addresses loads without the channel (the view sees to that).
bool isWebAddress(const QString &address)
{
    const QUrl url(address);
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    // The host test also refuses text that has a web scheme but names no server; a relative path
    // already fails on its empty scheme.
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

} // namespace

// What a document page is made of: enough to make its browser again after the bound
// of loaded pages deleted it.
struct KyDocumentWidget::PageSetup
{
    QString id;
    QString address;
    bool ppt = false;
    bool white = false;
    // Set only for shared pages whose address contains "/doc/"; addDoc leaves it false.
    bool word = false;
    bool canJump = false;
    int mode = 0;
    QJsonArray links;
    QString name;
    QPointer<KyWebView> view; // none while unloaded
    // Strokes were drawn on the page or given to it: they live in its page only, so
    // the page stays loaded.
    bool drawn = false;
    // Kept while unloaded: where the page stood and its record.
    bool hasPosition = false;
    KyWebView::Position position;
    // While a browser exists its record is in m_pageRecords under the browser's pointer. unload
    // moves it here and makeView moves it back under the new pointer.
    QVariant record;
};

void Ui_KyDocumentWidget::setupUi(QWidget *form)
{
    if (form->objectName().isEmpty())
        form->setObjectName(QStringLiteral("KyDocumentWidget"));
    form->resize(511, 474);
    form->setWindowTitle(QStringLiteral("Form"));
    form->setStyleSheet(QStringLiteral("#PmDocWidget{background:#f1f1f1;}"
                                       "#pagenatorLayout{background:#f1f1f1;}"
                                       "#PmDocWidget QStackedWidget{background:#f1f1f1;}"));
    verticalLayout = new QVBoxLayout(form);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    stackedWidget = new QStackedWidget(form);
    stackedWidget->setObjectName(QStringLiteral("stackedWidget"));
    // Stretch 1 gives the stack the spare height, while the strip below is added without stretch.
    verticalLayout->addWidget(stackedWidget, 1);
    pagenatorLayout = new QWidget(form);
    pagenatorLayout->setObjectName(QStringLiteral("pagenatorLayout"));
    horizontalLayout_5 = new QHBoxLayout(pagenatorLayout);
    horizontalLayout_5->setObjectName(QStringLiteral("horizontalLayout_5"));
    horizontalLayout_5->setSpacing(6);
    horizontalLayout_5->setContentsMargins(0, 0, 0, 0);
    horizontalSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalLayout_5->addItem(horizontalSpacer);
    pagenator = new PagenatorWidget(pagenatorLayout);
    pagenator->setObjectName(QStringLiteral("pagenator"));
    horizontalLayout_5->addWidget(pagenator);
    horizontalSpacer_2 = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalLayout_5->addItem(horizontalSpacer_2);
    // Equal stretch on both spacers and none on the pagenator keeps it centred in the strip.
    horizontalLayout_5->setStretch(0, 5);
    horizontalLayout_5->setStretch(1, 0);
    horizontalLayout_5->setStretch(2, 5);
    verticalLayout->addWidget(pagenatorLayout);
}

// ---------------------------------------------------------------- tool state

KyDocumentWidgetPrivate::KyDocumentWidgetPrivate(KyDocumentWidget *owner)
    : owner(owner)
{
    // The login role sets the starting tool: an assistant starts in state 0, normal mode, and
    // other roles in state 1, the pen. setIsTeacher can change the colour later but not this
    // state.
    const int role = KyUserInfo::instance()->loginInfo.userRole;
    penColor = penColorFor(role == Global::Teacher);
    toolState = role == Global::Assistant ? 0 : 1;
    textFont.setPointSize(24);
}

// Gives a page the tool chosen last, because a browser knows nothing of choices made while another
// page was in front. States 1 and 2 both mean the pen, and a number without a case, such as 4,
// leaves the page as it is. Delete and revoke are single actions with no state, so they are not
// repeated here.
void KyDocumentWidgetPrivate::applyTool(KyWebView *view) const
{
    if (!view)
        return;
    switch (toolState) {
    case 0: view->setNormalMode(); break;
    case 1:
    case 2: view->setPenInfo(penType, penWidth, penColor); break;
    case 3: view->setPenEraserMode(eraserWidth); break;
    case 5: view->setTextFont(textFont, textColor); break;
    case 6: view->setShape(shapeType, shapeWidth, shapeColor); break;
    case 7: view->setPenWipeMode(); break;
    case 8: view->setPenEditMode(); break;
    default: break;
    }
}

// ---------------------------------------------------------------- area

KyDocumentWidget::KyDocumentWidget(QWidget *parent)
    : QWidget(parent)
    , form(new Ui_KyDocumentWidget)
{
    // setupUi must come first, since init and initConnectes use the widgets it creates.
    form->setupUi(this);
    d = new KyDocumentWidgetPrivate(this);
    init();
    initConnectes();
}

KyDocumentWidget::~KyDocumentWidget()
{
    delete d;
    // Frees only the struct of pointers; the widgets are children of this widget and go with it.
    delete form;
}

void KyDocumentWidget::init()
{
    // The strip stays hidden until a page with pages to turn is shown to a teacher or
    // onShowPagenator asks for it.
    form->pagenator->hide();
    form->pagenator->setZoomVisible(false);
}

void KyDocumentWidget::initConnectes()
{
    connect(form->pagenator, &PagenatorWidget::currentPageChanged, this, &KyDocumentWidget::onPagenatorJumpDoc,
            Qt::UniqueConnection);
    connect(form->pagenator, &PagenatorWidget::zoomBig, this, &KyDocumentWidget::onZoomBig, Qt::UniqueConnection);
    connect(form->pagenator, &PagenatorWidget::zoomSmall, this, &KyDocumentWidget::onZoomSmall,
            Qt::UniqueConnection);
}

// Replaces a pen colour picked earlier. Browsers that already exist keep the role they were made
// with, as makeView hands it over once, and the new colour reaches a page with the next applyTool.
void KyDocumentWidget::setIsTeacher(bool isTeacher)
{
    m_isTeacher = isTeacher;
    d->penColor = penColorFor(isTeacher);
}

// These setters only store. The user id and the addresses are read when a browser is made, so set
// them before opening pages.
void KyDocumentWidget::setUserId(const QString &userId) { m_userId = userId; }
void KyDocumentWidget::setWhiteboardUrl(const QString &url) { m_whiteboardUrl = url; }
void KyDocumentWidget::setTipsUrl(const QString &url) { m_tipsUrl = url; }
void KyDocumentWidget::setIsClassing(bool isClassing) { m_isClassing = isClassing; }
QStackedWidget *KyDocumentWidget::getStackedWidget() { return form->stackedWidget; }
QVariantMap KyDocumentWidget::getCurrentDocData() { return m_currentDoc; }

// Null means either an unknown id or a page that is unloaded at the moment; OnPaintEvent tells the
// two apart by looking in m_setups.
KyWebView *KyDocumentWidget::viewOf(const QString &id) const
{
    KyDocumentAdaptWidget *host = m_pages.value(id);
    return host ? qobject_cast<KyWebView *>(host->getWidget()) : nullptr;
}

// Null when the stack is empty or the shown page has no browser, so callers test it. The tips page
// has the same kind of host, so it can be the one returned.
KyWebView *KyDocumentWidget::shownView() const
{
    auto *host = qobject_cast<KyDocumentAdaptWidget *>(form->stackedWidget->currentWidget());
    return host ? qobject_cast<KyWebView *>(host->getWidget()) : nullptr;
}

// Built afresh for each new browser, so an address set later counts only for browsers made after
// it. Entries without a host, such as an empty setting, are left out.
QList<QUrl> KyDocumentWidget::trustedAddresses() const
{
    const KyServerAddress *addresses = KyServerAddress::instance();
    QList<QUrl> trusted;
    for (const QString &text : {addresses->TransferUrl, addresses->PPTUrl, addresses->BeforeclassTipsUrl,
                                m_whiteboardUrl, m_tipsUrl}) {
        const QUrl url(text, QUrl::TolerantMode);
        if (url.host().isEmpty())
            continue;
        trusted << url;
    }
    // The whiteboard is loaded in its https form.
    QUrl board(addresses->PPTUrl, QUrl::TolerantMode);
    if (!board.host().isEmpty()) {
        // Added beside the configured form, not in its place: if PPTUrl is an http address, both
        // its http and https forms are in the list.
        board.setScheme(QStringLiteral("https"));
        trusted << board;
    }
    return trusted;
}

// Moves a page to the front of the order of use and unloads old ones. Make the host current before
// calling this for a page to be shown, since the page on show is what the loop spares.
void KyDocumentWidget::touch(KyDocumentAdaptWidget *host)
{
    // The tips page has no setup, so it never counts towards the limit and is not unloaded here.
    if (!m_setups.contains(host))
        return;
    m_recentPages.removeAll(nullptr);
    m_recentPages.removeAll(host);
    m_recentPages.prepend(host);
    // Beyond the limit the least recently shown pages go, documents and whiteboards
    // alike, but never the page on show nor a page that holds a drawing. Drawn pages
    // may fill the limit and go beyond it: then every other page goes, and what stays
    // loaded is what was drawn.
    QWidget *shown = form->stackedWidget->currentWidget();
    // The oldest page is at the end, so the walk goes backwards, and removing entry i does not
    // move those still to be visited. Example with a limit of 3 and the list A, B, C, D, where A
    // is shown and D is drawn on: D is skipped, C is unloaded, three remain and the loop stops.
    for (int i = m_recentPages.size() - 1; i >= 0 && m_recentPages.size() > loadedPagesLimit; --i) {
        KyDocumentAdaptWidget *page = m_recentPages.at(i);
        const QSharedPointer<PageSetup> setup = m_setups.value(page);
        if (page == shown || (setup && setup->drawn))
            continue;
        m_recentPages.removeAt(i);
        unload(page);
    }
}

// Passes strokes from the room to a page, shown or hidden. An unknown id is ignored. whole selects
// setPptAction for a complete drawing; otherwise the data is added as live strokes.
void KyDocumentWidget::giveDrawing(const QString &id, const QString &data, bool whole)
{
    KyDocumentAdaptWidget *host = m_pages.value(id);
    if (!host)
        return;
    const QSharedPointer<PageSetup> setup = m_setups.value(host);
    KyWebView *view = qobject_cast<KyWebView *>(host->getWidget());
    if (setup) {
        // Must be set before touch runs below: the page is usually not the one on show, and
        // without the mark touch could unload it again at once.
        setup->drawn = true;
        if (!view) {
            // An unloaded page loads again to take the strokes (its browser holds them
            // until the page is there) and then stays.
            view = loadedView(host);
            touch(host);
        }
    }
    if (!view)
        return;
    if (whole)
        view->setPptAction(data);
    else
        view->setPptLiveAction(data);
}

// Deletes the browser but keeps the host in the stack and in m_pages, so the page can still be
// found by its id. A page already unloaded returns early, which keeps its saved position and
// record from being overwritten.
void KyDocumentWidget::unload(KyDocumentAdaptWidget *host)
{
    const QSharedPointer<PageSetup> setup = m_setups.value(host);
    KyWebView *view = setup ? setup->view.data() : nullptr;
    if (!view)
        return;
    qDebug() << "page unloaded:" << setup->id;
    setup->hasPosition = true;
    // Position and record have to be taken while the browser exists; the record's key is the
    // browser's pointer, which means nothing after the deletion.
    setup->position = view->position();
    setup->record = m_pageRecords.take(view);
    setup->view = nullptr;
    host->setNormalWidget(nullptr);
    // Deletion waits for the event loop, so browser code still on the call stack can finish.
    view->deleteLater();
}

// Returns the page's browser, making it again if it was unloaded. A host without a setup gets
// whatever it holds, and a null host gives null.
KyWebView *KyDocumentWidget::loadedView(KyDocumentAdaptWidget *host)
{
    const QSharedPointer<PageSetup> setup = m_setups.value(host);
    if (!setup)
        return host ? qobject_cast<KyWebView *>(host->getWidget()) : nullptr;
    if (!setup->view) {
        qDebug() << "page loads again:" << setup->id;
        makeView(host);
    }
    return setup->view;
}

// The host has no parent yet; adding it to the stack gives it one. removeWidget does not delete
// it, which is why the removing methods call deleteLater themselves.
KyDocumentAdaptWidget *KyDocumentWidget::createHost()
{
    auto *host = new KyDocumentAdaptWidget;
    host->setIsMax(true);
    host->setSceneSize(kSceneWidth, kSceneHeight);
    return host;
}

// The browser is a child of the host and is deleted with it. The origin list is set here, before a
// caller gives the browser an address.
KyWebView *KyDocumentWidget::attachView(KyDocumentAdaptWidget *host)
{
    auto *view = new KyWebView(host);
    view->setTrustedOrigins(trustedAddresses(), true);
    host->setNormalWidget(view);
    return view;
}

// Builds a browser from the host's setup, for a first load and for a reload alike. The setup must
// already be in m_setups, because it is used without a null test.
KyWebView *KyDocumentWidget::makeView(KyDocumentAdaptWidget *host)
{
    const QSharedPointer<PageSetup> setup = m_setups.value(host);
    KyWebView *view = attachView(host);
    view->setUserId(m_userId);
    view->setIsPpt(setup->ppt);
    view->setIsWord(setup->word);
    view->setIsTeacher(m_isTeacher);
    view->setIsCanJump(setup->canJump);
    view->setIsGetImage(true);
    connectView(view);
    // The page's own strokes (each goes to the room as live drawing) keep it loaded.
    const QWeakPointer<PageSetup> drawnOn = setup;
    // The setup is held weakly, so a stroke reported after forget dropped the page finds nothing
    // to mark, and the connection does not keep the setup alive.
    connect(view, &KyWebView::penActionLiveChanged, this, [drawnOn] {
        if (const QSharedPointer<PageSetup> page = drawnOn.toStrongRef())
            page->drawn = true;
    });
    if (setup->white)
        view->setIsWhite(true);
    view->setIsCanPen(true);
    view->setPptMode(setup->mode);
    view->setID(setup->id);
    view->SetdocLinks(setup->links);
    view->SetdocName(setup->name);
    // Set after an unload, or when a jump arrived while the page had no browser; a first load has
    // no position to restore.
    if (setup->hasPosition)
        view->setPosition(setup->position);
    // A new browser may take the address of one deleted before: it gets only its own record.
    if (setup->record.isValid())
        m_pageRecords.insert(view, setup->record);
    else
        m_pageRecords.remove(view);
    // The new browser now holds position and record, so the saved copies are dropped and the next
    // unload stores fresh ones.
    setup->hasPosition = false;
    setup->record = QVariant();
    setup->view = view;
    // The address goes in last, when the settings and connections above are in place for the page
    // that starts loading.
    view->setPptInfo(setup->address);
    return view;
}

// Drops what is kept about a host, and must run while its browser still exists, as the record is
// found by that pointer. An unloaded page has no record in the map. Taking the host out of m_pages
// and the stack is left to the caller.
void KyDocumentWidget::forget(KyDocumentAdaptWidget *host)
{
    const QSharedPointer<PageSetup> setup = m_setups.take(host);
    if (setup && setup->view)
        m_pageRecords.remove(setup->view);
    m_recentPages.removeAll(host);
}

void KyDocumentWidget::connectView(KyWebView *view)
{
    connect(view, &KyWebView::loadError, this, &KyDocumentWidget::onViewLoadError);
    // The strip puts a snapshot on its current thumbnail, the shown page's: a hidden
    // page's snapshot waits until its page is shown again.
    connect(view, &KyWebView::pptImageChanged, this, [this, view](QImage image) {
        if (view == shownView()) {
            emit docImageChanged(image);
            return;
        }
        // Kept by page id, so a newer snapshot replaces one still waiting; changeDoc sends it when
        // the page comes to the front.
        m_waitingSnapshots.insert(view->id(), image);
    });
    connect(view, &KyWebView::pageChanged, this, &KyDocumentWidget::onDocPageChanged);
    connect(view, &KyWebView::penActionChanged, this, &KyDocumentWidget::onDocActionChanged);
    connect(view, &KyWebView::penActionLiveChanged, this,
            QOverload<QString, QString, int>::of(&KyDocumentWidget::onDocActionLiveChanged));
}

// Opens a page chosen on this side, shows it and announces its id with addItem. A refused address
// returns before anything is created. sendOpenDoc is not emitted here but by changeDoc and
// openDocRpc.
void KyDocumentWidget::addDoc(QString docId, QVariantList arry, int iSize, QString docName, QString url, bool isPpt,
                              bool isWhite)
{
    QString address = loadAddress(url);
    // A whiteboard takes its address from the server settings in https form; from url only the
    // mode is used.
    if (isWhite) {
        QUrl whiteboard(KyServerAddress::instance()->PPTUrl, QUrl::TolerantMode);
        whiteboard.setScheme(QStringLiteral("https"));
        address = whiteboard.toString();
        qInfo() << "white url" << address;
    } else {
        qInfo() << "ppt url" << address;
        if (!isWebAddress(address)) {
            qWarning() << "document refused: not a web address";
            return;
        }
    }

    auto setup = QSharedPointer<PageSetup>::create();
    // An empty docId gets a generated id, so every page has a key. The record then holds the
    // generated id under "id" and the empty docId under "id_solen".
    setup->id = docId.isEmpty() ? QUuid::createUuid().toString() : docId;
    setup->address = address;
    setup->ppt = isPpt;
    setup->white = isWhite;
    setup->canJump = m_isTeacher;
    if (url.contains(kModeMark))
        setup->mode = modeOf(url);
    QJsonArray links;
    for (const QVariant &v : qAsConst(arry)) {
        qDebug() << "v:" << v;
        links.append(QJsonValue::fromVariant(v));
    }
    setup->links = links;
    setup->name = docName;
    KyDocumentAdaptWidget *host = createHost();
    // Has to come before makeView, which reads the setup from this map.
    m_setups.insert(host, setup);
    KyWebView *view = makeView(host);

    QJsonObject record{
        {QStringLiteral("url"), address},
        {QStringLiteral("ppt"), view->isPpt()},
        {QStringLiteral("id"), view->id()},
        {QStringLiteral("id_solen"), docId},
        {QStringLiteral("docName"), docName},
        {QStringLiteral("iSize"), iSize},
        {QStringLiteral("jsonArry"), links},
    };
    if (isWhite)
        record.insert(QStringLiteral("white"), true);
    qInfo() << "url:" << address << ", id:" << view->id();
    m_currentDoc = record.toVariantMap();
    // Stored under the browser as well, so changeDoc can make it the current record again after
    // other pages were shown.
    m_pageRecords.insert(view, m_currentDoc);

    const QString id = view->id();
    form->stackedWidget->addWidget(host);
    form->stackedWidget->setCurrentWidget(host);
    m_pages.insert(id, host);
    touch(host);
    // Sent once the page is in m_pages, so a receiver that looks up the id at once finds it.
    emit addItem(id);
    d->applyTool(view);
    applyMinimal(view);
}

void KyDocumentWidget::addTips()
{
    // The file name is joined on directly, so a separating slash must already be at the end of
    // m_tipsUrl.
    const QString address = m_tipsUrl + (m_isTeacher ? QStringLiteral("teacher.html") : QStringLiteral("student.html"));
    m_tipsPage = createHost();
    // Uses attachView and not makeView: the tips have no id, tool settings or connections, and no
    // setup that could reload them.
    attachView(m_tipsPage)->setPptInfo(address);
    // The tips are what shows before any page: added to an empty stack they are
    // shown; a document or whiteboard opened before them stays in front.
    form->stackedWidget->addWidget(m_tipsPage);
}

void KyDocumentWidget::clearTips()
{
    // Makes a second call, or one without tips, harmless.
    if (!m_tipsPage)
        return;
    form->stackedWidget->removeWidget(m_tipsPage);
    m_tipsPage->deleteLater();
    m_tipsPage = nullptr;
}

// Brings an open page to the front and, in class, announces it to the room. An unknown id changes
// nothing.
void KyDocumentWidget::changeDoc(const QString &id)
{
    KyDocumentAdaptWidget *host = m_pages.value(id);
    if (!host)
        return;
    form->stackedWidget->setCurrentWidget(host);
    KyWebView *view = loadedView(host);
    if (view && m_waitingSnapshots.contains(view->id()))
        emit docImageChanged(m_waitingSnapshots.take(view->id()));
    touch(host);
    d->applyTool(view);
    applyMinimal(view);
    if (m_isTeacher && view) {
        // A teacher gets the paging strip only for a page marked as ppt, filled with the browser's
        // own count and page, since the strip may still show those of the page before.
        if (view->isPpt()) {
            form->pagenator->show();
            form->pagenator->setPagenator(view->getPageCount(), view->getCurrentPage(), false);
        } else {
            form->pagenator->hide();
        }
    }
    // Read after loadedView, because a reload puts the record back under the new browser's
    // pointer. A page without a record gives an empty map, and then nothing is sent.
    m_currentDoc = m_pageRecords.value(view).toMap();
    if (m_isClassing && !m_currentDoc.isEmpty())
        emit sendOpenDoc(m_currentDoc);
}

void KyDocumentWidget::onShowPagenator(int count, int page)
{
    form->pagenator->show();
    form->pagenator->setPagenator(count, page, false);
}

void KyDocumentWidget::onDocPageChanged(QString url, int page, int step, int count)
{
    // The reporting browser is known only through sender(), so this works as a slot of a browser's
    // signal; a direct call returns here.
    auto *view = qobject_cast<KyWebView *>(sender());
    if (!view)
        return;
    if (m_isTeacher) {
        form->pagenator->show();
        form->pagenator->setPagenator(count, page, false);
    }
    const QVariantMap record{
        {QStringLiteral("url"), url},
        {QStringLiteral("page"), page},
        {QStringLiteral("step"), step},
        {QStringLiteral("count"), count},
        {QStringLiteral("mode"), view->pptMode()},
        {QStringLiteral("ppt"), view->isPpt()},
        {QStringLiteral("id"), view->id()},
        {QStringLiteral("docName"), view->getDocName()},
        {QStringLiteral("jsonArry"), view->getDocLinks().toVariantList()},
    };
    qInfo() << "url:" << url << "page:" << page << "step:" << step << "count:" << count
            << "mode:" << view->pptMode() << "ppt:" << view->isPpt() << "id:" << view->id();
    m_currentDoc = record;
    m_pageRecords.insert(view, record);
    KyDocumentAdaptWidget *host = m_pages.value(view->id());
    // Page turns go to the room only from a teacher, during class, and for the page on show. The
    // record above is stored in any case, so openDocRpc can send it later.
    if (host && host == form->stackedWidget->currentWidget() && m_isTeacher && m_isClassing)
        emit docPageChanged(record);
}

void KyDocumentWidget::onDocActionChanged(QString id, QString data)
{
    // Outside a class strokes stay on this side, though makeView's connection still marks the page
    // as drawn on for live strokes.
    if (m_isClassing)
        emit docActionChanged(id, data);
}

void KyDocumentWidget::onDocActionLiveChanged(QString id, QString data, int iCurrPage)
{
    qDebug() << "id:" << id << "data:" << data;
    if (m_isClassing)
        emit docActionLiveChanged(id, data, iCurrPage);
}

// Opens or shows a page shared by the room. The whole address arrives in docLinkSuffix; docType 1
// makes it a ppt, 0 a whiteboard, and other values neither.
void KyDocumentWidget::onStudentOpenDoc(QString docId, QString docName, QString docLinkPath, QString docLinkSuffix,
                                        int count, int docType)
{
    Q_UNUSED(docName)
    Q_UNUSED(docLinkPath)
    Q_UNUSED(count)
    if (!QUrl(docLinkSuffix).isValid())
        return;
    if (!isWebAddress(loadAddress(docLinkSuffix))) {
        qWarning() << "shared document refused: not a web address";
        return;
    }
    // docType becomes the mode unless the address already carries one, as modeOf reads the first
    // mark: "page" with docType 1 gives "page@@1" and mode 1, while "page@@2" gives "page@@2@@1"
    // and mode 2.
    const QString address = docLinkSuffix + kModeMark + QString::number(docType);
    // A known id is only brought to the front; the address sent with it is not loaded again.
    if (m_pages.contains(docId))
        showSharedPage(docId);
    else
        createSharedPage(docId, address, docType == 1, docType == 0);
}

// Unlike addDoc it emits no addItem and writes no record: m_currentDoc changes only when the new
// page reports its position through onDocPageChanged.
void KyDocumentWidget::createSharedPage(const QString &docId, const QString &address, bool isPpt, bool isWhite)
{
    qInfo() << "student add doucment url:" << address;
    auto setup = QSharedPointer<PageSetup>::create();
    setup->id = docId;
    setup->address = loadAddress(address);
    setup->ppt = isPpt;
    setup->white = isWhite;
    setup->word = address.contains(QLatin1String("/doc/"));
    setup->mode = modeOf(address);
    KyDocumentAdaptWidget *host = createHost();
    m_setups.insert(host, setup);
    KyWebView *view = makeView(host);

    form->stackedWidget->addWidget(host);
    form->stackedWidget->setCurrentWidget(host);
    m_pages.insert(docId, host);
    touch(host);
    d->applyTool(view);
    applyMinimal(view);
}

void KyDocumentWidget::showSharedPage(const QString &docId)
{
    KyDocumentAdaptWidget *host = m_pages.value(docId);
    // Asking again for the page already on show does nothing, so its tool is not set anew.
    if (!host || host == form->stackedWidget->currentWidget())
        return;
    form->stackedWidget->setCurrentWidget(host);
    KyWebView *view = loadedView(host);
    touch(host);
    d->applyTool(view);
    applyMinimal(view);
}

// Carries out drawing operations from the room: type 1 brings strokes, type 2 a jump to
// currentPage, and other types are ignored.
void KyDocumentWidget::OnPaintEvent(int operationType, QString docId, int currentPage, QString data)
{
    KyWebView *view = viewOf(docId);
    const QSharedPointer<PageSetup> setup = m_setups.value(m_pages.value(docId));
    if (!view && setup && operationType == 2) {
        // An unloaded page goes to the page jumped to when it is shown again.
        if (!setup->hasPosition) {
            // unload always saves a position, so this only covers a page that lost its browser in
            // another way.
            setup->hasPosition = true;
            setup->position = KyWebView::Position();
        }
        // Only the jump target changes, the rest of the saved position stays. Jumps to page 7 and
        // then 9 while unloaded leave 9, which makeView hands to the next browser.
        setup->position.jumpPage = currentPage;
        setup->position.jumpStep = 0;
        return;
    }
    if (operationType == 1) {
        // No test for a browser is needed, as giveDrawing loads the page again if it has to.
        giveDrawing(docId, data, false);
        return;
    }
    if (view && operationType == 2)
        view->jumpPpt(currentPage, 0);
}

void KyDocumentWidget::onRpcJumpDoc(QString id, int page, int step)
{
    if (KyWebView *view = viewOf(id))
        view->jumpPpt(page, step);
}

void KyDocumentWidget::onPptAction(QString id, QString action)
{
    giveDrawing(id, action, true);
}

void KyDocumentWidget::onPptActionLive(QString id, QString action)
{
    giveDrawing(id, action, false);
}

// Like the other tool slots that set a state, it stores the choice first, so it holds even with no
// page open, and then tells only the shown page. Hidden pages get it from applyTool when they are
// shown.
void KyDocumentWidget::onDealToolPenChange(int type, int width, QColor color)
{
    d->penType = type;
    d->penWidth = width;
    d->penColor = color;
    d->toolState = 1;
    if (KyWebView *view = shownView())
        view->setPenInfo(type, width, color);
}

void KyDocumentWidget::onDealToolFontChange(QFont font, QColor color)
{
    d->textFont = font;
    d->textColor = color;
    d->toolState = 5;
    if (KyWebView *view = shownView())
        view->setTextFont(font, color);
}

void KyDocumentWidget::onDealToolShapeChanged(int type, int width, QColor color)
{
    d->shapeType = type;
    d->shapeWidth = width;
    d->shapeColor = color;
    d->toolState = 6;
    if (KyWebView *view = shownView()) {
        qDebug() << "--- setShape" << type << width << color;
        view->setShape(type, width, color);
    }
}

void KyDocumentWidget::onDealPenEdit()
{
    d->toolState = 8;
    if (KyWebView *view = shownView())
        view->setPenEditMode();
}

void KyDocumentWidget::onDealToolNormal()
{
    d->toolState = 0;
    if (KyWebView *view = shownView())
        view->setNormalMode();
}

void KyDocumentWidget::onDealToolPenWipe()
{
    d->toolState = 7;
    if (KyWebView *view = shownView())
        view->setPenWipeMode();
}

void KyDocumentWidget::onDealToolEraser(int width)
{
    // Kept apart from penWidth, so going back to the pen finds its old width.
    d->eraserWidth = width;
    d->toolState = 3;
    if (KyWebView *view = shownView())
        view->setPenEraserMode(width);
}

// Acts once on the shown page and leaves toolState alone, so the tool in hand stays selected;
// onDealToolRevoke works the same way.
void KyDocumentWidget::onDealToolDelete()
{
    if (KyWebView *view = shownView())
        view->penDeleteMode();
}

void KyDocumentWidget::onDealToolRevoke()
{
    if (KyWebView *view = shownView())
        view->setPenRevoke();
}

void KyDocumentWidget::onPagenatorJumpDoc(int page)
{
    if (KyWebView *view = shownView())
        view->onJumpPpt(page);
}

void KyDocumentWidget::onZoomBig()
{
    if (KyWebView *view = shownView())
        view->zoomBig();
}

void KyDocumentWidget::onZoomSmall()
{
    if (KyWebView *view = shownView())
        view->zoomSmall();
}

// Closes one page for good, loaded or not. take removes the id from m_pages first, so the test on
// m_currentDoc below sees only what is still open.
void KyDocumentWidget::removeItem(const QString &id)
{
    KyDocumentAdaptWidget *host = m_pages.take(id);
    if (!host)
        return;
    m_waitingSnapshots.remove(id);
    // The shared record must not outlive the last page it describes: a participant
    // entering later would be sent a document that is no longer open.
    if (m_currentDoc.value(QStringLiteral("id")).toString() == id && !m_pages.contains(id))
        m_currentDoc.clear();
    // Comes before the host is deleted, since the host takes its browser with it and the record is
    // looked up by that browser.
    forget(host);
    form->stackedWidget->removeWidget(host);
    host->deleteLater();
}

// Closes the pages in m_pages; the tips page is not among them and stays. forget does not touch
// m_pages, so the loop may call it, and the map is emptied only afterwards.
void KyDocumentWidget::clearView()
{
    for (KyDocumentAdaptWidget *host : qAsConst(m_pages)) {
        forget(host);
        form->stackedWidget->removeWidget(host);
        host->deleteLater();
    }
    m_pages.clear();
}

// Sends the current record again whether or not a class is running; with no record nothing goes
// out.
void KyDocumentWidget::openDocRpc()
{
    if (!m_currentDoc.isEmpty())
        emit sendOpenDoc(m_currentDoc);
}

// Only the shown page changes at once; the others are adjusted by applyMinimal when they come to
// the front.
void KyDocumentWidget::setViewMinimal(bool minimal)
{
    m_minimal = minimal;
    if (KyWebView *view = shownView())
        view->setMinimal(minimal);
}

void KyDocumentWidget::applyMinimal(KyWebView *view)
{
    // A page shown in the small slot is compact too, one shown in the area again is not.
    if (view && view->isMinimal() != m_minimal)
        view->setMinimal(m_minimal);
}

// Goes in above the stack; after several calls the widget added last is on top.
void KyDocumentWidget::addWidget(QWidget *widget)
{
    form->verticalLayout->insertWidget(0, widget);
}

void KyDocumentWidget::onViewLoadError()
{
    // The box runs its own event loop, in which the page may be closed. It is opened
    // after the browser has finished reporting, so that a page deleted meanwhile is
    // never returned to, and the answer only goes to a page that still exists.
    QPointer<KyWebView> view = qobject_cast<KyWebView *>(sender());
    if (!view)
        return;
    // sender() is valid only during the slot, so the browser was stored before this call. With
    // this as context, the timer call is dropped if the area is destroyed first.
    QTimer::singleShot(0, this, [this, view] {
        if (!view)
            return;
        const int answer = PmMessageBox::critical(
            this, tr("error"), tr("There is an exception in loading White board or PPT, Please reload"), tr("Reload"),
            QString());
        // The pointer is tested a second time because the page may have been closed while the box
        // was open; answer 0 stands for the Reload button.
        if (answer == 0 && view)
            view->browserReload();
    });
}
