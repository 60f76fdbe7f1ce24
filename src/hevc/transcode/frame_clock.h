// Start and stop times for pictures that arrive without times of their own.
#pragma once

#include "platform/vt_platform.h"

// The frame duration used when the input format gives none: 1/30 s in 100 ns units.
constexpr REFERENCE_TIME kDefaultFrameDuration = 333333;

// Times come from the input (format block, sample times) and may be anything: the sums
// saturate at the ends of the 64-bit range instead of overflowing.
class CFrameClock {
public:
    // m_tNext = 0; m_tDuration = d, or kDefaultFrameDuration when d is 10 or less.
    void SetDuration(REFERENCE_TIME d);
    // start = m_tNext, stop = start + m_tDuration, and the next picture starts at stop.
    void Advance(REFERENCE_TIME* start, REFERENCE_TIME* stop);
    // A picture with its own start time: the next one without times starts a frame later.
    void FollowInputTime(REFERENCE_TIME start);

    REFERENCE_TIME m_tDuration = 0;
    REFERENCE_TIME m_tNext = 0;  // start time of the next picture without input times
};
