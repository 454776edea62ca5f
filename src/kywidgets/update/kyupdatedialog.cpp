/*
 * Builds the window layout that KYUpdateDialog and PmUpdate share, and implements KYUpdateDialog,
 * which leaves decisions to its owner. The constructor loads the translation, builds the two panes
 * and then wires them, in that order. Data flows down from showUpdate(), startUpdate() and
 * downloadProgress() to the panes. User actions flow up and are reduced to two signals, start and
 * cancel.
 */
#include "kyupdatedialog.h"
#include "uicommon/kycompositing.h"

#include "pmupdatebottom.h"
#include "pmupdatetop.h"
#include "updatewindow_p.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QTranslator>
#include <QVBoxLayout>

KYUpdateDialog::KYUpdateDialog(QWidget *parent)
    : FramelessDialog(parent)
{
    initTranslation();
    initUI();
    initConnects();
}

// Kept outside the namespace below because Q_INIT_RESOURCE cannot be used inside one. Both the
// translation and the style sheet are read from these resources, so this runs before either is
// opened.
static void initUpdateResources()
{
    static bool done = false;
    if (!done) {
        Q_INIT_RESOURCE(update);
        done = true;
    }
}

namespace KyUpdateWindow {

// Creates both panes and returns them through the pointers; they are children of the background
// widget, so the window's destruction removes them too. With margins of 20 the panes share 588 x
// 458, of which the top takes 300 and the bottom is left 158.
void build(FramelessDialog *window, PmUpdateTop **top, PmUpdateBottom **bottom)
{
    initUpdateResources();
    window->setWindowFlags(Qt::FramelessWindowHint);
    KyCompositing::setTranslucentWindow(window);
    window->hide();
    window->setFixedSize(628, 498);

    auto *background = new QWidget(window);
    background->setObjectName(QStringLiteral("widgetUpdateBg"));
    auto *outer = new QVBoxLayout(window);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(background);

    *top = new PmUpdateTop(background);
    (*top)->setFixedHeight(300);
    *bottom = new PmUpdateBottom(background);
    auto *inner = new QVBoxLayout(background);
    inner->setContentsMargins(20, 20, 20, 20);
    inner->setSpacing(0);
    inner->addWidget(*top);
    inner->addWidget(*bottom);

    QFile qss(QStringLiteral(":/qss/update"));
    if (qss.open(QIODevice::ReadOnly)) {
        QByteArray text = qss.readAll();
        // Just the text before the first NUL byte is used as style sheet.
        const int nul = text.indexOf('\0');
        if (nul >= 0)
            text.truncate(nul);
        window->setStyleSheet(QString::fromUtf8(text));
    }
}

} // namespace KyUpdateWindow

void KYUpdateDialog::initTranslation()
{
    initUpdateResources();
    static QTranslator *translator = nullptr;
    // Loads once per process. Without an application object nothing is recorded, so a later call
    // can try again; after a failed load the pointer stays set and there is no second attempt.
    if (translator || !qApp)
        return;
    translator = new QTranslator(qApp);
    if (translator->load(QStringLiteral(":/trans/update")))
        QApplication::installTranslator(translator);
}

void KYUpdateDialog::initUI()
{
    KyUpdateWindow::build(this, &m_top, &m_bottom);
    setWindowTitle(tr("Update"));
}

void KYUpdateDialog::initConnects()
{
    // Closing either pane, cancelling the check and cancelling the download all look the same to
    // the owner.
    connect(m_top, &PmUpdateTop::closeWidget, this, &KYUpdateDialog::sigCancelUpdate);
    connect(m_bottom, &PmUpdateBottom::closeWidget, this, &KYUpdateDialog::sigCancelUpdate);
    connect(m_bottom, &PmUpdateBottom::cancelCheck, this, &KYUpdateDialog::sigCancelUpdate);
    connect(m_bottom, &PmUpdateBottom::cancelDown, this, &KYUpdateDialog::sigCancelUpdate);
    connect(m_bottom, &PmUpdateBottom::startDown, this, &KYUpdateDialog::sigStartUpdate);
}

void KYUpdateDialog::showUpdate(UpdateInfo &info)
{
    m_top->findUpdate(info.forcedToUpdate);
    m_bottom->setVersionInfo(info.currentVersion);
    m_bottom->findUpdate(info.latestVersion, info.updateContent, info.forcedToUpdate, uint(info.packageSize));
}

void KYUpdateDialog::startUpdate(UpdateInfo &info)
{
    m_top->downUpdate(info.forcedToUpdate);
    m_bottom->downUpdate(false);
    m_bottom->setVersionInfo(info.currentVersion);
}

void KYUpdateDialog::downloadProgress(qint64 bytesReceived, qint64 bytesTotal)
{
    m_bottom->onProgress(bytesReceived, bytesTotal);
}

void KYUpdateDialog::closeEvent(QCloseEvent *event)
{
    // The base handler is not called: QDialog's own would go through reject() and send the
    // cancellation a second time.
    event->accept();
    emit sigCancelUpdate();
}

void KYUpdateDialog::reject()
{
    // Escape ends the dialog like its close button: hidden, and the update check
    // hears the cancellation instead of waiting for an answer that never comes.
    hide();
    emit sigCancelUpdate();
}
