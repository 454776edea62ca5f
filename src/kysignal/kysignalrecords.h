#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "kysignal_export.h"

// Payload of SIGNAL_STREAM_CHANNEL; the receiver of sigSignalResponse deletes it.
struct KYSIGNAL_EXPORT StreamChannelInfo
{
    int status = -1;
    int bitRate = 0;
    int crf = 0;
    int keyFrame = 0;
    QString speedControl;
    QString pushAddress;
};

// One document of the whiteboard's initial state.
struct KYSIGNAL_EXPORT KyDocInfo
{
    int docType = 0;
    int count = 1; // number of page links
    int page = 1;
    qint64 createTime = 0;
    QString docId;
    QString docName;
    QString docLinkPath;
    QString docLinkSuffix;
};

// Payload of SIGNAL_WHITEBOARD_INIT; the receiver of sigSignalResponse deletes it.
struct KYSIGNAL_EXPORT WhiteboardInitInfo
{
    int page = 0;
    QString docId;
    QStringList currentPagePaint;
    QList<KyDocInfo> docInfoList;
};
