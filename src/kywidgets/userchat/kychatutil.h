#pragma once

#include "kywidgets_export.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

// One emoticon: "fileName" (its picture), "tooltip" and "shortcut" (its text in messages).
using KyFaceInfo = QMap<QString, QString>;

// The emoticon index "/faces/emotion.xml" of the resource folder, read once per process.
class KYWIDGETS_EXPORT KyChatUtil : public QObject
{
    Q_OBJECT
public:
    static KyChatUtil *instance();

    QList<KyFaceInfo> getFacesList() const;
    QHash<QString, QString> getShortcutHash() const;

    // The text read as a decimal number (0 when it is none), at least three digits.
    static QString getNumsStr(const QString &text);

private:
    KyChatUtil();
    void readIndex(const QString &path);

    QList<KyFaceInfo> m_faces;
    QHash<QString, QString> m_shortcuts;
};
