#include "kylog.h"

#include "QBreakpadHandler.h"
#include "kylogcrash_p.h"
#include "kylogecho_p.h"
#include "kymappedlog_p.h"

#include <global.h>
#include <kyoption.h>

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>
#include <QTextCodec>
#include <QThread>
#include <QTime>
#include <QTimer>
#include <QUuid>

#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <limits>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace {

QAtomicInt g_crashHandling;

// Texts from the service stored in the upload registry (names, the lesson id and
// room name) are cut to this many characters: enough for any real name, and one
// huge answer can no longer make every later start read and write megabytes.
constexpr int kRegistryTextMax = 256;

// How long after start-up a log file that a crashed run still held is cut again.
constexpr int kRepairAgainMs = 5000;

// Telemetry sampling counters of the whole process.
int g_bandNums = 5;
QMap<quint32, int> g_rtcpMap;

// The local time "yyyy-MM-dd hh:mm:ss-z" (z: milliseconds without leading zeros).
// The date part is formatted once per second and thread.
// Each thread's buffer for its records. A thread's thread-local objects are
// destroyed before it ends, and on the main thread before the static objects: the
// holders made after the log still log from their destructors then. The flag, which
// has no destructor, outlives the buffer and sends those records through a buffer of
// their own instead of the freed one.
thread_local bool t_recordBufferGone = false;

struct RecordBuffer
{
    QByteArray bytes;
    ~RecordBuffer() { t_recordBufferGone = true; }
};

void appendNow(QByteArray &out)
{
    thread_local qint64 cachedSecond = -1;
    thread_local char cachedText[32];
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    if (ts.tv_sec != cachedSecond) {
        struct tm local;
        const time_t seconds = ts.tv_sec;
        localtime_r(&seconds, &local);
        strftime(cachedText, sizeof(cachedText), "%Y-%m-%d %H:%M:%S-", &local);
        cachedSecond = ts.tv_sec;
    }
    out.append(cachedText);
    const int ms = int(ts.tv_nsec / 1000000);
    char digits[4];
    int n = 0;
    if (ms >= 100)
        digits[n++] = char('0' + ms / 100);
    if (ms >= 10)
        digits[n++] = char('0' + ms / 10 % 10);
    digits[n++] = char('0' + ms % 10);
    out.append(digits, n);
}

QString nowText()
{
    QByteArray text;
    appendNow(text);
    return QString::fromLatin1(text);
}

QString fileStamp()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy_MM_dd_hh_mm_ss"));
}

QString levelWord(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return QStringLiteral("[Debug]");
    case QtWarningMsg:
        return QStringLiteral("[Warning]");
    case QtCriticalMsg:
        return QStringLiteral("[Critical]");
    case QtFatalMsg:
        return QStringLiteral("[Fatal]");
    case QtInfoMsg:
        return QStringLiteral("[Info]");
    }
    return QString();
}

const char *levelText(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return "[Debug]";
    case QtWarningMsg:
        return "[Warning]";
    case QtCriticalMsg:
        return "[Critical]";
    case QtFatalMsg:
        return "[Fatal]";
    case QtInfoMsg:
        return "[Info]";
    }
    return "";
}

// No record of the main log is longer than this, whatever a message holds.
constexpr int kMaxRecordBytes = 64 * 1024;

// Cuts a record's UTF-8 text to room bytes at a character boundary, the whole
// length noted after the cut. A text that was cut before (a service answer cut for
// the log) keeps its earlier note, which gives the length of the whole.
void cutRecordBody(QByteArray &body, int room)
{
    if (body.size() <= room)
        return;
    static const QByteArray head = " ...[cut, ";
    static const QRegularExpression earlierNote(QStringLiteral("^ \\.\\.\\.\\[cut, \\d+ [a-z]+ in all\\]$"));
    QByteArray note = head + QByteArray::number(body.size()) + " bytes in all]";
    const int at = body.endsWith(" in all]") ? body.lastIndexOf(head) : -1;
    if (at >= 0 && earlierNote.match(QString::fromLatin1(body.mid(at))).hasMatch()) {
        note = body.mid(at);
        body.truncate(at);
    }
    int keep = qBound(0, room - note.size(), body.size());
    while (keep > 0 && keep < body.size() && (uchar(body.at(keep)) & 0xC0) == 0x80)
        --keep;
    body.truncate(keep);
    body.append(note);
}

// A line of a plain log (the SDK logs): cut like a record, with its line end.
QByteArray cutLine(QByteArray line)
{
    cutRecordBody(line, kMaxRecordBytes - 1);
    line.append('\n');
    return line;
}

// The compact JSON text of an HTTP log line with its line end, no longer than a
// record: the longest texts are cut to about one length (each noting its whole
// length) so that the line fits and stays one JSON object.
QByteArray jsonLine(const QVariantMap &line)
{
    QVariantMap cut = line;
    for (int round = 0;; ++round) {
        QByteArray bytes = QJsonDocument(QJsonObject::fromVariantMap(cut)).toJson(QJsonDocument::Compact);
        const qint64 over = qint64(bytes.size()) + 1 - kMaxRecordBytes;
        if (over <= 0)
            return bytes.append('\n');
        // Each text's size in the line (escaped) and in UTF-8.
        struct Text
        {
            qint64 escaped;
            qint64 utf8;
            QString key;
        };
        std::vector<Text> texts;
        for (auto it = cut.cbegin(); it != cut.cend(); ++it) {
            if (it.value().type() != QVariant::String)
                continue;
            const QString value = it.value().toString();
            const qint64 escaped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).size() - 2;
            texts.push_back({escaped, value.toUtf8().size(), it.key()});
        }
        std::sort(texts.begin(), texts.end(), [](const Text &a, const Text &b) { return a.escaped > b.escaped; });
        // The largest escaped length that takes `over` bytes off the longest texts.
        qint64 sum = 0;
        qint64 cap = -1;
        for (size_t k = 0; k < texts.size(); ++k) {
            sum += texts[k].escaped;
            const qint64 next = k + 1 < texts.size() ? texts[k + 1].escaped : 0;
            const qint64 level = (sum - over) / qint64(k + 1);
            if (level >= next) {
                cap = level;
                break;
            }
        }
        if (cap <= 0 || round == 4)
            return cutLine(bytes); // no text left to cut: not JSON any more, but bounded
        for (const Text &text : texts) {
            if (text.escaped <= cap)
                break;
            // As many UTF-8 bytes as take up the cap in the line, escapes counted.
            QByteArray whole = line.value(text.key).toString().toUtf8();
            const qint64 room = qMax<qint64>(0, cap * text.utf8 / text.escaped - 2);
            cutRecordBody(whole, int(qMin<qint64>(room, whole.size())));
            cut.insert(text.key, QString::fromUtf8(whole));
        }
    }
}

uchar levelCode(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return 2;
    case QtWarningMsg:
        return 4;
    case QtCriticalMsg:
        return 5;
    case QtInfoMsg:
        return 1;
    case QtFatalMsg:
        break;
    }
    return 0;
}

QString baseName(const QString &path)
{
    return QFileInfo(path).baseName();
}

