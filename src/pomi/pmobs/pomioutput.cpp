/*
 * Records the composition locally and streams it over RTMP, with one H.264 and one AAC encoder
 * feeding both outputs. Construction creates the encoders, outputs and service; StartRecording and
 * StartStreaming then set them up only while neither output is active. The core reports starts and
 * stops through static callbacks, which set the atomic flags and pass the result on through
 * PmObsSignal. A recording started with a window instead launches a separate recorder program, and
 * setAudioData sends it packets through a pipe until StopRecording closes it. A failed start of
 * the file output is retried by timer until it succeeds or is stopped.
 */
#include "pomioutput.h"

#include "pmobssignal.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <QtEndian>

namespace {
constexpr int kCheckFileMs = 60000;
constexpr int kRetryMs = 500;

// Quoted for the shell so that it passes the text unchanged as one argument.
QByteArray shellQuote(const QString &text)
{
    QByteArray utf8 = text.toUtf8();
    // Inside single quotes the shell treats only the quote itself as special, so each one closes
    // the text, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
    utf8.replace('\'', QByteArrayLiteral("'\\''"));
    return '\'' + utf8 + '\'';
}

// Gives the size of one sample of one channel. 0 marks a format that setAudioData cannot size, and
// it drops such a packet.
int bytesPerSample(int format)
{
    switch (format) {
    case AUDIO_FORMAT_U8BIT:
    case AUDIO_FORMAT_U8BIT_PLANAR: return 1;
    case AUDIO_FORMAT_16BIT:
    case AUDIO_FORMAT_16BIT_PLANAR: return 2;
    case AUDIO_FORMAT_32BIT:
    case AUDIO_FORMAT_32BIT_PLANAR:
    case AUDIO_FORMAT_FLOAT:
    case AUDIO_FORMAT_FLOAT_PLANAR: return 4;
    default: return 0;
    }
}

// Leads each packet on the pipe and tells the reader how many bytes follow: nameLength bytes of
// name, then planes blocks of planeSize bytes each.
struct PacketHeader
{
    quint32 nameLength = 0;
    quint32 planeSize = 0;
    quint32 frames = 0;
    quint32 format = 0;
    quint32 planes = 0;
    quint32 sampleRate = 0;
    quint64 timestamp = 0;

    QByteArray bytes() const
    {
        // Six 32-bit fields fill bytes 0 to 23 and the 64-bit timestamp fills 24 to 31.
        // qToLittleEndian writes as many bytes as its argument's type has, so changing a field's
        // type also shifts the offsets and the total of 32.
        QByteArray out(32, '\0');
        uchar *p = reinterpret_cast<uchar *>(out.data());
        qToLittleEndian(nameLength, p);
        qToLittleEndian(planeSize, p + 4);
        qToLittleEndian(frames, p + 8);
        qToLittleEndian(format, p + 12);
        qToLittleEndian(planes, p + 16);
        qToLittleEndian(sampleRate, p + 20);
        qToLittleEndian(timestamp, p + 24);
        return out;
    }
};
} // namespace

PomiOutput::PomiOutput()
    : QObject(nullptr)
{
    m_checkFileTimer = new QTimer(this);
    // Single shot: the recorded file is looked for once, a minute after the file output has
    // started.
    m_checkFileTimer->setInterval(kCheckFileMs);
    m_checkFileTimer->setSingleShot(true);
    connect(m_checkFileTimer, &QTimer::timeout, this, &PomiOutput::onCheckRecordeFile);
    // A failed start is tried again after a pause; a stop in between cancels it.
    m_retryTimer = new QTimer(this);
    m_retryTimer->setInterval(kRetryMs);
    m_retryTimer->setSingleShot(true);
    // The null window sends the retry down the file output branch of StartRecording, with the path
    // remembered from the failed call.
    connect(m_retryTimer, &QTimer::timeout, this,
            [this] { StartRecording(m_recordingPath, 0, nullptr, QSize()); });
    if (m_encoderNames.isEmpty())
        init();
}

