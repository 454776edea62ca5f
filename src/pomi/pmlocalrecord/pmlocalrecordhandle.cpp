/*
 * Keeps the ini entry of the current recording up to date and launches the upload program. The
 * setters share one group name and write under whichever group is current, so setRoomId has to
 * come before the values of a new recording; otherwise they land in the previous group. Between
 * startRecord and stopRecord a timer rewrites "end", so a recording cut off by a crash still has
 * an end time about two seconds old.
 */
#include "pmlocalrecordhandle.h"

#include "pmlocalrecorduploadipc.h"

#include <kyoption.h>
#include <kyservertime.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QProcess>
#include <QSettings>
#include <QTimer>

namespace {
const int kEndIntervalMs = 2000;
const int kCommandTimeoutMs = 200;
PmLocalRecordHandle *s_instance = nullptr;

QString currentSeconds()
{
    return QString::number(QDateTime::currentSecsSinceEpoch());
}
} // namespace

PmLocalRecordHandle *PmLocalRecordHandle::instance()
{
    if (!s_instance) {
        s_instance = new PmLocalRecordHandle;
        // Runs when the application object is destroyed, so the timer and the settings go while
        // Qt's core is still there.
        qAddPostRoutine(&PmLocalRecordHandle::destroyInstance);
    }
    return s_instance;
}

void PmLocalRecordHandle::destroyInstance()
{
    delete s_instance;
    s_instance = nullptr;
}

// Until setRoomId is called, writes go to a fallback group made of "0" and the current seconds.
PmLocalRecordHandle::PmLocalRecordHandle()
    : QObject(nullptr)
    , m_settings(new QSettings(KyOption::getDataPath() + QStringLiteral("/config/recorde.ini"), QSettings::IniFormat))
    , m_uploadIpc(new PmLocalRecordUploadIpc(this))
    , m_endTimer(new QTimer(this))
    , m_group(QStringLiteral("0") + currentSeconds())
{
    // Without the codec, file paths outside Latin-1 would be stored as escape sequences.
    m_settings->setIniCodec("UTF-8");
    m_endTimer->setInterval(kEndIntervalMs);
    connect(m_endTimer, &QTimer::timeout, this, &PmLocalRecordHandle::updateEnd);
}

PmLocalRecordHandle::~PmLocalRecordHandle()
{
    m_endTimer->stop();
    m_settings->sync();
    delete m_settings;
}

QString PmLocalRecordHandle::group() const
{
    return m_group;
}

void PmLocalRecordHandle::setRoomId(const QString &roomId)
{
    const QString base = roomId + QLatin1Char('_') + currentSeconds();
    const QStringList taken = m_settings->childGroups();
    QString candidate = base;
    // The current group is compared too because it appears in childGroups only after its first
    // write. Room 42 at second 1700000000 gets "42_1700000000", then "42_1700000000_1", then
    // "42_1700000000_2".
    for (int n = 1; candidate == m_group || taken.contains(candidate); ++n)
        candidate = base + QLatin1Char('_') + QString::number(n);
    m_group = candidate;
    qDebug() << "local record group:" << m_group;
}

void PmLocalRecordHandle::setUserId(const QString &userId)
{
    write(QStringLiteral("userId"), userId);
}

void PmLocalRecordHandle::setMedia(unsigned aid, unsigned vid)
{
    write(QStringLiteral("aid"), aid);
    write(QStringLiteral("vid"), vid);
}

void PmLocalRecordHandle::startRecord(const QString &file)
{
    write(QStringLiteral("file"), file);
    write(QStringLiteral("start"), serverMs());
    m_endTimer->start();
}

void PmLocalRecordHandle::stopRecord()
{
    // Stopped first, so that no later tick can overwrite the final end time.
    m_endTimer->stop();
    write(QStringLiteral("end"), serverMs());
}

void PmLocalRecordHandle::setNameSpace(const QString &nameSpace)
{
    write(QStringLiteral("namespace"), nameSpace);
}

void PmLocalRecordHandle::updateEnd()
{
    write(QStringLiteral("end"), serverMs());
}

void PmLocalRecordHandle::startUpload()
{
    const QString program = QDir::toNativeSeparators(QCoreApplication::applicationDirPath()
                                                     + QStringLiteral("/PmRecordeUpload"));
    qDebug() << "PmRecordeUpload startDetached begin" << program;
    if (!QProcess::startDetached(program, QStringList()))
        qWarning() << "PmRecordeUpload could not be started:" << program;
    qDebug() << "PmRecordeUpload startDetached end";

    qDebug() << "***PmLocalRecordHandle::startUpload sendMessage begin";
    // The program just launched may not listen yet; sendMessage waits and tries a second time,
    // blocking this thread meanwhile.
    m_uploadIpc->sendMessage(QStringLiteral("start"), kCommandTimeoutMs);
    qDebug() << "***PmLocalRecordHandle::startUpload sendMessage end";
}

void PmLocalRecordHandle::stopUpload()
{
    m_uploadIpc->sendMessage(QStringLiteral("stop"), kCommandTimeoutMs);
}

void PmLocalRecordHandle::write(const QString &key, const QVariant &value)
{
    m_settings->setValue(m_group + QLatin1Char('/') + key, value);
    m_settings->sync();
    if (m_settings->status() != QSettings::NoError)
        qWarning() << "recording registry write failed:" << m_settings->fileName() << key;
}

qint64 PmLocalRecordHandle::serverMs()
{
    return QDateTime::currentMSecsSinceEpoch() + KyServerTime::instance()->getServerOffsetTime();
}