// Log files and the registry are private to the user: created 0600.
bool openAppend(QFile *file)
{
    const int fd = ::open(QFile::encodeName(file->fileName()).constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    if (!file->open(fd, QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered,
                    QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

// Creates the folder (and its missing parents) readable by its owner only.
void makePrivateFolder(const QString &dir)
{
    QDir().mkpath(dir);
    ::chmod(QFile::encodeName(dir).constData(), 0700);
}

// Makes sure the file exists and only its owner can read it; the settings object
// that rewrites it keeps the mode of the file it replaces.
void makePrivateFile(const QString &path)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QFileInfo::exists(folder))
        makePrivateFolder(folder);
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) {
        ::fchmod(fd, 0600);
        ::close(fd);
    }
}

// Which paths exist, for many paths at once: those directly in the log folder are
// looked up in one listing of it, without making a text per lookup.
class ExistingFiles
{
public:
    explicit ExistingFiles(const QString &dir)
        : m_prefix(QDir(dir).absolutePath().toUtf8() + '/')
        , m_givenPrefix(dir.toUtf8() + '/')
    {
        const QStringList names = QDir(dir).entryList(QDir::Files | QDir::NoDotAndDotDot);
        m_storage.reserve(size_t(names.size()));
        m_names.reserve(size_t(names.size()));
        for (const QString &name : names) {
            m_storage.push_back(name.toUtf8());
            m_names.insert(std::string_view(m_storage.back().constData(), size_t(m_storage.back().size())));
        }
    }
    bool contains(const char *path, int size) const
    {
        // The client writes its paths with the folder as it was given ("../" in it).
        for (const QByteArray *folder : {&m_givenPrefix, &m_prefix}) {
            const int prefix = folder->size();
            if (size > prefix && memcmp(path, folder->constData(), size_t(prefix)) == 0
                && !memchr(path + prefix, '/', size_t(size - prefix)))
                return m_names.count(std::string_view(path + prefix, size_t(size - prefix))) != 0;
        }
        return QFileInfo::exists(QString::fromUtf8(path, size));
    }
    bool contains(const QString &path) const
    {
        const QByteArray utf8 = path.toUtf8();
        return contains(utf8.constData(), utf8.size());
    }

private:
    QByteArray m_prefix;
    QByteArray m_givenPrefix;
    std::vector<QByteArray> m_storage; // the names' bytes, which the views point into
    std::unordered_set<std::string_view> m_names;
};

// Spaces and tabs cut from both ends of [begin, end).
void trim(const char *&begin, const char *&end)
{
    while (begin < end && (*begin == ' ' || *begin == '\t'))
        ++begin;
    while (end > begin && (end[-1] == ' ' || end[-1] == '\t' || end[-1] == '\r'))
        --end;
}

// Whether [begin, end) is exactly text.
bool equals(const char *begin, const char *end, const char *text)
{
    const size_t length = strlen(text);
    return size_t(end - begin) == length && memcmp(begin, text, length) == 0;
}

// A value written without quoting or escapes.
bool isPlain(const char *value, const char *valueEnd)
{
    return !memchr(value, '"', size_t(valueEnd - value)) && !memchr(value, '\\', size_t(valueEnd - value));
}

// Calls f(item, itemEnd) for each item of a plain list value "a, b, c".
template <typename F>
void forEachItem(const char *v, const char *vEnd, const F &f)
{
    for (const char *item = v; item < vEnd;) {
        const char *comma = static_cast<const char *>(memchr(item, ',', size_t(vEnd - item)));
        const char *itemEnd = comma ? comma : vEnd;
        const char *b = item;
        const char *ie = itemEnd;
        trim(b, ie);
        f(b, ie);
        item = comma ? comma + 1 : vEnd;
    }
}

// The registry of an earlier version holds every run it ever saw; reading it
// through a settings object costs about 0.4 s per 3000 runs. This pass drops the
// groups and "logfiles" entries of log files that are gone, and the [room] entries
// that no kept log's group names in its "rooms", straight from the text, before the
// settings object reads it. Only values written without quoting or escapes (every
// path and lesson id the client writes) are looked at; anything else is left to
// the settings object. The text is read in one pass, each line found once; what
// stays is then copied in spans.
void pruneRegistryText(const QString &path, const QString &logDir)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    // Mapped, not read: an old registry is megabytes, and a copy of it would be
    // made, touched and freed again only to be looked at once.
    const qint64 size = file.size();
    if (size <= 0 || size > std::numeric_limits<int>::max())
        return;
    const uchar *mapped = file.map(0, size);
    const QByteArray text = mapped ? QByteArray::fromRawData(reinterpret_cast<const char *>(mapped), int(size))
                                   : file.readAll();
    if (text.isEmpty())
        return;
    const ExistingFiles present(logDir);
    const char *const all = text.constData();
    const char *const allEnd = all + text.size();

    // A section: a header line and the lines up to the next header (the lines before
    // the first header form one of their own, kept as they are).
    struct Section
    {
        const char *begin;
        const char *end;
        enum Kind { Preamble, Other, System, Room } kind;
        bool keep;
        bool roomsUnreadable; // a "rooms" value this pass cannot read
        size_t firstRooms;    // its "rooms" items in `rooms`: [firstRooms, endRooms)
        size_t endRooms;
    };
    // A line of a kept section that is changed: a [room] key (dropped when no kept
    // log names it) or a "logfiles" list without its gone entries.
    struct Edit
    {
        const char *begin;
        const char *next;
        std::string_view room; // empty: the line is replaced by `replacement`
        QByteArray replacement;
    };
    std::vector<Section> sections;
    std::vector<Edit> edits;
    std::vector<std::string_view> rooms;
    sections.push_back({all, allEnd, Section::Preamble, true, false, 0, 0});
    bool changed = false;
    for (const char *line = all; line < allEnd;) {
        const char *nl = static_cast<const char *>(memchr(line, '\n', size_t(allEnd - line)));
        const char *next = nl ? nl + 1 : allEnd;
        const char *b = line;
        const char *e = nl ? nl : allEnd;
        trim(b, e);
        Section &s = sections.back();
        if (b < e && *b == '[') {
            s.end = line;
            s.endRooms = rooms.size();
            const Section::Kind kind = equals(b, e, "[system]") ? Section::System
                : equals(b, e, "[room]")                        ? Section::Room
                                                                : Section::Other;
            sections.push_back({line, allEnd, kind, true, false, rooms.size(), rooms.size()});
            line = next;
            continue;
        }
        const char *eq = s.kind == Section::Preamble || !s.keep
            ? nullptr
            : static_cast<const char *>(memchr(b, '=', size_t(e - b)));
        if (eq) {
            const char *k = b;
            const char *kEnd = eq;
            trim(k, kEnd);
            const char *v = eq + 1;
            const char *vEnd = e;
            trim(v, vEnd);
            if (s.kind == Section::Other) {
                if (equals(k, kEnd, "path")) {
                    if (vEnd > v && isPlain(v, vEnd) && !present.contains(v, int(vEnd - v))) {
                        s.keep = false;
                        changed = true;
                    }
                } else if (kEnd - k >= 5 && memcmp(k, "rooms", 5) == 0) {
                    if (kEnd - k == 5 && isPlain(v, vEnd))
                        forEachItem(v, vEnd, [&](const char *ib, const char *ie) { rooms.emplace_back(ib, size_t(ie - ib)); });
                    else
                        s.roomsUnreadable = true;
                }
            } else if (s.kind == Section::Room) {
                // "lesson id=room name"; a key with escapes is left to the settings object.
                if (kEnd > k && !memchr(k, '%', size_t(kEnd - k)) && !memchr(k, '"', size_t(kEnd - k)))
                    edits.push_back({line, next, std::string_view(k, size_t(kEnd - k)), QByteArray()});
            } else if (s.kind == Section::System && equals(k, kEnd, "logfiles") && isPlain(v, vEnd)) {
                QByteArray rebuilt("logfiles=");
                bool any = false;
                bool dropped = false;
                forEachItem(v, vEnd, [&](const char *ib, const char *ie) {
                    if (ie > ib && present.contains(ib, int(ie - ib))) {
                        if (any)
                            rebuilt += ", ";
                        rebuilt.append(ib, int(ie - ib));
                        any = true;
                    } else {
                        dropped = true;
                    }
                });
                if (dropped) {
                    changed = true;
                    edits.push_back({line, next, std::string_view(), any ? rebuilt + '\n' : QByteArray()});
                }
            }
        }
        line = next;
    }
    sections.back().endRooms = rooms.size();

    // The rooms that kept logs name; all of them readable, or no room is dropped.
    std::unordered_set<std::string_view> namedRooms;
    bool roomsKnown = true;
    for (const Section &s : sections) {
        if (!s.keep)
            continue;
        roomsKnown = roomsKnown && !s.roomsUnreadable;
        for (size_t i = s.firstRooms; i < s.endRooms; ++i)
            namedRooms.insert(rooms[i]);
    }
    QByteArray out;
    out.reserve(text.size());
    size_t edit = 0;
    for (const Section &s : sections) {
        const char *from = s.begin;
        for (; edit < edits.size() && edits[edit].begin < s.end; ++edit) {
            const Edit &e = edits[edit];
            if (!e.room.empty() && (!roomsKnown || namedRooms.count(e.room)))
                continue; // the room line stays
            if (s.keep) {
                out.append(from, int(e.begin - from));
                out.append(e.replacement);
            }
            from = e.next;
            changed = true;
        }
        if (s.keep)
            out.append(from, int(s.end - from));
    }
    if (!changed)
        return;
    // Replaced whole, but not flushed to the disk: the settings object writes the
    // registry again, durably, before start-up ends.
    const QByteArray target = QFile::encodeName(path);
    const QByteArray temporary = target + ".pruned";
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return;
    qint64 done = 0;
    while (done < out.size()) {
        const ssize_t n = ::write(fd, out.constData() + done, size_t(out.size() - done));
        if (n <= 0)
            break;
        done += n;
    }
    ::close(fd);
    if (done != out.size() || ::rename(temporary.constData(), target.constData()) != 0)
        ::unlink(temporary.constData());
}