PomiOutput::~PomiOutput()
{
    // Closing the pipe waits for the recorder program to end, so destruction can block here.
    if (m_pipe) {
        m_pipeActive = false;
        stopPipe();
    }
    m_key.clear();
    m_server.clear();
    m_username.clear();
    m_password.clear();
    obs_service_release(m_service);
    m_service = nullptr;
    // The callbacks hold this object as a raw pointer. They are disconnected while the outputs
    // still exist, because a later start or stop signal would reach a destroyed object.
    if (m_fileSignalsConnected) {
        signal_handler_t *handler = obs_output_get_signal_handler(m_fileOutput);
        signal_handler_disconnect(handler, "start", OBSStartRecording, this);
        signal_handler_disconnect(handler, "stop", OBSStopRecording, this);
    }
    if (m_streamSignalsConnected) {
        signal_handler_t *handler = obs_output_get_signal_handler(m_streamOutput);
        signal_handler_disconnect(handler, "start", OBSStartStreaming, this);
        signal_handler_disconnect(handler, "stop", OBSStopStreaming, this);
    }
    obs_output_release(m_fileOutput);
    obs_encoder_release(m_h264Recording);
    obs_encoder_release(m_aacRecording);
    obs_output_release(m_streamOutput);
}

void PomiOutput::init()
{
    m_encoderNames << QStringLiteral("obs_x264");
    qDebug() << "surport encoder" << m_encoderNames;
    // The signal is emitted on the core's threads, so Qt queues it to the thread this object lives
    // in, where the timers may be used.
    connect(PmObsSignal::instance(), &PmObsSignal::recorderResult, this, &PomiOutput::onRecorderResult);
    // Must come before the handlers are connected, as it creates m_fileOutput. The stream output's
    // handlers are connected inside it.
    initEncoder();
    if (m_fileOutput) {
        signal_handler_t *handler = obs_output_get_signal_handler(m_fileOutput);
        signal_handler_connect_ref(handler, "start", OBSStartRecording, this);
        signal_handler_connect_ref(handler, "stop", OBSStopRecording, this);
        m_fileSignalsConnected = true;
    }
}

void PomiOutput::initEncoder()
{
    const QByteArray encoder = m_encoderNames.value(0).toUtf8();
    qDebug() << "recorder encoder name:" << encoder;

    // Each release drops the reference held from an earlier call before the pointer is
    // overwritten. On the first call the pointer is null, which libobs accepts.
    obs_encoder_release(m_h264Recording);
    m_h264Recording = obs_video_encoder_create(encoder.constData(), "simple_h264_recording", nullptr, nullptr);
    if (!m_h264Recording)
        qDebug() << "Failed to create h264 recording encoder (simple output)";

    obs_encoder_release(m_aacRecording);
    m_aacRecording = obs_audio_encoder_create("ffmpeg_aac", "simple_aac_recording", nullptr, 0, nullptr);
    if (!m_aacRecording)
        qDebug() << "Failed to create aac recording encoder (simple output)";

    obs_output_release(m_fileOutput);
    m_fileOutput = obs_output_create("flv_output", "simple_file_output", nullptr, nullptr);
    if (!m_fileOutput)
        qDebug() << "Failed to create recording output (simple output)";

    obs_output_release(m_streamOutput);
    m_streamOutput = obs_output_create("rtmp_output", "simple_streaming", nullptr, nullptr);
    if (!m_streamOutput)
        qDebug() << "Failed to create stream output (simple output)";
    if (m_streamOutput) {
        signal_handler_t *handler = obs_output_get_signal_handler(m_streamOutput);
        signal_handler_connect_ref(handler, "start", OBSStartStreaming, this);
        signal_handler_connect_ref(handler, "stop", OBSStopStreaming, this);
        // Remembered so that the destructor disconnects only what was connected here, even if the
        // output could not be created.
        m_streamSignalsConnected = true;
    }

    obs_service_release(m_service);
    m_service = obs_service_create("rtmp_custom", "my_rtmp_service", nullptr, nullptr);
}

