/*
 * Finds the folders proposed for saving and opening files and turns free text into a usable file
 * name. openFolder tries its candidates in order and falls back on desktop, which creates its
 * folder when needed. plainFileName first cleans both parts of the name and then shortens the
 * front part by its UTF-8 size.
 */
#include "kyuserfolders.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTextBoundaryFinder>
#include <QVector>

namespace KyUserFolders {

QString desktop()
{
    QString path = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (path.isEmpty())
        path = QDir::homePath() + QStringLiteral("/Desktop");
    if (!QFileInfo(path).isDir()) {
        // mkpath also creates missing parent folders. It fails when, for example, a plain file
        // already has this name.
        if (QDir().mkpath(path))
            qInfo() << "desktop folder created:" << path;
        else
            qWarning() << "desktop folder cannot be created:" << path;
    }
    // The path is returned even when the folder could not be created, so a caller still has to
    // handle a failed save.
    return path;
}

QString openFolder(const QString &remembered)
{
    // An empty, deleted or non-folder path falls through to the next candidate.
    if (!remembered.isEmpty() && QFileInfo(remembered).isDir())
        return remembered;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The home folder itself is what the platform names when it knows no documents folder.
    if (!documents.isEmpty() && QFileInfo(documents).isDir() && QDir(documents) != QDir::home())
        return documents;
    return desktop();
}

namespace {

QString cleaned(const QString &text)
{
    QString out;
    out.reserve(text.size());
    // Works on whole code points, so that a character stored as a surrogate pair is classified and
    // copied as one.
    const QVector<uint> codePoints = text.toUcs4();
    for (uint c : codePoints) {
        switch (QChar::category(c)) {
        case QChar::Other_Control:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            out += QLatin1Char('_');
            // Continues the for loop, not the switch, and so skips the append below.
            continue;
        case QChar::Other_Format:
        case QChar::Other_Surrogate: // half of a pair: no character at all
            continue;
        default:
            break;
        }
        if (c == '/' || c == '\\')
            out += QLatin1Char('_');
        else
            out += QString::fromUcs4(&c, 1);
    }
    return out;
}

} // namespace

QString plainFileName(const QString &name, const QString &ending)
{
    // The ending is cleaned too, but only the head is shortened, so a suffix such as ".txt"
    // survives.
    const QString tail = cleaned(ending);
    QString head = cleaned(name);
    // The limit counts bytes, not characters. An ending "_1.txt" takes 6 and leaves 249, so of 100
    // Chinese characters at 3 bytes each the first 83 stay.
    const int room = kMaxFileNameBytes - tail.toUtf8().size();
    if (head.toUtf8().size() > room) {
        // Cut at the last boundary between whole characters (a letter with its marks)
        // that still fits.
        QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, head);
        int kept = 0;
        int bytes = 0;
        // toNextBoundary returns -1 past the end, which ends the loop.
        for (int at = characters.toNextBoundary(); at > 0; at = characters.toNextBoundary()) {
            // Adds only the piece since the last accepted boundary; kept moves on once that piece
            // is known to fit.
            bytes += head.midRef(kept, at - kept).toUtf8().size();
            if (bytes > room)
                break;
            kept = at;
        }
        head.truncate(kept);
    }
    return head + tail;
}

} // namespace KyUserFolders
