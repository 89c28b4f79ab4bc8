/*
 * Runs one notice's slide as a state machine fed by a single repeating timer. Each tick changes
 * the extent or the phase, and the timer is restarted with another interval when the waiting time
 * begins and ends. Every way to the end goes through Close, which reports extent 0 before
 * OnClosed.
 */
#include "update/popup/notice_slide.h"

#include <algorithm>

namespace lumadesk {

NoticeSlide::NoticeSlide(Timing timing, std::unique_ptr<NoticeTimer> timer)
    : m_timing(timing), m_timer(std::move(timer)) {
    m_timer->OnTimeout = [this] { Tick(); };
}

void NoticeSlide::Start() {
    if (m_phase != Phase::Idle)
        return;
    m_phase = Phase::Opening;
    m_timer->Start(m_timing.stepInterval);
}

void NoticeSlide::Close() {
    if (m_phase == Phase::Closed)
        return;
    m_timer->Stop();
    // Set before the callbacks run, so a Close called from inside one of them returns at once.
    m_phase = Phase::Closed;
    SetExtent(0);
    if (OnClosed)
        OnClosed();
}

void NoticeSlide::Tick() {
    switch (m_phase) {
    case Phase::Opening:
        // The cap makes the last step shorter: with length 121 and step 9 the 13th tick reaches
        // 117 and the 14th stops at 121.
        SetExtent(std::min(m_extent + m_timing.step, m_timing.length));
        if (m_extent == m_timing.length) {
            m_phase = Phase::Out;
            m_timer->Start(m_timing.timeOut);
        }
        break;
    case Phase::Out:
        m_phase = Phase::Closing;
        m_timer->Start(m_timing.stepInterval);
        // The tick that ends the wait also takes the first step back, from 121 to 112 in the same
        // example.
        [[fallthrough]];
    case Phase::Closing:
        if (m_extent - m_timing.step <= 0) {
            Close();
            return;
        }
        SetExtent(m_extent - m_timing.step);
        break;
    case Phase::Idle:
    case Phase::Closed:
        break;
    }
}

void NoticeSlide::SetExtent(int extent) {
    if (extent == m_extent)
        return;
    m_extent = extent;
    if (OnExtentChanged)
        OnExtentChanged();
}

} // namespace lumadesk
