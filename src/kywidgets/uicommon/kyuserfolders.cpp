#include "kyuserfolders.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace KyUserFolders {

QString desktop()
{
    QString path = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (path.isEmpty())
        path = QDir::homePath() + QStringLiteral("/Desktop");
    if (!QFileInfo(path).isDir()) {
        if (QDir().mkpath(path))
            qInfo() << "desktop folder created:" << path;
        else
            qWarning() << "desktop folder cannot be created:" << path;
    }
    return path;
}

QString openFolder(const QString &remembered)
{
    if (!remembered.isEmpty() && QFileInfo(remembered).isDir())
        return remembered;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The home folder itself is what the platform names when it knows no documents folder.
    if (!documents.isEmpty() && QFileInfo(documents).isDir() && QDir(documents) != QDir::home())
        return documents;
    return desktop();
}

QString plainFileName(QString name)
{
    for (QChar &c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            c = QLatin1Char('_');
    }
    return name;
}

} // namespace KyUserFolders
