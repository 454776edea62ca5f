#pragma once

#include <QObject>
#include <QString>

#include "kytal_export.h"

class QTimer;

// One audio file played into the own stream through the capture object, with a
// position report every second.
class KYTAL_EXPORT CTALMixing : public QObject
{
    Q_OBJECT
public:
    CTALMixing();
    ~CTALMixing() override;

    // False when nothing was started: no capture object, a path too long for the
    // SDK's record, or a file the SDK refused.
    bool addOverlayFile(const QString &file, int volume);
    void stopOverlayFile();
    void seekOverlayFile(int seconds);
    void pauseOverlayFile();
    void resumeOverlayFile();
    void setOverlayFileVolume(int volume);

    int handle() const { return m_handle; }
    QString file() const { return m_file; }
    bool reporting() const;

public slots:
    void onPosTimeout();

private:
    int m_handle = 0;
    QTimer *m_posTimer = nullptr;
    QString m_file;
};
