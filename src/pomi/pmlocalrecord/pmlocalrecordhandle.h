#pragma once

#include <QObject>
#include <QString>

#include "pomi_export.h"

class QSettings;
class QTimer;
class PmLocalRecordUploadIpc;

// Bookkeeping of local recordings in the registry "/config/recorde.ini" of the
// resource folder (one group per recording: userId, aid, vid, file, namespace,
// start and end in server-corrected Unix milliseconds), and the hand-over of the
// registered files to the upload program PmRecordeUpload.
//
// Every write is synced to disk at once. A recording whose group name is already
// taken (two recordings of one room in the same second) gets the next free name
// "<room>_<seconds>_<n>".
class POMI_EXPORT PmLocalRecordHandle : public QObject
{
    Q_OBJECT
public:
    static PmLocalRecordHandle *instance();

    void setRoomId(const QString &roomId);
    void setUserId(const QString &userId);
    void setMedia(unsigned aid, unsigned vid);
    void startRecord(const QString &file);
    void stopRecord();
    void setNameSpace(const QString &nameSpace);
    void stopUpload();

    // The group the next writes go to.
    QString group() const;

private slots:
    void updateEnd();

public slots:
    void startUpload();

private:
    PmLocalRecordHandle();
    ~PmLocalRecordHandle() override;
    Q_DISABLE_COPY(PmLocalRecordHandle)

    void write(const QString &key, const QVariant &value);
    static qint64 serverMs();
    static void destroyInstance();

    QSettings *m_settings = nullptr;
    PmLocalRecordUploadIpc *m_uploadIpc = nullptr;
    QTimer *m_endTimer = nullptr;
    QString m_group;
};
