#pragma once

#include "update/popup/notice_timer.h"

#include <chrono>
#include <functional>
#include <memory>

namespace lumadesk {

// The life of one notice: it grows out of the taskbar edge one step per tick until it is
// `length` pixels out, stays out for `timeOut`, shrinks the same way and ends.
class NoticeSlide {
public:
    enum class Phase { Idle, Opening, Out, Closing, Closed };

    struct Timing {
        int length = 0;
        int step = 9;
        std::chrono::milliseconds stepInterval{25};
        std::chrono::milliseconds timeOut{10000};
    };

    NoticeSlide(Timing timing, std::unique_ptr<NoticeTimer> timer);

    void Start();
    // Ends at once, as a click does; safe to call in any phase.
    void Close();

    Phase phase() const { return m_phase; }
    int extent() const { return m_extent; }

    std::function<void()> OnExtentChanged;
    std::function<void()> OnClosed;

private:
    void Tick();
    void SetExtent(int extent);

    Timing m_timing;
    std::unique_ptr<NoticeTimer> m_timer;
    Phase m_phase = Phase::Idle;
    int m_extent = 0;
};

} // namespace lumadesk