// Loads the settings into both encoders. Callers come here only while neither output is active,
// because the encoders are shared and a running stream or recording would be affected by the
// change.
void PomiOutput::SetupOutput()
{
    if (m_streamBitrate == 0)
        m_streamBitrate = 2500;

    obs_data_t *video = obs_data_create();
    obs_data_t *audio = obs_data_create();
    obs_data_set_string(video, "rate_control", "CRF");
    // A lower CRF means a better picture, so quality 0 gives the coarsest result with 35 and
    // quality 2 the finest with 28. Any other value sets neither CRF nor bitrate here and leaves
    // them to the encoder.
    switch (m_quality) {
    case 0:
        obs_data_set_int(video, "crf", 35);
        obs_data_set_int(video, "bitrate", 1000);
        break;
    case 1:
        obs_data_set_int(video, "crf", 32);
        obs_data_set_int(video, "bitrate", 1200);
        break;
    case 2:
        obs_data_set_int(video, "crf", 28);
        obs_data_set_int(video, "bitrate", 1500);
        break;
    default:
        break;
    }
    obs_data_set_int(video, "keyint_sec", 4);
    obs_data_set_bool(video, "vfr", true);
    obs_data_set_string(video, "preset", "veryfast");
    obs_data_set_string(video, "profile", "high");
    obs_data_set_bool(audio, "cbr", true);
    obs_data_set_int(audio, "bitrate", 160);

    // The service may adjust both sets of settings, so it has to see them before the encoders are
    // updated from them.
    obs_service_apply_encoder_settings(m_service, video, audio);
    obs_encoder_update(m_h264Recording, video);
    obs_encoder_update(m_aacRecording, audio);
    obs_data_release(video);
    obs_data_release(audio);

    // Ties the encoders to the core's video and audio mix, from which they take their frames.
    obs_encoder_set_video(m_h264Recording, obs_get_video());
    obs_encoder_set_audio(m_aacRecording, obs_get_audio());
}

// Quotes the texts and leaves the numbers bare. With folder /opt/app, size 1280 by 720, path
// /tmp/a.flv and quality 2 the result is '/opt/app/PoMi_Recorder' '[PmClient]' 1280 720
// '/tmp/a.flv' 2.
QString PomiOutput::recorderCommand(const QString &appDir, int width, int height, const QString &path,
                                    int quality)
{
    const QByteArray command = shellQuote(QDir::toNativeSeparators(appDir) + QStringLiteral("/PoMi_Recorder"))
                               + ' ' + shellQuote(QStringLiteral("[PmClient]")) + ' ' + QByteArray::number(width)
                               + ' ' + QByteArray::number(height) + ' ' + shellQuote(path) + ' '
                               + QByteArray::number(quality);
    return QString::fromUtf8(command);
}

// The window only selects the route: null records through the file output, anything else through
// the recorder program. The pointer itself is not passed on; the program gets just the size, path
// and quality.
bool PomiOutput::StartRecording(const QString &path, int quality, void *window, const QSize &size)
{
    // Kept for the retry timer and for the later check that the file exists.
    m_recordingPath = path;
    m_quality = quality;

    if (!window) {
        qDebug() << "widget is null" << path;
        // While a stream is running the encoders keep its settings, and the recording shares them
        // as they are.
        if (!m_recordingActive && !m_streamingActive)
            SetupOutput();
        obs_output_set_video_encoder(m_fileOutput, m_h264Recording);
        obs_output_set_audio_encoder(m_fileOutput, m_aacRecording, 0);
        obs_data_t *settings = obs_data_create();
        obs_data_set_string(settings, "path", path.toUtf8().constData());
        obs_data_set_string(settings, "muxer_settings", nullptr);
        obs_output_update(m_fileOutput, settings);
        obs_data_release(settings);
        if (obs_output_start(m_fileOutput)) {
            m_checkFileTimer->start();
            return true;
        }
        // Handled like a failed start reported by the core: recording is stopped and the retry
        // timer armed. The caller gets false although another attempt follows in half a second.
        onRecorderResult(0, -1);
        return false;
    }

    // Besides logging, this object marks the pipe route: StopRecording closes the pipe only if it
    // exists.
    if (!m_recordeProcess) {
        qDebug() << "m_recordeProcess is null";
        m_recordeProcess = new QProcess(this);
        m_recordeProcess->setReadChannel(QProcess::StandardError);
        connect(m_recordeProcess, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
                [this](int exitCode, QProcess::ExitStatus) { onFinished(exitCode); });
        connect(m_recordeProcess, &QProcess::readyReadStandardError, this, &PomiOutput::onReadyReadStandardError);
        connect(m_recordeProcess, &QProcess::readyRead, this, &PomiOutput::onReadyRead);
        connect(m_recordeProcess, &QProcess::errorOccurred, this, &PomiOutput::onErrorOccurred);
    }
    const QString command =
        recorderCommand(QCoreApplication::applicationDirPath(), size.width(), size.height(), path, quality);
    qDebug() << "popen param:" << command;
    m_pipeActive = true;
    // A recorder left from an earlier call is sent its last packet and waited for before the next
    // one starts, so two never run from this object at once.
    if (m_pipe)
        stopPipe();
    m_pipe = pm_process_pipe_create(command.toUtf8().constData(), "w");
    if (!m_pipe) {
        // Without a pipe, setAudioData has to return early again instead of trying to write.
        m_pipeActive = false;
        qDebug() << "Failed to create process pipe";
        emit recordeFailed();
        return false;
    }
    return true;
}

