#include "kyyuvpicker_p.h"

#include <algorithm>

namespace {

// A trial that cannot judge its kernel in this many frames (frames that are not
// judged) ends without a change.
constexpr int kTrialLimit = KyYuvPicker::warmup(KyYuvPicker::kPairs) + 4 * KyYuvPicker::kJudged;

} // namespace

KyYuvPicker::KyYuvPicker()
{
    reset();
}

void KyYuvPicker::reset()
{
    m_kernel = m_current = kPairs;
    m_last = -1;
    m_inARow = 0;
    m_compared = false;
    m_count[0] = m_count[1] = 0;
    m_reference = 0;
    m_inUseNs = 0;
    m_inUseFast = 0;
    m_clearlySlower = false;
    m_trialFrames = 0;
    m_interval = kFirstInterval;
    m_untilTrial = 0;
}

qint64 KyYuvPicker::recentMedian(int kernel, int frames) const
{
    return recentRank(kernel, frames, 2);
}

// What the kernel's recent frames show of its own speed: the machine's other work
// only ever makes a frame slower, so the faster frames tell it (the fastest alone
// would follow a lucky one).
qint64 KyYuvPicker::recentFast(int kernel, int frames) const
{
    return recentRank(kernel, frames, 4);
}

// The value at a 1/part of the way up the last frames' times (2: their median).
qint64 KyYuvPicker::recentRank(int kernel, int frames, int part) const
{
    frames = qMin(frames, qMin(m_count[kernel], kRecent));
    qint64 values[kRecent];
    for (int i = 0; i < frames; ++i)
        values[i] = m_times[kernel][(m_count[kernel] - 1 - i) % kRecent];
    std::nth_element(values, values + frames / part, values + frames);
    return values[frames / part];
}

void KyYuvPicker::took(int kernel, qint64 ns, bool judged)
{
    if (kernel != kPairs && kernel != kRows)
        return;
    if (kernel != m_last) {
        m_last = kernel;
        m_inARow = 0;
        m_count[kernel] = 0;
    }
    ++m_inARow;
    if (kernel != m_kernel)
        return;
    if (trying() && ++m_trialFrames > kTrialLimit) {
        endTrial(false);
        return;
    }
    if (!trying())
        --m_untilTrial;
    if (!judged || m_inARow <= warmup(kernel))
        return;
    m_times[kernel][m_count[kernel] % kRecent] = qMax<qint64>(ns, 1);
    const int count = ++m_count[kernel];
    if (trying()) {
        if (count == kEarly) {
            // Clearly slower or clearly faster frame after frame: decided.
            bool slower = true, faster = true;
            for (int i = 0; i < kEarly; ++i) {
                const qint64 t = m_times[kernel][i];
                slower = slower && t > m_inUseNs + m_inUseNs / 4;
                faster = faster && t < m_inUseNs - m_inUseNs / 4;
            }
            if (slower || faster) {
                m_clearlySlower = slower;
                endTrial(faster);
            }
        } else if (count >= kJudged) {
            // The other kernel takes over when it is clearly faster: frame times
            // vary, and each change costs the frames of the warm-up.
            const qint64 tried = recentFast(kernel, kJudged);
            m_clearlySlower = tried > m_inUseFast + m_inUseFast / 4;
            endTrial(tried < m_inUseFast - m_inUseFast / 32);
        }
        return;
    }
    if (count < kJudged)
        return;
    if (!m_compared) {
        startTrial();
        return;
    }
    // A change of pattern is looked for once half the interval has passed: the
    // machine's load swings the frame times too, and a trial of the slower kernel
    // costs.
    if (count >= kRecent && m_untilTrial <= m_interval / 2) {
        const qint64 recent = recentMedian(kernel, kRecent);
        if (recent > m_reference + m_reference / 2 || recent < m_reference - m_reference / 3) {
            startTrial();
            return;
        }
    }
    if (m_untilTrial <= 0)
        startTrial();
}

void KyYuvPicker::startTrial()
{
    m_inUseNs = recentMedian(m_current, kJudged);
    m_inUseFast = recentFast(m_current, kJudged);
    m_clearlySlower = false;
    m_kernel = 1 - m_current;
    m_trialFrames = 0;
}

void KyYuvPicker::endTrial(bool change)
{
    const bool first = !m_compared;
    m_compared = true;
    if (change) {
        m_current = m_kernel;
        m_reference = recentMedian(m_kernel, kJudged);
        m_interval = kFirstInterval;
    } else {
        m_kernel = m_current;
        m_reference = m_inUseNs;
        // A kernel clearly slower on this stream costs its trials (its warm-up
        // and the frames judged, each far slower): its trials thin out faster.
        m_interval = first ? kFirstInterval : qMin((m_clearlySlower ? 4 : 2) * m_interval, kLastInterval);
    }
    m_untilTrial = m_interval;
}