QString registryText(const QString &text)
{
    return text.size() > kRegistryTextMax ? text.left(kRegistryTextMax) : text;
}

// Hides all but the first and the last two characters of a contact detail.
QString masked(const QString &text)
{
    if (text.size() <= 4)
        return QString(text.size(), QLatin1Char('*'));
    return text.left(2) + QString(text.size() - 4, QLatin1Char('*')) + text.right(2);
}

QString compact(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

} // namespace

namespace KyLogCrash {
void enterCrashHandling()
{
    g_crashHandling.storeRelease(1);
}

bool crashHandling()
{
    return g_crashHandling.loadAcquire() != 0;
}
} // namespace KyLogCrash


// ---------------------------------------------------------------------------
// The object

KyLog *KyLog::holder()
{
    static KyLog log;
    return &log;
}

KyLog *KyLog::instance()
{
    KyLog *log = holder();
    if (!log->networkManager)
        log->networkManager = new QNetworkAccessManager;
    return log;
}

void KyLog::releaseInstance()
{
    KyLog *log = instance();
    delete log->networkManager;
    log->networkManager = nullptr;
}

KyLog::KyLog()
    : echo(new KyLogEcho)
{
    elapsedTimer.start();
    normalLogTimer = new QTimer(this);
    normalLogTimer->setInterval(5000);
    connect(normalLogTimer, &QTimer::timeout, this, &KyLog::onNormalLog);
    logId = QUuid::createUuid().toString().remove(QLatin1Char('{')).remove(QLatin1Char('}'));
}

KyLog::~KyLog()
{
    joinRegistry();
    // Messages from later static destructors go to Qt's default output.
    qInstallMessageHandler(nullptr);
    closeFile();
    echo->flush();
    delete logFile;
    delete sdkLogFile;
    delete sdkErrorLogFile;
    delete httpLogFile;
    delete uploadSettings;
}

void KyLog::initializeLog(const QString &version)
{
    joinRegistry();
    clientVersion = version;
    clientVersion.remove(QLatin1Char('V'));
    startUpload();
    // The registry is recorded once logging has started (below).
    delete uploadSettings;
    uploadSettings = nullptr;

    // Report servers: deployment configuration in the settings file.
    QSettings settings(KyOption::getSettingFile(), QSettings::IniFormat);
    settings.setIniCodec("UTF-8");
    errorReportUrl = settings.value(QStringLiteral("Url/ErrorReportUrl")).toString().trimmed();
    monitorUrl = settings.value(QStringLiteral("Url/ProblemReportUrl")).toString().trimmed();

    const QString logs = KyOption::getDataPath() + QStringLiteral("/logs");
    install_log(logs);
    showLog = true;
    reportEnabled = true;
    const QString organization = QCoreApplication::organizationName();
    nameSpace = organization.isEmpty() ? QStringLiteral("pomi") : organization;

    // The upload registry of a client that ran many times is megabytes: it is read,
    // cleaned and written on a thread of its own while start-up goes on. Every
    // operation that uses the registry waits for that thread first.
    const QString uploadPath = KyOption::getUploadPath();
    const QString infoPath = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)
        + QStringLiteral("/binfo.txt");
    QThread *gui = thread();
    registryWorker = QThread::create([this, uploadPath, logs, infoPath, organization, version, gui] {
        makePrivateFile(uploadPath);
        pruneRegistryText(uploadPath, logs);
        uploadSettings = new QSettings(uploadPath, QSettings::IniFormat);
        uploadSettings->setIniCodec("UTF-8");
        // Everything start-up records goes to disk in one write.
        ++registryBatch;
        recordRunFiles(logs, infoPath);
        writeAllInfo(QStringLiteral("namespace"), organization);
        if (!version.isEmpty())
            writeAllInfo(QStringLiteral("version"), version);
        --registryBatch;
        syncRegistry();
        uploadSettings->moveToThread(gui);
    });
    registryWorker->start();
    // The settings objects need the application object: a process that ends right
    // after start-up waits for the thread before that object goes.
    static bool joinAtExit = false;
    if (!joinAtExit) {
        joinAtExit = true;
        qAddPostRoutine([] { KyLog::holder()->joinRegistry(); });
    }
}

void KyLog::joinRegistry()
{
    if (!registryWorker || QThread::currentThread() == registryWorker)
        return;
    registryWorker->wait();
    delete registryWorker;
    registryWorker = nullptr;
}

void KyLog::waitForRegistry()
{
    joinRegistry();
}

void KyLog::recordRunFiles(const QString &dir, const QString &infoPath)
{
    // The retention pass removed old logs: nothing can upload them any more.
    pruneRegistry(dir);
    uploadSettings->beginGroup(QStringLiteral("system"));
    QStringList files = uploadSettings->value(QStringLiteral("logfiles")).toStringList();
    files << logFilePath << sdkLogFilePath << sdkErrorLogFilePath;
    uploadSettings->setValue(QStringLiteral("logfiles"), files);
    uploadSettings->setValue(QStringLiteral("httppath"), httpLogFilePath);
    uploadSettings->setValue(QStringLiteral("infopath"), infoPath);
    uploadSettings->endGroup();
    syncRegistry();
    writeFileGroup(httpLogFilePath);
    writeFileGroup(sdkLogFilePath);
    writeFileGroup(sdkErrorLogFilePath);
    writeFileGroup(logFilePath);
}