// Ends whichever route is in use. It is also called from inside the class, after a failed pipe
// write and after a failed start, so it must cope with a recording that is not running.
void PomiOutput::StopRecording()
{
    // Both timers stop first, so that neither a retry nor a missing file report can follow a stop.
    m_checkFileTimer->stop();
    m_retryTimer->stop();
    if (m_recordeProcess) {
        delete m_recordeProcess;
        m_recordeProcess = nullptr;
        // Cleared before the pipe is closed, so setAudioData sends no further packets to it.
        m_pipeActive = false;
        stopPipe();
        return;
    }
    if (m_h264Recording && obs_output_active(m_fileOutput)) {
        qDebug() << "stop record";
        // The recording flag does not fall here but when the core calls OBSStopRecording.
        obs_output_force_stop(m_fileOutput);
    }
}

// Follows the file output's signals only, so it stays false while the recorder program does the
// recording.
bool PomiOutput::RecordingActive()
{
    return m_recordingActive;
}

bool PomiOutput::StartStreaming()
{
    if (!m_recordingActive && !m_streamingActive)
        SetupOutput();
    // With no server set nothing is started and the call still returns true, so true alone does
    // not mean that a stream is coming up.
    if (m_server.isEmpty())
        return true;
    if (!m_serviceConfigured) {
        // Has to be set before the call: updateRtmpService only stores its arguments while the
        // flag is false and would never reach the service.
        m_serviceConfigured = true;
        updateRtmpService(m_streamBitrate, m_server, m_key, m_useAuth, m_username, m_password);
    }
    obs_output_set_video_encoder(m_streamOutput, m_h264Recording);
    obs_output_set_audio_encoder(m_streamOutput, m_aacRecording, 0);
    obs_output_set_service(m_streamOutput, m_service);
    obs_output_set_delay(m_streamOutput, 0, OBS_OUTPUT_DELAY_PRESERVE);
    // Up to 20 attempts to reconnect, 10 seconds apart.
    obs_output_set_reconnect_settings(m_streamOutput, 20, 10);
    return obs_output_start(m_streamOutput);
}

void PomiOutput::StopStreaming()
{
    qDebug() << "stop stream";
    obs_output_force_stop(m_streamOutput);
}

void PomiOutput::ForceStopStreaming()
{
    obs_output_force_stop(m_streamOutput);
}

// Turns true only when the core reports the start through OBSStartStreaming, which can be some
// time after StartStreaming has returned.
bool PomiOutput::StreamingActive()
{
    return m_streamingActive;
}

// Works in two phases. Before the first stream start the values are only stored, and
// StartStreaming hands them to the service; after that each call updates the service directly.
void PomiOutput::updateRtmpService(int bitrate, const QString &server, const QString &key, bool useAuth,
                                   const QString &username, const QString &password)
{
    if (!m_serviceConfigured) {
        m_streamBitrate = bitrate;
        m_server = server;
        m_key = key;
        m_useAuth = useAuth;
        m_username = username;
        m_password = password;
        return;
    }
    m_streamBitrate = bitrate;
    obs_data_t *settings = obs_data_create();
    obs_data_set_string(settings, "server", server.toUtf8().constData());
    obs_data_set_string(settings, "key", key.toUtf8().constData());
    obs_data_set_bool(settings, "use_auth", useAuth);
    // Credentials are put into the settings only when authentication is on.
    if (useAuth) {
        obs_data_set_string(settings, "username", username.toUtf8().constData());
        obs_data_set_string(settings, "password", password.toUtf8().constData());
    }
    obs_service_update(m_service, settings);
    obs_data_release(settings);
    m_serviceConfigured = true;
}

