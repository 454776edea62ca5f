#pragma once

#include <QtGlobal>

class QDataStream;

// Qt's own readers of some value types trust the element counts inside the data
// (a pen's dash pattern and gradient stops, a painter path's elements) and
// allocate or loop by them. Annotation records come from outside, so before such a
// value is read, its counts are checked against the bytes the stream still holds.
// On a damaged value the stream's status is set and false returned.
//
// Beyond that, a record whose stroke or text is too large to draw in reasonable
// time counts as damaged: a path of more than maxPathElements elements (a drawn
// stroke of about 20 000 points; one of a million points took 43 s to draw) and a
// text of more than maxTextCharacters characters. A stream of more than maxItems
// items is damaged after its first maxItems.
namespace InkStreamGuard {

constexpr quint32 maxPathElements = 60000;
constexpr quint32 maxTextCharacters = 10000;
constexpr qint32 maxItems = 20000;

bool canReadPen(QDataStream &in);
bool canReadPath(QDataStream &in);
bool canReadFont(QDataStream &in);
// A QString of at most maxTextCharacters characters (or a null one).
bool canReadText(QDataStream &in);

} // namespace InkStreamGuard
