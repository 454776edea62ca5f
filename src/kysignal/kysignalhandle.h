#pragma once

#include <atomic>

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include "kychatinfo.h"
#include "kysignal_export.h"
#include "kysignaleventtype.h"
#include "kysignalrecords.h"
#include "kyuserinfo.h"

class QSortFilterProxyModel;
class KySignalHandlePrivate;

// The classroom signaling client: one process-wide object. Requests go out on the
// room namespace; everything the server says comes back as the signals below,
// emitted on the network thread and delivered queued to receivers on the GUI thread.
// A void* payload belongs to its receiver, which deletes it; it is handed over on the
// GUI thread, and one that finds no receiver there is deleted by the client itself.
class KYSIGNAL_EXPORT KySignalHandle : public QObject
{
    Q_OBJECT

public:
    // The first call must come from the GUI thread.
    static KySignalHandle *instance();
    ~KySignalHandle() override;

    void connectServer();
    void joinGroup(const QString &content);
    void getGroupMembers();
    void exiGroup(const QString &content, const QString &fromId);
    void kickOut(const QString &id);
    void forbiddenWord(const QString &id, int status);
    void AllforbiddenWord(int status);
    void whiteboardCreateDoc(const QString &docId, const QString &unused, const QString &docName,
                             const QString &docLinkPath, const QString &docLinkSuffix, int pageCount, int docType,
                             QStringList docLinks);
    void whiteboardPage(const QString &docId, const QString &data, int page);
    void whiteboardPaint(const QString &data, const QString &currentDoc, int currentPage, int operationType,
                         int interval);
    void whiteboardDocDelete(const QString &docId);
    void historMessage(const QString &content);
    void historyWhiteboard(int type);
    void DeleteMsg(QString id);
    void sendBroadcastRpc(KySignalEventType type, const QString &content);
    void quit();
    bool isLogin();
    QSortFilterProxyModel *userListModel();
    void clearUserList();

    // The signaling server clock in milliseconds since 1970.
    quint64 getServerTime();
    // Sets the clock; 0 is ignored.
    void updateServerTime(quint64 ms);

public Q_SLOTS:
    void chat(QString content);
    void onStartLive(int iCurrentLine, QString istat_time);
    void onPauseLive(const QString &startTime);
    void onRecoverLive(const QString &startTime);
    void onStopLive();
    void onStartRecord();
    void onStopRecord();
    void onGrantPermissions(QString toId, bool bEnabled, QString passwd);
    void onUpdateTranscoding(QString videoUid);
    void onSetAdmin(QString password);
    void onRequestGetSpeaker(QString password);
    void onChangeName(QString toId, QString name);
    void onLiveNotice(QString content);

protected Q_SLOTS:
    void onSyncTime();
    void onSyncTimeout();

Q_SIGNALS:
    void sigSyncTime();
    void sigSignalResponse(KySignalEventType eventType, QString strValue = QString(), int nValue = 0,
                           void *pData = nullptr);
    void sigReceivedChatMessage(const KyChatInfo &info);
    void sigReceivedHistoryMessage();
    void sigUserJoinGroup(const KyUserInfo &user, QString strSpeakerID);
    void sigUserExitGroup(const KyUserInfo &user);
    void sigUpdateLessonStatus(int iClassType, const QString &startTime, int nCurLine, qlonglong LessonStatus);
    void sigPaintEvent(int operationType, QString docId, int currentPage, QString data);
    void sigDocCreate(const QString &docId, const QString &docName, const QString &rootUrl, const QString &resultUrl,
                      int count, int docType);
    void sigDocDelete(const QString &docId);
    void sigGroupMembers(void *members);
    void sigUserNameChanged(int nStatus, QString id, QString name);
    void sigSendGoodsEvent(int nStatus, const QString &message);
    void sigRemindStudentBreak(const QString &messInfo, qlonglong serverTime);
    void otherUserIn(const QString &userNickName);
    void loginConflict();
    // The outcome of every chat(), in the order of the calls: the message went out to
    // the room, or it could not be sent (the connection gave up or was closed while it
    // waited for the room to be joined again, or for another member to be in it). A
    // message that has to wait is reported held first (emitted on the caller's thread,
    // from within chat()).
    void sigChatMessageHeld(const QString &content);
    void sigChatMessageSent(const QString &content);
    void sigChatMessageFailed(const QString &content);

private:
    KySignalHandle();
    friend class KySignalHandlePrivate;

    KySignalHandlePrivate *d_ptr;
    QTimer m_syncTimer;
    int m_tickCount = 0;
    std::atomic<quint64> m_serverTime{0};
};

Q_DECLARE_METATYPE(KyUserInfo)
