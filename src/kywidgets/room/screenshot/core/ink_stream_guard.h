#pragma once

class QDataStream;

// Qt's own readers of some value types trust the element counts inside the data
// (a pen's dash pattern and gradient stops, a painter path's elements) and
// allocate or loop by them. Annotation records come from outside, so before such a
// value is read, its counts are checked against the bytes the stream still holds.
// On a damaged value the stream's status is set and false returned.
namespace InkStreamGuard {

bool canReadPen(QDataStream &in);
bool canReadPath(QDataStream &in);
bool canReadFont(QDataStream &in);

} // namespace InkStreamGuard