void KyLog::syncRegistry()
{
    if (uploadSettings && registryBatch == 0)
        uploadSettings->sync();
}

void KyLog::pruneRegistry(const QString &dir)
{
    const ExistingFiles present(dir);
    auto exists = [&](const QString &path) { return present.contains(path); };

    const QString listKey = QStringLiteral("system/logfiles");
    const QStringList files = uploadSettings->value(listKey).toStringList();
    QStringList kept;
    for (const QString &path : files) {
        if (exists(path))
            kept << path;
    }
    if (kept.size() != files.size())
        uploadSettings->setValue(listKey, kept);

    const QString pathKey = QStringLiteral("/path");
    const QString roomsKey = QStringLiteral("/rooms");
    const QString roomGroup = QStringLiteral("room");
    const QString systemGroup = QStringLiteral("system");
    QSet<QString> namedRooms;
    for (const QString &group : uploadSettings->childGroups()) {
        const QString path = uploadSettings->value(group + pathKey).toString();
        if (!path.isEmpty() && !exists(path))
            uploadSettings->remove(group);
        else if (group != roomGroup && group != systemGroup)
            for (const QString &room : uploadSettings->value(group + roomsKey).toStringList())
                namedRooms.insert(room);
    }
    // A room stays while a kept log's group names it.
    uploadSettings->beginGroup(roomGroup);
    for (const QString &room : uploadSettings->childKeys()) {
        if (!namedRooms.contains(room))
            uploadSettings->remove(room);
    }
    uploadSettings->endGroup();
}

void KyLog::install_log(const QString &dir)
{
    joinRegistry();
    const QString resources = KyOption::getDataPath();
    QBreakpadHandler *crash = Singleton<QBreakpadHandler>::instance();
    crash->setDumpPath(resources + QStringLiteral("/logs/crashes"));
    crash->setUploadPath(QString());
    crash->setLaunchPath(QDir::toNativeSeparators(QCoreApplication::applicationDirPath() + QStringLiteral("/TekoClient")));
    crash->setDumpRecordPath(QDir::toNativeSeparators(resources + QStringLiteral("/config/setting.ini")));

    logPath = dir;
    makePrivateFolder(dir);
    removeLogs(dir);
    // Main logs of runs that ended without closing them lose their padding; a file
    // that a crashed run still holds is cut once that run has gone.
    const QStringList held = KyMappedLog::repairFolder(dir);
    if (!held.isEmpty()) {
        // repair() leaves alone the files this process writes itself.
        QTimer::singleShot(kRepairAgainMs, this, [held] {
            for (const QString &path : held)
                KyMappedLog::repair(path);
        });
    }

    // The main log is opened first: when another copy started in the same second
    // writes a file of that name, this run takes the name of the next second.
    delete logFile;
    logFile = new KyMappedLog;
    for (int attempt = 0;; ++attempt) {
        logFilePath = QStringLiteral("%1/%2.log").arg(dir, fileStamp());
        bool busy = false;
        if (logFile->open(logFilePath, &busy) || !busy || attempt == 2)
            break;
        QThread::msleep(1000 - QTime::currentTime().msec());
    }
    sdkLogFilePath = QStringLiteral("%1/sdk_%2.log").arg(dir, fileStamp());
    sdkErrorLogFilePath = QStringLiteral("%1/sdk-error_%2.log").arg(dir, fileStamp());
    httpLogFilePath = QStringLiteral("%1/http_%2.log").arg(dir, fileStamp());

    delete sdkLogFile;
    delete sdkErrorLogFile;
    delete httpLogFile;
    sdkLogFile = new QFile(sdkLogFilePath);
    openAppend(sdkLogFile);
    sdkErrorLogFile = new QFile(sdkErrorLogFilePath);
    openAppend(sdkErrorLogFile);
    httpLogFile = new QFile(httpLogFilePath);
    openAppend(httpLogFile);

    qInstallMessageHandler(outputMessage);
    normalLogTimer->start();

    // A registry set before (initializeLog records it on a thread of its own).
    if (uploadSettings)
        recordRunFiles(dir, QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)
                                + QStringLiteral("/binfo.txt"));
}

void KyLog::writeFileGroup(const QString &path)
{
    if (!uploadSettings)
        return;
    uploadSettings->beginGroup(baseName(path));
    uploadSettings->setValue(QStringLiteral("path"), path);
    uploadSettings->endGroup();
    syncRegistry();
}

// ---------------------------------------------------------------------------
// The message handler and the main log

void outputMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtWarningMsg
        && (text.contains(QLatin1String("libpng")) || text.contains(QLatin1String("QBackingStore::endPaint()"))))
        return;
    if (text.contains(QLatin1String("QPainter::setRenderHint")))
        return;

    // The message handler runs on any thread: it never touches the network manager.
    KyLog *log = KyLog::holder();
    if (text.contains(QLatin1String("pm_log"))) {
        const QString place = QLatin1Char('[') + QString::fromUtf8(context.file ? context.file : "")
            + QStringLiteral("][") + QString::number(context.line) + QStringLiteral("][")
            + QString::fromUtf8(context.function ? context.function : "") + QLatin1Char(']');
        const QString head = levelWord(type) + QLatin1Char('[') + nowText() + QLatin1Char(']');
        log->reportLog(head, place, text, type);
        return;
    }

    // The common record and the empty line after it, put together in UTF-8 at once
    // in a buffer the thread keeps (while it has one).
    const char *file = context.file ? context.file : "";
    const char *function = context.function ? context.function : "";
    QByteArray body = text.toUtf8();
    QByteArray lateRecord;
    QByteArray *buffer = &lateRecord;
    if (!t_recordBufferGone) {
        thread_local RecordBuffer kept;
        buffer = &kept.bytes;
    }
    QByteArray &record = *buffer;
    record.resize(0);
    record.reserve(int(64 + strlen(file) + strlen(function)) + qMin(body.size(), kMaxRecordBytes));
    record.append(levelText(type)).append('[');
    appendNow(record);
    char line[16];
    const int lineLength = snprintf(line, sizeof line, "%d", context.line);
    record.append("][").append(file).append("][").append(line, lineLength).append("][")
        .append(function).append(']');
    cutRecordBody(body, kMaxRecordBytes - record.size() - 3);
    record.append(body).append("\r\n\n");
    log->writeRecord(record, type == QtFatalMsg);
}

