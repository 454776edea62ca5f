#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>

#include "kysignalhandle.h"

// Receives the facade's signals on the GUI thread (queued from the network thread,
// connected by signature text as the classroom window does).
class SignalReceiver : public QObject
{
    Q_OBJECT

public:
    struct Response
    {
        int code;
        QString text;
        int value;
        void *payload;
        qint64 atMs;
        bool onGuiThread;
    };

    explicit SignalReceiver(KySignalHandle *h);
    // The records that came with the answers are the receiver's: deleted with it.
    ~SignalReceiver() override;

    QList<Response> responses;
    QList<QVariantList> other; // {signal name, arguments...}
    QStringList lines;         // every signal rendered as "name a|b|c", in arrival order
    QElapsedTimer clock;

    QList<int> codes() const;
    int count(int code) const;
    void clear();

public Q_SLOTS:
    void onSignalResponse(KySignalEventType type, QString text, int value, void *payload);
    void onChat(const KyChatInfo &info);
    void onExit(const KyUserInfo &user);
    void onLessonStatus(int classType, const QString &startTime, int line, qlonglong status);
    void onOtherUserIn(const QString &nick);
    void onLoginConflict();
    void onDocCreate(const QString &docId, const QString &docName, const QString &rootUrl, const QString &resultUrl,
                     int count, int docType);
    void onDocDelete(const QString &docId);
    void onPaint(int operationType, QString docId, int currentPage, QString data);
    void onNameChanged(int status, QString id, QString name);
    void onGoods(int status, const QString &message);
    void onBreak(const QString &info, qlonglong serverTime);
};
