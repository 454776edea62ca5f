/*
 * Passes the application's requests straight on to KySignalHandlePrivate, on the caller's thread,
 * and keeps the server clock itself. A one-second timer moves the clock forward between answers
 * from the server and asks for a fresh time at longer intervals; updateServerTime then sets it.
 * The same request also goes out when sigSyncTime is emitted. The clock is atomic because the
 * timer, the callers that read it and whoever sets it may be on different threads.
 */
#include "kysignalhandle.h"

#include <QDateTime>

#include "kysignalhandle_p.h"

KySignalHandle *KySignalHandle::instance()
{
    // Built on the first call, and the object with its timer then belongs to that call's thread,
    // which needs a running event loop for the clock to advance.
    static KySignalHandle handle;
    return &handle;
}

KySignalHandle::KySignalHandle()
    : QObject(nullptr)
    , d_ptr(new KySignalHandlePrivate(this))
{
    // A queued connection copies its arguments by registered type; without these three calls Qt
    // would refuse to queue the signals that carry them.
    qRegisterMetaType<KySignalEventType>("KySignalEventType");
    qRegisterMetaType<KyChatInfo>("KyChatInfo");
    qRegisterMetaType<KyUserInfo>("KyUserInfo");
    m_tickCount = 0;
    // The local clock serves as a first estimate, so requests stamped before the first server
    // answer still carry a usable time.
    m_serverTime = static_cast<quint64>(QDateTime::currentMSecsSinceEpoch());
    m_syncTimer.setInterval(1000);
    m_syncTimer.setSingleShot(false);
    m_syncTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_syncTimer, &QTimer::timeout, this, &KySignalHandle::onSyncTimeout);
    connect(this, &KySignalHandle::sigSyncTime, this, &KySignalHandle::onSyncTime);
    m_syncTimer.start();
}

KySignalHandle::~KySignalHandle()
{
    // The private part, its client and network thread live until the process ends.
    m_syncTimer.stop();
}

void KySignalHandle::connectServer() { d_ptr->connectServer(); }
void KySignalHandle::joinGroup(const QString &content) { d_ptr->joinGroup(content); }
void KySignalHandle::getGroupMembers() { d_ptr->getGroupMembers(); }
void KySignalHandle::exiGroup(const QString &content, const QString &fromId) { d_ptr->exiGroup(content, fromId); }
void KySignalHandle::kickOut(const QString &id) { d_ptr->kickOut(id); }
void KySignalHandle::forbiddenWord(const QString &id, int status) { d_ptr->forbiddenWord(id, status); }
void KySignalHandle::AllforbiddenWord(int status) { d_ptr->AllforbiddenWord(status); }

void KySignalHandle::whiteboardCreateDoc(const QString &docId, const QString &unused, const QString &docName,
                                         const QString &docLinkPath, const QString &docLinkSuffix, int pageCount,
                                         int docType, QStringList docLinks)
{
    d_ptr->whiteboardCreateDoc(docId, unused, docName, docLinkPath, docLinkSuffix, pageCount, docType, docLinks);
}

void KySignalHandle::whiteboardPage(const QString &docId, const QString &data, int page)
{
    d_ptr->whiteboardPage(docId, data, page);
}

void KySignalHandle::whiteboardPaint(const QString &data, const QString &currentDoc, int currentPage,
                                     int operationType, int interval)
{
    d_ptr->whiteboardPaint(data, currentDoc, currentPage, operationType, interval);
}

void KySignalHandle::whiteboardDocDelete(const QString &docId) { d_ptr->whiteboardDocDelete(docId); }
void KySignalHandle::historMessage(const QString &content) { d_ptr->historMessage(content); }
void KySignalHandle::historyWhiteboard(int type) { d_ptr->historyWhiteboard(type); }
void KySignalHandle::DeleteMsg(QString id) { d_ptr->DeleteMsg(id); }
void KySignalHandle::sendBroadcastRpc(KySignalEventType type, const QString &content) { d_ptr->sendBroadcastRpc(type, content); }
void KySignalHandle::quit() { d_ptr->quit(); }
bool KySignalHandle::isLogin() { return d_ptr->isLogin(); }
QSortFilterProxyModel *KySignalHandle::userListModel() { return d_ptr->userListModel(); }
void KySignalHandle::clearUserList() { d_ptr->clearUserList(); }

quint64 KySignalHandle::getServerTime() { return m_serverTime.load(); }

// The new value replaces the ticked one outright, so the clock can step back as well as forward
// between two readings.
void KySignalHandle::updateServerTime(quint64 ms)
{
    if (ms != 0)
        m_serverTime.store(ms);
}

void KySignalHandle::chat(QString content) { d_ptr->chat(content); }
void KySignalHandle::onStartLive(int iCurrentLine, QString istat_time) { d_ptr->startLesson(iCurrentLine, istat_time); }
void KySignalHandle::onPauseLive(const QString &startTime) { d_ptr->pauseLesson(startTime); }
void KySignalHandle::onRecoverLive(const QString &startTime) { d_ptr->recoverLesson(startTime); }
void KySignalHandle::onStopLive() { d_ptr->stopLesson(); }
void KySignalHandle::onStartRecord() { d_ptr->startRecord(); }
void KySignalHandle::onStopRecord() { d_ptr->stopRecord(); }
void KySignalHandle::onGrantPermissions(QString toId, bool bEnabled, QString passwd) { d_ptr->grantPermission(toId, bEnabled, passwd); }
void KySignalHandle::onUpdateTranscoding(QString videoUid) { d_ptr->updateTranscoding(videoUid); }
void KySignalHandle::onSetAdmin(QString password) { d_ptr->setAdmin(password); }
void KySignalHandle::onRequestGetSpeaker(QString password) { d_ptr->requestGetSpeaker(password); }
void KySignalHandle::onChangeName(QString toId, QString name) { d_ptr->changeName(toId, name); }
void KySignalHandle::onLiveNotice(QString content) { d_ptr->announcement(content); }

void KySignalHandle::onSyncTime() { d_ptr->syncTime(); }

void KySignalHandle::onSyncTimeout()
{
    // Added in one atomic step, so a server time stored meanwhile by updateServerTime is not
    // overwritten with an older sum.
    m_serverTime.fetch_add(1000);
    // Thirty ticks raise the counter from 0 to 30 and the next one resets it and sends the
    // request, so the period is 31 ticks, about 31 seconds, not 30.
    if (m_tickCount == 30) {
        m_tickCount = 0;
        d_ptr->syncTime();
    } else {
        ++m_tickCount;
    }
}