void KyLog::reportLog(const QString &head, const QString &place, const QString &text, QtMsgType type)
{
    if (!text.contains(QLatin1String("pm_log"))) {
        write_log(head + place + text + QStringLiteral("\r\n"));
        return;
    }

    // A report line of the in-house media and signaling SDK.
    QString copy = text;
    copy.remove(QStringLiteral("pm_log"));
    const int upload = getStrInt(copy, QStringLiteral("$#$"), QStringLiteral("upload speed:%1KB/s"));
    const int download = getStrInt(copy, QStringLiteral("#$#"), QStringLiteral("download speed:%1KB/s"));
    const int clientType = getStrInt(copy, QStringLiteral("$$"), QString());
    const int count = getStrInt(copy, QStringLiteral("@@"), QStringLiteral("count:%1"));

    QString clientWord;
    switch (clientType) {
    case 0:
    case 3:
        clientWord = QStringLiteral("pm_client");
        break;
    case 1:
        clientWord = QStringLiteral("signal_client");
        break;
    case 2:
        clientWord = QStringLiteral("media_client");
        break;
    default:
        break;
    }
    QString eventWord;
    if (count < 1)
        eventWord = QStringLiteral("pm_error");
    else if (clientType == 1)
        eventWord = QStringLiteral("signal_reconnect");
    else if (clientType == 2)
        eventWord = QStringLiteral("media_reconnect");

    copy.remove(QStringLiteral("\\n"));
    copy.remove(QLatin1Char('\\'));

    const QString record = head + place + clientWord + QStringLiteral("   ") + eventWord
        + QStringLiteral("  ") + copy + QStringLiteral("\r\n");
    if (reportEnabled) {
        QString server;
        if (clientType == 1)
            server = signalServerInfo;
        else if (clientType == 2)
            server = mediaServerInfo;
        reportHttpLog(levelCode(type), uchar(clientType), 2, appKey, classId, clientWord, platform,
                      QStringLiteral("v1.0.0"), clientVersion, osName, userId, eventWord, place + copy,
                      server, QStringLiteral("0"), upload, download, count, 0,
                      int(elapsedTimer.elapsed() / 1000));
    }
    write_log(record);
}

void KyLog::write_log(const QString &record)
{
    // The record goes to the file in UTF-8 whatever the locale.
    QByteArray bytes = record.toUtf8();
    cutRecordBody(bytes, kMaxRecordBytes - 1);
    writeRecord(bytes + '\n');
}

void KyLog::writeRecord(const QByteArray &record, bool urgent)
{
    // One atomic placement in the mapped file: no lock, no system call.
    if (logFile)
        logFile->append(record.constData(), size_t(record.size()));
    if (showLog) {
        // The locale's codec is looked up once: the client never changes it.
        static const bool utf8Locale = QTextCodec::codecForLocale()->mibEnum() == 106;
        if (utf8Locale) {
            echo->write(record.constData(), size_t(record.size()));
        } else {
            const QByteArray local = QString::fromUtf8(record.constData(), record.size() - 1).toLocal8Bit() + '\n';
            echo->write(local.constData(), size_t(local.size()));
        }
        // The process ends next: what it said last must reach standard error.
        if (urgent || KyLogCrash::crashHandling())
            echo->flush();
    }
}

void KyLog::sdkLog(const QString &info)
{
    if (!sdkLogFile || !sdkLogFile->isOpen())
        return;
    sdkLogFile->write(cutLine((nowText() + QLatin1Char(' ') + info).toUtf8()));
    sdkLogFile->flush();
}

void KyLog::sdkErrorLog(const QString &info)
{
    if (!sdkErrorLogFile || !sdkErrorLogFile->isOpen())
        return;
    sdkErrorLogFile->write(cutLine(info.toUtf8()));
    sdkErrorLogFile->flush();
}

QString KyLog::getPath() const { return logPath; }
QString KyLog::getFilePath() const { return logFilePath; }
QString KyLog::getSdkFilePath() const { return sdkLogFilePath; }
QString KyLog::getSdkErrorPath() const { return sdkErrorLogFilePath; }
QString KyLog::getHttpPath() const { return httpLogFilePath; }
void KyLog::SetAgoraLogFilePath(const QString &path) { agoraLogFilePath = path; }
QString KyLog::GetAgoraLogFilePath() const { return agoraLogFilePath; }
void KyLog::SetUcloudLogFilePath(const QString &path) { ucloudLogFilePath = path; }
QString KyLog::GetUcloudLogFilePath() const { return ucloudLogFilePath; }
void KyLog::setShowLog(bool show) { showLog = show; }
void KyLog::setServerOffsetTime(qint64 ms) { serverOffsetTime = ms; }

void KyLog::closeFile()
{
    if (logFile)
        logFile->close();
    for (QFile *file : {sdkLogFile, sdkErrorLogFile, httpLogFile}) {
        if (file)
            file->close();
    }
}

// ---------------------------------------------------------------------------
// Retention

namespace {

void removeOldFiles(const QString &dir, const QString &markerName, const QStringList &filters,
                    const QString &stampFormat, const QStringList &prefixes)
{
    QDir folder(dir);
    const QStringList names = folder.entryList(filters, QDir::Files | QDir::Readable | QDir::NoDotAndDotDot,
                                               QDir::Name);
    const QDate today = QDate::currentDate();
    for (const QString &name : names) {
        if (name.contains(QLatin1String("dat")) && name != markerName) {
            QFile::remove(dir + QLatin1Char('/') + name);
            continue;
        }
        QString stamp = name.section(QLatin1Char('.'), 0, 0);
        for (const QString &prefix : prefixes)
            stamp.remove(prefix);
        const QDateTime opened = QDateTime::fromString(stamp, stampFormat);
        if (opened.isValid() && opened.date().daysTo(today) > 2)
            QFile::remove(dir + QLatin1Char('/') + name);
    }
    QFile marker(dir + QLatin1Char('/') + markerName);
    if (marker.open(QIODevice::WriteOnly)) {
        marker.write("1");
        marker.close();
    }
}

} // namespace

void KyLog::removeLogs(const QString &dir)
{
    const QString markerName = QDate::currentDate().toString(QStringLiteral("yyyy_MM_dd")) + QStringLiteral(".dat");
    if (QFile::exists(dir + QLatin1Char('/') + markerName))
        return;
    removeOldFiles(dir, markerName, {QStringLiteral("*.*")}, QStringLiteral("yyyy_MM_dd_hh_mm_ss"),
                   {QStringLiteral("crash_"), QStringLiteral("http_"), QStringLiteral("sdk_"),
                    QStringLiteral("sdk-error_")});
}

void KyLog::removeSdkLogs(const QString &dir)
{
    const QString markerName = QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".dat");
    if (QFile::exists(dir + QLatin1Char('/') + markerName))
        return;
    removeOldFiles(dir, markerName, {QStringLiteral("*.log"), QStringLiteral("*.dat")},
                   QStringLiteral("yyyyMMddhhmmss"), {});
}

// ---------------------------------------------------------------------------
// Upload registry and identity

void KyLog::setUserInfo(const QString &userId, const QString &loginName, int role, const QString &nickname)
{
    joinRegistry();
    // Names go into every telemetry line: kept as short as in the registry.
    this->nickname = registryText(nickname);
    this->loginName = registryText(loginName);
    this->userId = userId;
    this->role = role;
    if (role == Global::Student)
        studentId = userId;
    ++registryBatch;
    writeAllInfo(QStringLiteral("nickname"), registryText(nickname));
    writeAllInfo(QStringLiteral("loginName"), registryText(loginName));
    --registryBatch;
    syncRegistry();
}

