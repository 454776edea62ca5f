#pragma once

#include <QString>

#include "kycommon_export.h"

// The client's service addresses, read once from the group "Url" of the settings
// file in the resource folder; every address the file leaves empty comes from the
// copy of that file compiled into this library (":/config/setting.ini").
//
// Every value is a full address (scheme, host and path) except "nsp", which is the
// classroom's socket.io namespace; "ERMUrl" and "kYsignalUrl" hold scheme and host
// only. The values never change after the first instance() call.
class KYCOMMON_EXPORT KyServerAddress
{
public:
    static KyServerAddress *instance();

    KyServerAddress();
    ~KyServerAddress();

    QString help;
    QString ERMUrl;
    QString PPTUrl;
    QString TransferUrl;
    QString LmsTeacherUrl;
    QString LmsStudentUrl;
    QString BeforeclassTipsUrl;
    QString AgoraRecordStartUrl;
    QString AgoraRecordStopUrl;
    QString TalRecordStartUrl;
    QString TalRecordStopUrl;
    QString TekoAliyuncsUrl;
    QString TekoUplogUrl;
    QString ReportSCUrl;
    QString nsp;
    QString kYsignalUrl;
    QString kyUserCenterUrl;
    QString kyRoomListForTeacher;
    QString kyRoomListForStudent;
    QString initClassInfoUrl;
    QString preStartLiveUrl;
    QString startRecordUrl;
    QString updateLiveInfoUrl;
    QString finStartLiveUrl;
    QString preStopLiveUrl;
    QString stopRecord;
    QString finStopLive;
    QString prepauselive;
    QString finpauselive;
    QString prerecoverlive;
    QString finrecoverlive;

private:
    Q_DISABLE_COPY(KyServerAddress)
};
