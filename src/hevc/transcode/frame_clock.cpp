#include "hevc/transcode/frame_clock.h"

#include <cstdint>

namespace {

// Durations of 10 units (1 us) or less are taken as "not given".
constexpr REFERENCE_TIME kSmallestFrameDuration = 10;

// m_tDuration is always positive.
REFERENCE_TIME AddDuration(REFERENCE_TIME t, REFERENCE_TIME d) {
    return t > INT64_MAX - d ? INT64_MAX : t + d;
}

}  // namespace

void CFrameClock::SetDuration(REFERENCE_TIME d) {
    m_tNext = 0;
    m_tDuration = d > kSmallestFrameDuration ? d : kDefaultFrameDuration;
}

void CFrameClock::Advance(REFERENCE_TIME* start, REFERENCE_TIME* stop) {
    *start = m_tNext;
    *stop = AddDuration(m_tNext, m_tDuration);
    m_tNext = *stop;
}

void CFrameClock::FollowInputTime(REFERENCE_TIME start) {
    m_tNext = AddDuration(start, m_tDuration);
}