void KyLog::setRoomInfo(const QString &lessonId, const QString &roomName, const QString &startTime,
                        const QString &teacherName, const QString &studentName, const QString &studentId)
{
    joinRegistry();
    classId = lessonId;
    this->roomName = registryText(roomName);
    this->startTime = startTime;
    this->studentId = studentId;
    if (role == Global::Teacher) {
        ownName = teacherName;
        peerTrueName = studentName;
        peerName = studentName;
    } else if (role == Global::Student) {
        nickname = studentName;
        ownName = studentName;
        peerName = teacherName;
    } else {
        nickname.clear();
        ownName.clear();
        peerTrueName.clear();
        peerName.clear();
    }
    if (!uploadSettings)
        return;
    const QString room = registryText(lessonId);
    ++registryBatch;
    // The run's log groups name the rooms chosen in it: the registry keeps a room
    // for as long as one of those logs is kept.
    const QString roomsKey = QStringLiteral("rooms");
    QStringList rooms = uploadSettings->value(baseName(logFilePath) + QLatin1Char('/') + roomsKey).toStringList();
    if (!logFilePath.isEmpty() && !rooms.contains(room)) {
        rooms << room;
        for (const QString &path : {httpLogFilePath, sdkLogFilePath, sdkErrorLogFilePath, logFilePath}) {
            if (!path.isEmpty())
                writeIniInfo(baseName(path), roomsKey, rooms);
        }
    }
    writeIniInfo(QStringLiteral("room"), room, registryText(roomName));
    --registryBatch;
    syncRegistry();
}

void KyLog::writeAllInfo(const QString &key, const QVariant &value)
{
    joinRegistry();
    if (!uploadSettings)
        return;
    ++registryBatch;
    writeIniInfo(QStringLiteral("system"), key, value);
    for (const QString &path : {httpLogFilePath, sdkLogFilePath, sdkErrorLogFilePath, logFilePath}) {
        if (!path.isEmpty())
            writeIniInfo(baseName(path), key, value);
    }
    --registryBatch;
    syncRegistry();
}

void KyLog::setNameSpace(const QString &name)
{
    joinRegistry();
    nameSpace = name.isEmpty() ? QStringLiteral("pomi") : name;
    writeAllInfo(QStringLiteral("namespace"), name);
}

void KyLog::setVersion(const QString &version)
{
    joinRegistry();
    if (!version.isEmpty())
        writeAllInfo(QStringLiteral("version"), version);
}

void KyLog::writeIniInfo(const QString &group, const QString &key, const QVariant &value)
{
    joinRegistry();
    if (!uploadSettings)
        return;
    uploadSettings->beginGroup(group);
    uploadSettings->setValue(key, value);
    uploadSettings->endGroup();
    syncRegistry();
}

void KyLog::setUploadLogPath(const QString &path)
{
    joinRegistry();
    delete uploadSettings;
    makePrivateFile(path);
    uploadSettings = new QSettings(path, QSettings::IniFormat);
    uploadSettings->setIniCodec("UTF-8");
}

void KyLog::startUpload()
{
    closeFile();
}

// ---------------------------------------------------------------------------
// HTTP and telemetry log

qint64 KyLog::serverNowMs() const
{
    return QDateTime::currentMSecsSinceEpoch() + serverOffsetTime;
}

QVariantMap KyLog::identityKeys() const
{
    QVariantMap keys;
    keys.insert(QStringLiteral("namespace"), nameSpace);
    keys.insert(QStringLiteral("nickname"), nickname);
    keys.insert(QStringLiteral("os"), osName);
    keys.insert(QStringLiteral("platform"), platform);
    keys.insert(QStringLiteral("role"), role);
    keys.insert(QStringLiteral("room_sdk_id"), classId);
    keys.insert(QStringLiteral("sdk"), 5);
    keys.insert(QStringLiteral("user_id"), userId);
    return keys;
}

void KyLog::writeHttpLine(const QVariantMap &line)
{
    if (!httpLogFile || !httpLogFile->isOpen())
        return;
    httpLogFile->write(jsonLine(line));
    httpLogFile->flush();
}

void KyLog::httpLog(const QString &request_args, const QString &request_type, const QString &request_url,
                    const QString &reply_args, qlonglong request_begintime, qlonglong request_endtime,
                    int http_code, const QString &error_info)
{
    QVariantMap line = identityKeys();
    if (!error_info.isEmpty())
        line.insert(QStringLiteral("error_info"), error_info);
    line.insert(QStringLiteral("http_code"), http_code);
    line.insert(QStringLiteral("log_type"), 0);
    line.insert(QStringLiteral("reply_args"), reply_args);
    line.insert(QStringLiteral("request_args"), request_args);
    line.insert(QStringLiteral("request_begintime"), request_begintime);
    line.insert(QStringLiteral("request_endtime"), request_endtime);
    line.insert(QStringLiteral("request_type"), request_type);
    line.insert(QStringLiteral("request_url"), request_url);
    writeHttpLine(line);
}

void KyLog::onNormalLog()
{
    QVariantMap line = identityKeys();
    line.insert(QStringLiteral("cpu"), QVariantMap{{QStringLiteral("info"), QString()}});
    line.insert(QStringLiteral("log_type"), 1);
    line.insert(QStringLiteral("memory"),
                QVariantMap{{QStringLiteral("max"), QString()}, {QStringLiteral("used"), QString()}});
    line.insert(QStringLiteral("packet_download_kbps"), qlonglong(recvBandwidth));
    line.insert(QStringLiteral("packet_loss_rate"), QVariantList(packetLossMap.values()));
    line.insert(QStringLiteral("packet_upload_kbps"), qlonglong(sendBandwidth));
    line.insert(QStringLiteral("timestamp"), serverNowMs());
    writeHttpLine(line);
}

void KyLog::updateMediaList(QVariantList list)
{
    mediaList = list;
}

void KyLog::onBandWidthChanged(long send_bandwidth, long recv_bandwidth)
{
    sendBandwidth = send_bandwidth;
    recvBandwidth = recv_bandwidth;
    if (g_bandNums-- != 0)
        return;
    sdkLog(QStringLiteral("BandWidth: send:%1,    recv:%2 \n").arg(send_bandwidth).arg(recv_bandwidth));
    g_bandNums = 5;
}

void KyLog::onRtcpStatus(uint streamId, uint cumulative_lost, uint fraction_lost, uint jitter, bool upload)
{
    QVariantMap entry;
    entry.insert(upload ? QStringLiteral("upload_loss_rate") : QStringLiteral("download_loss_rate"), fraction_lost);
    entry.insert(QStringLiteral("stream_id"), streamId);
    packetLossMap.insert(QString::number(streamId), entry);

    int counter;
    auto it = g_rtcpMap.find(streamId);
    if (it == g_rtcpMap.end()) {
        counter = 3;
    } else if (it.value() != 0) {
        counter = it.value() - 1;
    } else {
        sdkLog((upload ? QStringLiteral("send: ") : QStringLiteral("recv: "))
               + QStringLiteral("streamId:%1,  cumulative_lost:%2,  fraction_lost:%3, jitter:%4 \n")
                     .arg(streamId)
                     .arg(cumulative_lost)
                     .arg(fraction_lost)
                     .arg(jitter));
        counter = 4;
    }
    g_rtcpMap.insert(streamId, counter);
}

void KyLog::updateNetwork(int type, int quality)
{
    networkType = type;
    networkQuality = quality;
}

void KyLog::setSignalServerInfo(const QString &info) { signalServerInfo = info; }
void KyLog::setMediaServerInfo(const QString &info) { mediaServerInfo = info; }

int KyLog::getStrInt(QString &text, const QString &marker, const QString &format)
{
    if (!text.contains(marker))
        return 0;
    const QStringList parts = text.split(marker, Qt::KeepEmptyParts);
    const int value = parts.value(1).toInt();
    const int first = text.indexOf(marker);
    const int last = text.lastIndexOf(marker);
    const int end = last + marker.size();
    text.replace(first, end - first, format.isEmpty() ? QString() : format.arg(value));
    return value;
}

