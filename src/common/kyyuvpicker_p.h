#pragma once

#include <QtGlobal>

#include "kycommon_export.h"

// Chooses, frame by frame, between a stream's two kernels of our own: the one that
// converts two rows side by side (kPairs, fastest while the frame and its picture
// are in the cache) and the one that converts the rows in turn (kRows, which
// streams its stores past the cache and is faster once they are not). It learns
// from the time each frame took, so one picker serves one stream: its frames'
// size and pattern (back to back in the cache, out of it, or paced by a camera)
// decide.
//
// A kernel is judged only on frames after its warm-up: after a change of kernel the
// new one pays for the cache the other left (after the rows-in-turn kernel, the
// row-pairs kernel takes a few frames until its picture is back in the cache), so
// the first frames of a kernel in a row (warmup()) are not judged. A trial of the
// other kernel compares its next kJudged frames with the kernel in use's last
// kJudged frames before it, each by its faster frames (the second fastest of five:
// other work on the machine only ever slows a frame down, and the tail of a warm-up
// stays out); it ends after kEarly frames when each of them is a quarter slower or
// a quarter faster.
//
// The first trial follows the stream's first frames; after it the picker tries the
// other kernel again kFirstInterval frames later, twice as late each time the
// kernel in use stays (four times when the other was a quarter slower, whose
// trials cost the most; up to kLastInterval frames), kFirstInterval frames after a
// change, and sooner when, half an interval after the last trial, the kernel in
// use's recent frames take half as long again or a third less than when it was
// last judged (the stream's pattern changed; smaller swings, and swings that come
// and go, are the load of the machine).
//
// The picker has no clock: the caller says how long each frame took.
class KYCOMMON_EXPORT KyYuvPicker
{
public:
    static constexpr int kPairs = 0;
    static constexpr int kRows = 1;
    static constexpr int kJudged = 5;
    static constexpr int kEarly = 2;
    // The frames of the kernel in use whose median shows a change of pattern (more
    // than a warm-up lasts: after the machine's other work has pushed the picture
    // out of the cache, the first frames are slow again for a while).
    static constexpr int kRecent = 15;
    static constexpr int kFirstInterval = 32;
    static constexpr int kLastInterval = 1024;

    // Frames of a kernel in a row that are not judged: the row-pairs kernel's
    // picture comes back into the cache; the rows-in-turn kernel streams past it
    // and only its first frame pays for the other's.
    static constexpr int warmup(int kernel) { return kernel == kPairs ? 4 : 2; }

    KyYuvPicker();

    // The kernel for the next frame.
    int next() const { return m_kernel; }
    // The frame took ns with kernel. judged false: a frame that says nothing about
    // the kernel (written into new memory, whose first writes fault its pages in).
    void took(int kernel, qint64 ns, bool judged = true);
    // Forgets everything (another frame size).
    void reset();

    // The kernel in use outside a trial of the other one.
    int settled() const { return m_current; }
    bool trying() const { return m_kernel != m_current; }

private:
    qint64 recentMedian(int kernel, int frames) const;
    qint64 recentFast(int kernel, int frames) const;
    qint64 recentRank(int kernel, int frames, int part) const;
    void startTrial();
    void endTrial(bool change);

    int m_kernel = kPairs;   // the kernel of the next frame
    int m_current = kPairs;  // the kernel in use
    int m_last = -1;         // the kernel of the last frame
    int m_inARow = 0;        // frames of m_last in a row
    bool m_compared = false; // the first trial was made
    // Judged frame times of each kernel since it last began (after its warm-up).
    qint64 m_times[2][kRecent] = {};
    int m_count[2] = {0, 0};
    qint64 m_reference = 0;  // the kernel in use's median when it was last judged
    qint64 m_inUseNs = 0;    // its median when the trial began
    qint64 m_inUseFast = 0;  // and its faster frames' time (recentFast)
    bool m_clearlySlower = false; // the trial's kernel was a quarter slower
    int m_trialFrames = 0;   // frames of the trial so far
    int m_interval = kFirstInterval;
    int m_untilTrial = 0;    // frames of the kernel in use until the next trial
};
