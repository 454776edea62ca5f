/*
 * Turns text into a quoted JavaScript literal in one pass, and JSON into an expression by
 * replacing three characters.
 */
#include "kyjsliteral.h"

namespace {

QString unicodeEscape(ushort code)
{
    return QStringLiteral("\\u%1").arg(code, 4, 16, QLatin1Char('0'));
}

} // namespace

namespace KyJs {

QString stringLiteral(const QString &text, QChar quote)
{
    QString out;
    // Room for both quotes; escapes make the string grow past it.
    out.reserve(text.size() + 2);
    out += quote;
    for (const QChar c : text) {
        const ushort u = c.unicode();
        switch (u) {
        case '\\': out += QLatin1String("\\\\"); break;
        case '"': out += QLatin1String("\\\""); break;
        case '\'': out += QLatin1String("\\'"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\t': out += QLatin1String("\\t"); break;
        case '<': out += unicodeEscape(u); break;
        default:
            if (u < 0x20 || u == 0x7F || u == 0x2028 || u == 0x2029)
                out += unicodeEscape(u);
            else
                out += c;
        }
    }
    out += quote;
    return out;
}

QString fromJson(const QByteArray &json)
{
    // Inside JSON strings "<" and the separators stand unescaped; outside strings
    // they cannot occur, so a plain replacement keeps the value.
    QString out = QString::fromUtf8(json);
    out.replace(QChar(0x2028), QLatin1String("\\u2028"));
    out.replace(QChar(0x2029), QLatin1String("\\u2029"));
    out.replace(QLatin1Char('<'), QLatin1String("\\u003c"));
    return out;
}

} // namespace KyJs
