/*
 * Handles the whole life of an update offer. An answer arriving in onGetUpdate() or onUpdateInfo()
 * becomes m_need, where 0 is no offer, 1 an optional one and 2 a forced one, and is saved to an
 * ini file. checkLocale() reads that file back into the members, and showUpdate() then presents
 * them, so they are called in that order. setConfigDir() has to come before anything that reads or
 * writes the file. The dialog ends with 2 after the download page step and with -1 when it is
 * closed or cancelled.
 */
#include "pmupdate.h"

#include "kyupdatedialog.h"
#include "pmupdatebottom.h"
#include "pmupdatetop.h"
#include "uicommon/pmmessagebox.h"
#include "updatewindow_p.h"

#include <kyhttpdownload.h>

#include <QCloseEvent>
#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QSettings>
#include <QTimer>
#include <QUrl>

namespace {

const QString kGroup = QStringLiteral("update");

// Accepts absolute http and https addresses with a host. Text without a scheme counts as relative
// and is refused, as are other schemes such as ftp or file.
bool isWebAddress(const QString &address)
{
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.isRelative() && !url.host().isEmpty()
        && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

// "need" as stored: a number 0, 1 or 2; files of older versions may hold true or
// false (an offer or none).
int needOf(const QVariant &value)
{
    const QString text = value.toString().trimmed().toLower();
    if (text == QLatin1String("true"))
        return 1;
    bool ok = false;
    const int need = text.toInt(&ok);
    // Anything else, such as "3", "-1", "false" or a missing entry, counts as no offer.
    return ok && need >= 0 && need <= 2 ? need : 0;
}

} // namespace

PmUpdate::PmUpdate(QWidget *parent)
    : FramelessDialog(parent)
{
    // Comes before build(), so that texts the panes translate while being created already find the
    // translator.
    KYUpdateDialog::initTranslation();
    KyUpdateWindow::build(this, &m_top, &m_bottom);
    setWindowTitle(tr("Update"));
    setModal(true);

    m_download = new KyHTTPDownload(this);
    m_checkTimer = new QTimer(this);
    // Has no timeout handler. Just its running state matters: onGetUpdate() uses it to see whether
    // the answer came within 10 seconds of the check.
    m_checkTimer->setSingleShot(true);
    m_checkTimer->setInterval(10000);
    m_answerTimer = new QTimer(this);
    m_answerTimer->setSingleShot(true);
    m_answerTimer->setInterval(5000);
    connect(m_answerTimer, &QTimer::timeout, this, &PmUpdate::onGetTimeout);

    connect(m_download, &KyHTTPDownload::downloadProgress, this, &PmUpdate::onDownloadProgress);
    connect(m_download, &KyHTTPDownload::finished, this, &PmUpdate::onDownFinished);
    connect(m_top, &PmUpdateTop::closeWidget, this, &PmUpdate::onCloseWidget);
    connect(m_bottom, &PmUpdateBottom::closeWidget, this, &PmUpdate::onCloseWidget);
    connect(m_bottom, &PmUpdateBottom::cancelCheck, this, &PmUpdate::onCancelCheck);
    connect(m_bottom, &PmUpdateBottom::cancelDown, this, &PmUpdate::onCancelDown);
    connect(m_bottom, &PmUpdateBottom::startDown, this, &PmUpdate::onStartDown);
}

PmUpdate::~PmUpdate() = default;

void PmUpdate::setConfigDir(const QString &folder)
{
    m_configDir = folder;
}

void PmUpdate::setCurrentVersion(const QString &version)
{
    m_bottom->setVersionInfo(version);
}

QString PmUpdate::settingsFile() const
{
    return m_configDir + QStringLiteral("/config/update.ini");
}

// Starts the timers but sends no query itself. A silent call returns at once and the outcome is
// announced by sigCheckUpdateFinished; otherwise exec() blocks here until the dialog ends.
void PmUpdate::checkUpdate(const QString &unused, int currentVersionCode, bool silent, const QString &unusedToo)
{
    Q_UNUSED(unused)
    Q_UNUSED(unusedToo)
    m_failed = false;
    m_versionCode = currentVersionCode;
    m_checkTimer->start();
    m_answerTimer->start();
    if (silent)
        return;
    m_top->checkUpdate();
    m_bottom->checkUpdate();
    exec();
}

// Loads the stored offer and returns whether there is one. m_forced is not touched here;
// showUpdate() derives it from m_need.
bool PmUpdate::checkLocale()
{
    QSettings settings(settingsFile(), QSettings::IniFormat);
    // Has to match the codec in writeSettings() and be set before the first value is read, or
    // non-ASCII version texts would come back garbled.
    settings.setIniCodec("UTF-8");
    settings.beginGroup(kGroup);
    m_need = needOf(settings.value(QStringLiteral("need")));
    m_downUrl = settings.value(QStringLiteral("downUrl")).toString();
    m_versionName = settings.value(QStringLiteral("versionName")).toString();
    m_versionTitle = settings.value(QStringLiteral("versionTitle")).toString();
    m_versionContent = settings.value(QStringLiteral("versionContent")).toString();
    return m_need == 1 || m_need == 2;
}

int PmUpdate::showUpdate()
{
    // With a need of 0 both m_forced and the panes keep their earlier state, and the dialog is run
    // as it stands.
    if (m_need == 2)
        m_forced = true;
    else if (m_need == 1)
        m_forced = false;
    if (m_need == 1 || m_need == 2) {
        m_top->findUpdate(m_forced);
        m_bottom->findUpdate(m_versionName, m_versionContent, m_forced);
    }
    return exec();
}

// QMap iterates in key order, so b=2 and a=1 become "a=1&b=2" whatever the order of insertion.
// Keys and values are inserted as given.
QByteArray PmUpdate::getParams(const QMap<QString, QString> &params)
{
    QStringList pairs;
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        pairs << it.key() + QLatin1Char('=') + it.value();
    return pairs.join(QLatin1Char('&')).toUtf8();
}

void PmUpdate::writeSettings()
{
    const QString file = settingsFile();
    // Creates the config folder if it does not exist yet.
    QDir().mkpath(QFileInfo(file).absolutePath());
    QSettings settings(file, QSettings::IniFormat);
    settings.setIniCodec("UTF-8");
    settings.beginGroup(kGroup);
    // A number, so that a forced offer stays forced when it is read back.
    settings.setValue(QStringLiteral("need"), m_need);
    settings.setValue(QStringLiteral("downUrl"), m_downUrl);
    settings.setValue(QStringLiteral("versionName"), m_versionName);
    settings.setValue(QStringLiteral("versionTitle"), m_versionTitle);
    settings.setValue(QStringLiteral("versionContent"), m_versionContent);
    settings.endGroup();
    // Writes the file now instead of leaving it to a later flush.
    settings.sync();
}

void PmUpdate::openDownloadAddress()
{
    if (isWebAddress(m_downUrl))
        QDesktopServices::openUrl(QUrl(m_downUrl, QUrl::StrictMode));
    else
        qWarning() << "update: the download address is no http(s) address, nothing opened";
    // Ends the dialog with 2 even when the address was refused, so the result does not tell
    // whether a page was opened.
    done(2);
}

void PmUpdate::onDownloadProgress(qlonglong bytesReceived, qlonglong bytesTotal)
{
    m_bottom->onProgress(bytesReceived, bytesTotal);
}

void PmUpdate::onCheckProgress(qlonglong bytesChecked, qlonglong bytesTotal)
{
    // Maps the check onto the last tenth of the bar: with 500 of 1000 bytes checked it shows 50 +
    // 900 = 950.
    m_bottom->onProgress(qlonglong(0.1 * double(bytesChecked) + 0.9 * double(bytesTotal)), bytesTotal);
}

void PmUpdate::onCheckedFinished(bool result)
{
    qDebug() << "onCheckedFinished" << (result ? "true" : "false");
    // A check that ends after the dialog was closed must not open a browser.
    if (!result || !isVisible())
        return;
    m_top->finishedDownUpdate();
    // Where an installer would be started, the download page opens instead.
    openDownloadAddress();
}

void PmUpdate::onDownFinished(QByteArray data, QString error)
{
    Q_UNUSED(data)
    if (error.isEmpty()) {
        // Clears the stored offer, so the next checkLocale() returns false until a new answer is
        // saved.
        m_need = 0;
        writeSettings();
        // Nothing downloaded is started: the user installs from the download page.
        openDownloadAddress();
        return;
    }
    qDebug() << "down update error:" << error;
    // The string argument selects the custom button overload. Its result is ignored, since the
    // dialog ends with -1 either way.
    PmMessageBox::critical(this, tr("Error"), tr("There is a problem in your network, please retry"), tr("OK"));
    done(-1);
}

void PmUpdate::onGetUpdate()
{
    // Works just as a slot of the reply's signal; called directly, sender() is null and nothing
    // happens.
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply)
        return;
    // Deletion is deferred because the reply is still emitting the signal that led here.
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError) {
        qDebug() << "update query error:" << reply->errorString();
        return;
    }
    const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
    const QJsonValue codeValue = answer.value(QStringLiteral("code"));
    const QString codeText = codeValue.isDouble() ? QString::number(codeValue.toDouble()) : codeValue.toString();
    // The code may come as a number or a string. Zero, a missing code or text that is no number
    // ends here, leaving the members and the file unchanged.
    if (codeText.toInt() == 0)
        return;
    const QJsonObject data = answer.value(QStringLiteral("data")).toObject();
    const auto number = [&data](const char *key) {
        const QJsonValue v = data.value(QLatin1String(key));
        return v.isDouble() ? v.toInt() : v.toString().toInt();
    };
    m_versionName = data.value(QStringLiteral("product_version_name")).toString();
    const int minimumCode = number("product_version_min_code");
    const int productCode = number("product_version_code");
    m_downUrl = data.value(QStringLiteral("product_version_download_url")).toString();
    m_versionTitle = data.value(QStringLiteral("product_version_title")).toString();
    m_versionContent = data.value(QStringLiteral("product_version_content")).toString();
    // The minimum is tested first, so forced wins over optional. For running version 105, a
    // minimum of 107 gives 2; a minimum of 100 with product version 110 gives 1; a product version
    // of 105 gives 0.
    m_need = m_versionCode < minimumCode ? 2 : (m_versionCode < productCode ? 1 : 0);
    // The panes change 5 seconds after a timely answer. Once the 10 seconds are over, the answer
    // is just saved.
    if (m_checkTimer->isActive())
        QTimer::singleShot(5000, this, &PmUpdate::onDelayTimeout);
    writeSettings();
}

