/*
 * Loads the emoticon index from XML and serves it in two shapes: a list in file order and a hash
 * from shortcut to picture file. The first instance() call builds the object, whose constructor
 * runs readIndex(); the getters then return what that one pass stored. A failure to open or parse
 * leaves both empty.
 */
#include "kychatutil.h"

#include "kyoption.h"

#include <QDebug>
#include <QFile>
#include <QXmlStreamReader>

KyChatUtil *KyChatUtil::instance()
{
    static KyChatUtil *util = new KyChatUtil;
    return util;
}

KyChatUtil::KyChatUtil()
    : QObject(nullptr)
{
    readIndex(KyOption::getDataPath() + QStringLiteral("/faces/emotion.xml"));
}

QList<KyFaceInfo> KyChatUtil::getFacesList() const
{
    return m_faces;
}

QHash<QString, QString> KyChatUtil::getShortcutHash() const
{
    return m_shortcuts;
}

// Pads the number for picture names: "7" gives "007", "1234" stays "1234", and text that is no
// number gives "000".
QString KyChatUtil::getNumsStr(const QString &text)
{
    bool ok = false;
    int number = text.toInt(&ok, 10);
    if (!ok)
        number = 0;
    return QString::asprintf("%03d", number);
}

void KyChatUtil::readIndex(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning() << "emotion index not readable:" << path;
        return;
    }
    // The whole file is read first: a file that is not XML leaves the index empty.
    QList<KyFaceInfo> faces;
    QXmlStreamReader xml(&file);
    if (!xml.readNextStartElement()) {
        qWarning() << "emotion index is not XML:" << path;
        return;
    }
    while (xml.readNextStartElement()) {
        const QString groupId = xml.attributes().value(QLatin1String("GroupId")).toString();
        if (groupId != QLatin1String("0")) {
            xml.skipCurrentElement();
            continue;
        }
        // The key is a file name prefix, not a folder: key "ab" and id "7" give
        // "/faces/0/ab007.gif" below the data path.
        const QString folder = KyOption::getDataPath() + QStringLiteral("/faces/") + groupId + QLatin1Char('/')
                               + xml.attributes().value(QLatin1String("key")).toString();
        while (xml.readNextStartElement()) {
            const QXmlStreamAttributes attributes = xml.attributes();
            KyFaceInfo face;
            face.insert(QStringLiteral("fileName"),
                        folder + getNumsStr(attributes.value(QLatin1String("id")).toString()) + QStringLiteral(".gif"));
            face.insert(QStringLiteral("tooltip"), attributes.value(QLatin1String("tip")).toString());
            face.insert(QStringLiteral("shortcut"), attributes.value(QLatin1String("shortcut")).toString());
            faces.append(face);
            // Moves past the end of this face; otherwise the next read would meet that end and
            // finish the group after one face.
            xml.skipCurrentElement();
        }
    }
    if (xml.hasError()) {
        qWarning() << "emotion index is not XML:" << path << xml.errorString();
        return;
    }
    m_faces = faces;
    // When two faces share a shortcut, the later one wins in the hash, while the list keeps both.
    for (const KyFaceInfo &face : qAsConst(m_faces))
        m_shortcuts.insert(face.value(QStringLiteral("shortcut")), face.value(QStringLiteral("fileName")));
}
