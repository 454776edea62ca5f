#pragma once

#include <QString>

namespace KyJs {

// A JavaScript string literal, in the given quotes, whose value is exactly `text`:
// backslashes, both quote characters, control characters, the two Unicode line
// separators and "<" are written as escapes, so no text can end the literal, break
// the line of the script or close a surrounding script element.
QString stringLiteral(const QString &text, QChar quote = QLatin1Char('"'));

// The same escapes applied to JSON text that is run as a JavaScript expression: JSON
// leaves U+2028, U+2029 and "<" as they are.
QString fromJson(const QByteArray &json);

} // namespace KyJs