void PmUpdate::onUpdateInfo(bool result, QString message, QVariantMap info)
{
    Q_UNUSED(message)
    m_answerTimer->stop();
    if (result) {
        m_need = info.value(QStringLiteral("IsNeedUpdate")).toBool() ? 1 : 0;
        // A forced flag outweighs IsNeedUpdate, even when that is false.
        if (info.value(QStringLiteral("IsForced")).toBool())
            m_need = 2;
        m_versionName = info.value(QStringLiteral("Version")).toString();
        m_downUrl = info.value(QStringLiteral("DownUrl")).toString();
        m_versionContent = info.value(QStringLiteral("VersionInfo")).toString();
        writeSettings();
    }
    // Sent on failure too, so that a listener is not left waiting; the earlier offer then stays in
    // place.
    emit sigCheckUpdateFinished();
}

void PmUpdate::onCloseWidget()
{
    // Goes straight to done(), so m_forced is not consulted as it is in reject().
    done(-1);
}

void PmUpdate::onStartDown()
{
    openDownloadAddress();
}

void PmUpdate::onCancelDown()
{
    // The transfer is stopped before the panes go back to the offer.
    m_download->stopTask();
    m_top->findUpdate(false);
    m_bottom->findUpdate(m_versionName, m_versionContent, false);
}

void PmUpdate::onCancelCheck()
{
    done(-1);
}

void PmUpdate::onFinishedDown()
{
}

void PmUpdate::onDelayTimeout()
{
    // The user may have closed the dialog during the 5 second wait.
    if (!isVisible())
        return;
    if (m_need == 0) {
        m_top->noUpdate();
        m_bottom->noUpdate();
    } else if (m_need == 1 || m_need == 2) {
        m_top->findUpdate(false);
        m_bottom->findUpdate(m_versionName, m_versionContent, false);
    }
}

void PmUpdate::onGetTimeout()
{
    // The same signal announces an answer and a timeout; this flag marks the timeout and is
    // cleared by the next checkUpdate().
    m_failed = true;
    emit sigCheckUpdateFinished();
}

void PmUpdate::closeEvent(QCloseEvent *event)
{
    // A forced offer refuses a window close; reject() does the same for Escape, which QDialog
    // routes there.
    if (m_forced) {
        event->ignore();
        return;
    }
    FramelessDialog::closeEvent(event);
}

void PmUpdate::reject()
{
    if (m_forced)
        return;
    // Gives -1 like the other ways of cancelling, where QDialog's own reject() would give 0.
    done(-1);
}