void KyLog::reportHttpLog(uchar Level, uchar CType, uchar Trigger, const QString &AppKey, const QString &RoomId,
                          const QString &CDesc, const QString &Device, const QString &SVer, const QString &CVer,
                          const QString &OS, const QString &UserSid, const QString &LogTitle,
                          const QString &LogData, const QString &Server, const QString &CIP, int VUpload,
                          int VDownload, int ReconnCnt, int Timestamp, int ElapsedTime)
{
    // The record is assembled for a collector that this client does not send to.
    QJsonObject record;
    record.insert(QStringLiteral("Level"), int(Level));
    record.insert(QStringLiteral("CType"), int(CType));
    record.insert(QStringLiteral("Trigger"), int(Trigger));
    record.insert(QStringLiteral("AppKey"), AppKey);
    record.insert(QStringLiteral("RoomId"), RoomId);
    record.insert(QStringLiteral("CDesc"), CDesc);
    record.insert(QStringLiteral("Device"), Device);
    record.insert(QStringLiteral("SVer"), SVer);
    record.insert(QStringLiteral("CVer"), CVer);
    record.insert(QStringLiteral("OS"), OS);
    record.insert(QStringLiteral("ProdDesc"), QCoreApplication::applicationName());
    record.insert(QStringLiteral("UserSid"), UserSid);
    record.insert(QStringLiteral("LogTitle"), LogTitle);
    record.insert(QStringLiteral("LogData"), LogData);
    record.insert(QStringLiteral("Server"), Server);
    record.insert(QStringLiteral("CIP"), CIP);
    record.insert(QStringLiteral("VUpload"), VUpload);
    record.insert(QStringLiteral("VDownload"), VDownload);
    record.insert(QStringLiteral("ReconnCnt"), ReconnCnt);
    record.insert(QStringLiteral("Timestamp"), Timestamp);
    record.insert(QStringLiteral("ElapsedTime"), ElapsedTime);
    Q_UNUSED(record)
}

// ---------------------------------------------------------------------------
// Reports

QNetworkRequest KyLog::generateNewRequest(const QString &path)
{
    QNetworkRequest request(QUrl(errorReportUrl + path, QUrl::TolerantMode));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    return request;
}

QNetworkReply *KyLog::postReport(const QNetworkRequest &request, const QByteArray &body,
                                 const QByteArray &logged, const char *handler)
{
    QNetworkReply *reply = networkManager->post(request, body);
    const qint64 start = serverNowMs();
    connect(reply, SIGNAL(finished()), this, handler);
    reply->setProperty("updata", QString::fromUtf8(logged));
    reply->setProperty("type", QStringLiteral("POST"));
    reply->setProperty("start", start);
    return reply;
}

bool KyLog::tekoCreatWorkList(TEKOLOG_FeedbackNode node, const QString &remark, const QString &qq,
                              const QString &phone)
{
    const QString roleText = QString::number(role);
    QJsonObject userInfo;
    userInfo.insert(QStringLiteral("phone"), phone);
    userInfo.insert(QStringLiteral("qq"), qq);
    userInfo.insert(QStringLiteral("studentGuid"), studentId);
    if (role == Global::Teacher) {
        userInfo.insert(QStringLiteral("studentEname"), peerName);
        userInfo.insert(QStringLiteral("studentTrueName"), peerTrueName);
        userInfo.insert(QStringLiteral("teacherEname"), ownName);
        userInfo.insert(QStringLiteral("teacherId"), userId);
        userInfo.insert(QStringLiteral("teacherTrueName"), nickname);
    } else {
        userInfo.insert(QStringLiteral("studentEname"), ownName);
        userInfo.insert(QStringLiteral("studentTrueName"), nickname);
        userInfo.insert(QStringLiteral("teacherEname"), peerName);
        userInfo.insert(QStringLiteral("teacherTrueName"), peerTrueName);
    }
    QJsonObject body;
    body.insert(QStringLiteral("classId"), classId);
    body.insert(QStringLiteral("createdBy"), roleText);
    body.insert(QStringLiteral("drawStatus"), QStringLiteral("0"));
    body.insert(QStringLiteral("exceptionId"), QStringLiteral("0"));
    body.insert(QStringLiteral("feedbackNode"), QString::number(int(node)));
    body.insert(QStringLiteral("feedbackSourceType"), roleText);
    body.insert(QStringLiteral("feedbacktime"), QString::number(serverNowMs()));
    body.insert(QStringLiteral("createdTime"), QString::number(serverNowMs()));
    body.insert(QStringLiteral("loguuid"), logId);
    body.insert(QStringLiteral("problemRoleType"), roleText);
    body.insert(QStringLiteral("problemStatus"), QStringLiteral("0"));
    body.insert(QStringLiteral("userInfo"), userInfo);
    body.insert(QStringLiteral("userRemark"), remark);
    body.insert(QStringLiteral("username"), nickname);

    // The logs are uploaded: the user's contact details appear there masked only.
    QJsonObject maskedInfo = userInfo;
    maskedInfo.insert(QStringLiteral("phone"), masked(phone));
    maskedInfo.insert(QStringLiteral("qq"), masked(qq));
    QJsonObject maskedBody = body;
    maskedBody.insert(QStringLiteral("userInfo"), maskedInfo);
    const QString loggedBody = compact(maskedBody);
    qDebug().noquote().nospace() << "tekoCreatWorkList param is " << loggedBody;

    if (monitorUrl.isEmpty()) {
        qWarning("The problem report is not sent: no report server is configured (setting Url/ProblemReportUrl)");
        return false;
    }
    const QNetworkRequest request = [&] {
        QNetworkRequest r(QUrl(monitorUrl + QStringLiteral("/monitor/addWorkorder"), QUrl::TolerantMode));
        r.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        return r;
    }();
    qDebug().noquote().nospace() << "tekoCreatWorkList url is " << request.url().toString();
    postReport(request, QJsonDocument(body).toJson(QJsonDocument::Compact), loggedBody.toUtf8(),
               SLOT(onTekoCreatWorkList()));
    return true;
}

bool KyLog::tekoLog(TEKOLOG_FeedbackNode node, const QVariantList &items)
{
    QJsonObject body;
    body.insert(QStringLiteral("classId"), classId);
    body.insert(QStringLiteral("currentClassTime"), startTime);
    body.insert(QStringLiteral("feedbackNode"), QString::number(int(node)));
    body.insert(QStringLiteral("loguuid"), logId);
    body.insert(QStringLiteral("problemRoleType"), QString::number(role));
    body.insert(QStringLiteral("studentGuid"), (role == Global::Teacher || role == -1) ? QString() : userId);
    body.insert(QStringLiteral("userId"), role == Global::Teacher ? userId : QString());
    body.insert(QStringLiteral("userName"), nickname);
    qDebug().noquote() << "dimension is" << compact(body);

    QJsonArray data;
    for (const QVariant &item : items) {
        QVariantMap map = item.toMap();
        map.insert(QStringLiteral("itemRecordTime"), QString::number(serverNowMs()));
        data.append(QJsonObject::fromVariantMap(map));
    }
    body.insert(QStringLiteral("data"), data);

    if (monitorUrl.isEmpty()) {
        qWarning("The equipment report is not sent: no report server is configured (setting Url/ProblemReportUrl)");
        return false;
    }
    QNetworkRequest request(QUrl(monitorUrl + QStringLiteral("/monitor/addMonitorLogEquipment"), QUrl::TolerantMode));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    const QByteArray bytes = QJsonDocument(body).toJson(QJsonDocument::Compact);
    postReport(request, bytes, bytes, SLOT(onTekoLog()));
    return true;
}