// True only if all bytes went out. With no pipe the write count is 0 and the call fails, while a
// size of 0 succeeds, so an empty name does not break a packet.
bool PomiOutput::writePipe(const void *data, size_t size)
{
    return pm_process_pipe_write(m_pipe, static_cast<const uint8_t *>(data), size) == size;
}

// Sends the header, the name and then the planes in order. Everything is checked before the first
// byte is written, so a dropped packet leaves nothing half sent on the pipe.
void PomiOutput::setAudioData(const QString &name, const QByteArray &pcm, int sampleRate, int channels, int frames,
                              quint64 timestamp, obs_source_audio audio)
{
    if (!m_pipeActive)
        return;

    PacketHeader header;
    QList<const char *> planes;
    if (frames != 0) {
        if (channels <= 0 || channels > MAX_AV_PLANES) {
            qDebug() << "recorder packet dropped: channels" << channels;
            return;
        }
        // The planes lie one after another in pcm. For 4096 bytes and 2 channels each plane has
        // 2048 bytes, and they start at offsets 0 and 2048.
        header.planeSize = quint32(pcm.size() / channels);
        header.format = AUDIO_FORMAT_16BIT;
        header.frames = quint32(frames);
        header.planes = quint32(channels);
        header.sampleRate = quint32(sampleRate);
        header.timestamp = timestamp;
        for (int i = 0; i < channels; ++i)
            planes << pcm.constData() + qsizetype(i) * header.planeSize;
    } else {
        // The core's speaker layout values equal their channel counts, for example 2 for stereo
        // and 6 for 5.1, so the value serves as the number of planes.
        const int planeCount = int(audio.speakers);
        const int bytes = bytesPerSample(audio.format);
        if (planeCount <= 0 || planeCount > MAX_AV_PLANES || bytes == 0) {
            qDebug() << "recorder packet dropped: layout" << planeCount << "format" << int(audio.format);
            return;
        }
        header.frames = audio.frames;
        header.format = quint32(audio.format);
        // For 1024 frames of planar float this gives 1024 * 4 = 4096 bytes per plane.
        header.planeSize = audio.frames * quint32(bytes);
        header.planes = quint32(planeCount);
        header.sampleRate = audio.samples_per_sec;
        header.timestamp = audio.timestamp;
        for (int i = 0; i < planeCount; ++i) {
            if (!audio.data[i]) {
                qDebug() << "recorder packet dropped: plane" << i << "missing";
                return;
            }
            planes << reinterpret_cast<const char *>(audio.data[i]);
        }
    }
    const QByteArray utf8Name = name.toUtf8();
    header.nameLength = quint32(utf8Name.size());

    const QByteArray headerBytes = header.bytes();
    if (!writePipe(headerBytes.constData(), size_t(headerBytes.size()))) {
        qDebug() << "pm_process_pipe_write for info structure failed";
        // After a partial write the reader could no longer tell where the next header begins, so
        // the recording is ended rather than continued with the next packet.
        StopRecording();
        return;
    }
    bool ok = writePipe(utf8Name.constData(), size_t(utf8Name.size()));
    for (int i = 0; ok && i < planes.size(); ++i)
        ok = writePipe(planes.at(i), header.planeSize);
    if (!ok) {
        qDebug() << "pm_process_pipe_write for packet data failed";
        StopRecording();
    }
}

