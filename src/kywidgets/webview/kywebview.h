#pragma once

#include "kywidgets_export.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QJsonArray>
#include <QNetworkRequest>
#include <QUrl>
#include <QWebEngineView>

class KyWebPage;
class KyWebviewHandle;
class QTimer;
class QWebChannel;

// The embedded browser of the classroom: document and whiteboard pages, the chat
// list and the evaluation form. Towards the page it runs short scripts (tools,
// paging, drawing data); the page answers through the channel object "pomi".
class KYWIDGETS_EXPORT KyWebView : public QWebEngineView
{
    Q_OBJECT
public:
    // Why the embedded browser cannot start in this process, or empty when it can.
    // Its engine (Chromium) ends the whole program when it is started as root with its
    // sandbox, so this is asked before the first page rather than learnt from it.
    static QString engineStartProblem();

    explicit KyWebView(QWidget *parent = nullptr);
    ~KyWebView() override;

    // Configuration.
    void setUserId(const QString &userId);
    void setIsPpt(bool isPpt);
    bool isPpt() const;
    void setIsWord(bool isWord);
    void setIsCanPen(bool canPen);
    void setID(const QString &id);
    QString id() const;
    void setIsWhite(bool isWhite);
    bool isWhite() const;
    void setPptMode(int mode);
    int pptMode() const;
    void setIsTeacher(bool isTeacher);
    void setIsShared(bool isShared);
    void setIsCanJump(bool canJump);
    void setIsGetImage(bool getImage);
    void SetdocLinks(const QJsonArray &links);
    QJsonArray getDocLinks() const;
    void SetdocName(const QString &name);
    QString getDocName() const;
    int getPageCount() const;
    int getCurrentPage() const;
    QString pptUrl() const;

    // Loading.
    void setPptInfo(const QString &url);
    void loadUrl(const QUrl &url);

    // Pages the view trusts: the channel object "pomi" is given only to pages of the
    // origins of these addresses and, with loadTrustedOnly, a page that has it goes
    // nowhere else (what the view itself loads is loaded, without the channel when it
    // is of another origin). None given (the default): every page gets the channel.
    void setTrustedOrigins(const QList<QUrl> &addresses, bool loadTrustedOnly);
    bool isTrustedAddress(const QUrl &url) const;

    // Where the page stands, and the page it is to be at: for a view that is deleted
    // and made again for the same page, so that the page comes back where it was.
    struct Position
    {
        int page = 1;
        int step = 0;
        int count = 1;
        int jumpPage = -1; // -1: none
        int jumpStep = -1;
    };
    Position position() const;
    // Before the load: the page counts as standing at the position's page, and goes
    // to its jump once loaded.
    void setPosition(const Position &position);

    // Scripts, never awaited.
    void runJs(const QString &script);
    void runJsScript(const QString &script);

    // Tools and paging.
    void setPenInfo(int type, int width, const QColor &color);
    void setPenEraserMode(int width);
    void setTextFont(const QFont &font, const QColor &color);
    void setShape(int type, int width, const QColor &color);
    void setPenWipeMode();
    void setPenEditMode();
    void setNormalMode();
    void penDeleteMode();
    void setPenRevoke();
    void jumpPpt(int page, int step);
    void getPptPaint();
    void setPptAction(const QString &data);
    void setPptLiveAction(const QString &data);
    // The compact page of the small video slot: the page also lays itself out as at
    // the area's scene size (800 x 600) scaled down to the view, and takes no snapshot,
    // as it is not at its own size.
    void setMinimal(bool minimal);
    bool isMinimal() const { return m_minimal; }

    // Browser operations.
    void browserGoBack();
    void browserGoForward();
    void browserReload();
    bool browserCanGoBack();
    bool browserCanGoForward();
    void setZoomScale(double factor);
    double getZoomScale() const;

signals:
    void pageChanged(QString url, int page, int step, int count);
    void pptImageChanged(QImage image);
    void webDoubleClick();
    void openNewUrl(QString url);
    void penActionChanged(QString id, QString data);
    void penActionLiveChanged(QString id, QString data, int icurrentPage);
    void loadStateChange(bool isLoading, bool canGoBack, bool canGoForward);
    void loadViewFinished();
    void loadError();
    void closeAppraise();

public slots:
    void onJumpPpt(int page);
    void zoomBig();
    void zoomSmall();

private slots:
    void onLoadFinished(bool result);
    void onOpenUrl(QNetworkRequest request);
    void onOpenUrl(QUrl request);
    void slotPopulateJavaScriptWindowObject();
    void onPageChanged(int page, int step, int count);
    void onDelayJump();
    void onPptLoaded();
    void getPptImage();
    void updateMode();
    void onActionChanged();
    void onZoomIn();
    void onZoomOut();
    void onLaterLoad();
    void onPenInit();
    void onPenActionChanged(QString data);
    void onPenActionLiveChanged(QString data);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    bool toolGateOpen() const { return m_canDraw && m_loaded; }
    void sendColor(const QColor &color);
    // The zoom that fits the scene into the view while compact; the stored one otherwise.
    void fitZoom();
    void startLoad(const QUrl &url);
    void sendDrawing(const QString &script);
    void onRenderProcessTerminated(QWebEnginePage::RenderProcessTerminationStatus status, int exitCode);
    // A load with no answer in its time: started again, once.
    void onNoAnswer();

    KyWebPage *m_page = nullptr;
    QWebChannel *m_channel = nullptr;
    bool m_isPpt = false;
    KyWebviewHandle *m_handle = nullptr;
    QString m_pptUrl;
    int m_pptMode = 0;
    bool m_loaded = false;
    int m_pendingJumpPage = -1;
    int m_pendingJumpStep = -1;
    int m_lastJumpPage = -1;
    int m_lastJumpStep = -1;
    bool m_isTeacher = false;
    bool m_canJump = false;
    int m_currentPage = 1;
    int m_currentStep = 0;
    int m_pageCount = 1;
    bool m_isShared = false;
    int m_penWidth = 3;
    int m_eraserWidth = 3;
    QColor m_penColor;
    int m_toolMode = 1;
    int m_penType = 1;
    QFont m_textFont;
    QColor m_textColor;
    bool m_firstLoaded = false;
    int m_failedStarts = 0; // page processes that ended before the first page loaded
    double m_zoomFactor = 1.0;
    int m_shapeType = 0;
    int m_shapeWidth = 3;
    QColor m_shapeColor;
    QString m_id;
    bool m_isWhite = false;
    bool m_canDraw = false;
    QTimer *m_snapshotTimer = nullptr;
    QTimer *m_answerTimer = nullptr;
    bool m_loadRestarted = false;     // the load under way is the one started again
    bool m_stoppedForRestart = false; // the stopped load's end is still to come
    bool m_isWord = false;
    bool m_getImage = false;
    QString m_userId;
    QJsonArray m_docLinks;
    QString m_docName;
    bool m_minimal = false;
    // Drawing data given while the page is on its way: it goes in, in order, once the
    // page has loaded, instead of into the page that is leaving.
    bool m_pageThere = false;
    QStringList m_heldDrawing;
};

// Called once by the launcher at shutdown, after its windows are gone.
KYWIDGETS_EXPORT void releaseBrowserView();