bool KyLog::tekoReportBasicInfo(const QString &text1, const QString &text2, const QString &text3,
                                const QString &text4, const QString &text5, const QString &text6, int number)
{
    Q_UNUSED(text2)
    basicInfoArg = text2;
    basicInfoNumber = number;
    auto item = [this](int itemNumber, const QVariant &context, bool present) {
        QVariantMap map;
        map.insert(QStringLiteral("itemNumber"), num2str(itemNumber, 4));
        map.insert(QStringLiteral("itemContext"), context);
        map.insert(QStringLiteral("itemStatus"), present ? QStringLiteral("0") : QStringLiteral("1"));
        map.insert(QStringLiteral("itemContextCode"),
                   present ? QStringLiteral("0") : num2str(itemNumber * 10000 + 1, 8));
        return QVariant(map);
    };
    QVariantList items;
    items << item(1, text1, !text1.isEmpty()) << item(2, clientVersion, !clientVersion.isEmpty())
          << item(3, text3, !text3.isEmpty()) << item(4, text4, !text4.isEmpty())
          << item(5, text5, !text5.isEmpty()) << item(7, text6, !text6.isEmpty())
          << item(6, number, number >= 1);
    return KyLog::instance()->tekoLog(FeedbackBasicInfo, items);
}

bool KyLog::logError(const QString &roomId, const QString &userId, int role, const QString &message, long type)
{
    QJsonObject body;
    body.insert(QStringLiteral("message"), message);
    body.insert(QStringLiteral("namespace"), nameSpace);
    if (role >= 0)
        body.insert(QStringLiteral("role"), role);
    if (!roomId.isEmpty())
        body.insert(QStringLiteral("room_sdk_id"), roomId);
    body.insert(QStringLiteral("sdk"), QStringLiteral("5"));
    body.insert(QStringLiteral("type"), qint64(type));
    if (!userId.isEmpty())
        body.insert(QStringLiteral("user_id"), userId);
    if (!loginName.isEmpty())
        body.insert(QStringLiteral("username"), loginName);
    if (errorReportUrl.isEmpty()) {
        qWarning("The error report is not sent: no report server is configured (setting Url/ErrorReportUrl)");
        return false;
    }
    postReport(generateNewRequest(QStringLiteral("/v1/error/report")), QJsonDocument(body).toJson(QJsonDocument::Indented),
               QJsonDocument(body).toJson(QJsonDocument::Compact), SLOT(onLog()));
    return true;
}

bool KyLog::pomiErrorLog(long code, const QString &message)
{
    qCritical().noquote() << "pm_log" << QString::number(code) << QStringLiteral("\"%1\"").arg(message);
    return logError(classId, userId, role, message, code);
}

bool KyLog::updateReconnect(QVariantMap info)
{
    QJsonObject body = QJsonObject::fromVariantMap(info);
    body.insert(QStringLiteral("namespace"), nameSpace);
    body.insert(QStringLiteral("nickname"), nickname);
    body.insert(QStringLiteral("role"), role);
    body.insert(QStringLiteral("room_sdk_id"), classId);
    body.insert(QStringLiteral("sdk"), QStringLiteral("5"));
    body.insert(QStringLiteral("user_id"), userId);
    if (errorReportUrl.isEmpty()) {
        qWarning("The reconnect report is not sent: no report server is configured (setting Url/ErrorReportUrl)");
        return false;
    }
    const QByteArray bytes = QJsonDocument(body).toJson(QJsonDocument::Compact);
    postReport(generateNewRequest(QStringLiteral("/v1/uploadreconnect")), bytes, bytes, SLOT(onLog()));
    return true;
}

QString KyLog::num2str(int value, int width) const
{
    return QString::number(value).rightJustified(width, QLatin1Char('0'));
}

void KyLog::setLogServers(const QVariantList &servers)
{
    Q_UNUSED(servers)
}

bool KyLog::isSetServers() const { return serversSet; }
void KyLog::startReport() { reportEnabled = true; }
void KyLog::stopReport() { reportEnabled = false; }

void KyLog::deleteReply(QNetworkReply *reply)
{
    if (reply)
        reply->deleteLater();
}

void KyLog::setReportUrls(const QString &errorUrl, const QString &problemUrl)
{
    errorReportUrl = errorUrl;
    monitorUrl = problemUrl;
}

namespace {
// A report server's answer as logged: up to its first zero byte, cut at 64 KiB like
// every answer in the logs.
QString answerText(QNetworkReply *reply)
{
    QByteArray data = reply->readAll();
    const int zero = data.indexOf('\0');
    if (zero >= 0)
        data.truncate(zero);
    cutRecordBody(data, kMaxRecordBytes);
    return QString::fromUtf8(data);
}

const char *errorName(QNetworkReply::NetworkError error)
{
    return QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error);
}
} // namespace

void KyLog::handleReplyFormA(QNetworkReply *reply)
{
    const QString body = answerText(reply);
    KyLog::instance()->httpLog(reply->property("updata").toString(), reply->property("type").toString(),
                               reply->url().toString(), body, reply->property("start").toLongLong(),
                               serverNowMs(), reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                               reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
    if (reply->error() != QNetworkReply::NoError)
        qDebug().noquote() << "data:" << body << reply->errorString() << errorName(reply->error());
    reply->deleteLater();
}

void KyLog::handleReplyFormB(QNetworkReply *reply)
{
    const QString body = answerText(reply);
    qDebug().noquote() << "data:" << body;
    KyLog::instance()->httpLog(reply->property("updata").toString(), reply->property("type").toString(),
                               reply->url().toString(), body, reply->property("start").toLongLong(),
                               serverNowMs(), reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                               reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
    if (reply->error() != QNetworkReply::NoError)
        qDebug().noquote() << reply->errorString() << errorName(reply->error());
    reply->deleteLater();
}

void KyLog::onReportFinished()
{
    if (auto *reply = qobject_cast<QNetworkReply *>(sender()))
        handleReplyFormA(reply);
}

void KyLog::onLog()
{
    if (auto *reply = qobject_cast<QNetworkReply *>(sender()))
        handleReplyFormA(reply);
}

void KyLog::onTekoLog()
{
    if (auto *reply = qobject_cast<QNetworkReply *>(sender()))
        handleReplyFormB(reply);
}

void KyLog::onTekoCreatWorkList()
{
    if (auto *reply = qobject_cast<QNetworkReply *>(sender()))
        handleReplyFormB(reply);
}

void KyLog::onGetSysInfo()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    const QString path = QDir::toNativeSeparators(folder + QStringLiteral("/binfo.txt"));
    QDir().mkpath(folder);
    qDebug() << path;
    if (QFile::exists(path))
        return;
    QProcess process;
    process.setProgram(QStringLiteral("system_profiler"));
    process.setArguments({QStringLiteral("SPHardwareDataType"), QStringLiteral("SPCameraDataType"),
                          QStringLiteral("SPAudioDataType")});
    process.setStandardOutputFile(path);
    const bool started = process.startDetached();
    qDebug() << path << started;
}