// Sends one last fixed packet and closes the pipe. Failed writes are only logged, so the close
// happens even if the program is already gone. A null m_pipe is tolerated: the writes fail and the
// destroy does nothing.
void PomiOutput::stopPipe()
{
    PacketHeader marker;
    marker.nameLength = 4;
    marker.planeSize = 4;
    marker.frames = 100;
    marker.planes = 2;
    marker.sampleRate = 100;
    marker.timestamp = 100000000;
    const QByteArray headerBytes = marker.bytes();
    if (!writePipe(headerBytes.constData(), size_t(headerBytes.size())))
        qDebug() << "pm_process_pipe_write for info structure failed";
    if (!writePipe("hello", 5))
        qDebug() << "pm_process_pipe_write for packet data failed";
    if (!writePipe("hello", 5))
        qDebug() << "pm_process_pipe_write for packet data failed";
    qDebug() << "stop record";
    // Closing waits for the program to exit, so the calling thread is blocked until then.
    pm_process_pipe_destroy(m_pipe);
    qDebug() << "stop record11111";
    m_pipe = nullptr;
}

void PomiOutput::updateStreamEncoder()
{
    obs_data_t *settings = obs_data_create();
    obs_data_set_int(settings, "bitrate", m_streamBitrate);
    obs_data_release(settings);
}

void PomiOutput::destroyedEncoder()
{
    obs_encoder_release(m_h264Recording);
    // Null keeps the destructor and initEncoder from releasing the same reference a second time.
    m_h264Recording = nullptr;
}

// Type 0 reports a start and type 1 a stop. Only a start with a negative code leads to a retry; a
// stop is just logged, whatever its code.
void PomiOutput::onRecorderResult(int type, int code)
{
    qDebug() << "onRecorderResult" << type << code;
    if (type == 0 && code < 0) {
        StopRecording();
        // Must follow StopRecording, which stops this same timer and would cancel the retry.
        m_retryTimer->start();
    }
}

void PomiOutput::onFinished(int exitCode)
{
    qDebug() << "recorde code:" << exitCode;
}

void PomiOutput::onReadyReadStandardError()
{
    if (m_recordeProcess)
        qDebug() << "recorde error;" << m_recordeProcess->readAllStandardError();
}

void PomiOutput::onReadyRead()
{
    if (m_recordeProcess)
        qDebug() << "recorde error:" << m_recordeProcess->readAll();
}

void PomiOutput::onErrorOccurred(QProcess::ProcessError error)
{
    qDebug() << "recorde error:" << error;
}

void PomiOutput::onCheckRecordeFile()
{
    // Only the file output route starts this timer, so a file missing from the recorder program is
    // not noticed here.
    if (!QFileInfo::exists(m_recordingPath))
        emit recordeFailed();
}

void PomiOutput::onStarted()
{
}

// Runs on a thread of the core, hence the atomic flag and the signal that carries the result to
// the object's own thread.
void PomiOutput::OBSStartRecording(void *data, calldata_t *params)
{
    auto *output = static_cast<PomiOutput *>(data);
    output->m_recordingActive = true;
    // Stays 0 when the signal carries no code, which then counts as success.
    long long code = 0;
    calldata_get_data(params, "code", &code, sizeof code);
    qDebug() << "start recoder" << code;
    emit PmObsSignal::instance()->recorderResult(0, int(code));
}

void PomiOutput::OBSStopRecording(void *data, calldata_t *params)
{
    auto *output = static_cast<PomiOutput *>(data);
    long long code = 0;
    calldata_get_data(params, "code", &code, sizeof code);
    // Cleared before the signal goes out, so a receiver that asks RecordingActive already sees the
    // stop.
    output->m_recordingActive = false;
    emit PmObsSignal::instance()->recorderResult(1, int(code));
}

void PomiOutput::OBSStartStreaming(void *data, calldata_t *params)
{
    (void)params;
    auto *output = static_cast<PomiOutput *>(data);
    output->m_streamingActive = true;
    // Type 0 stands for a start and type 1 for a stop, as with recorderResult; a start has no code
    // of its own and reports 0.
    emit PmObsSignal::instance()->Signal_RtmpStreamResult(0, 0);
}

void PomiOutput::OBSStopStreaming(void *data, calldata_t *params)
{
    auto *output = static_cast<PomiOutput *>(data);
    long long code = 0;
    calldata_get_data(params, "code", &code, sizeof code);
    // Once this is false and no recording runs, the next start may set up the shared encoders
    // again.
    output->m_streamingActive = false;
    qDebug() << "stop stream";
    emit PmObsSignal::instance()->Signal_RtmpStreamResult(1, int(code));
}
