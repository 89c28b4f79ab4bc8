/*
 * Drives timers from a list and a plain number instead of real time. The factory hands each timer
 * to its caller and keeps a raw pointer to it; AdvanceTo picks the earliest due one, moves the
 * time there and fires it, until none is due. A timer takes itself off the list when destroyed, so
 * the clock must outlive its timers.
 */
#pragma once

#include "update/popup/notice_timer.h"

#include <chrono>
#include <memory>
#include <vector>

namespace lumadesk::test {

// Virtual time for notices: every timer it makes fires only when the test advances the clock,
// in deadline order, so a ten-second notice runs its whole life in a moment.
class FakeClock {
public:
    using ms = std::chrono::milliseconds;

    NoticeTimerFactory Factory() {
        return [this] {
            auto timer = std::make_unique<Timer>(*this);
            m_timers.push_back(timer.get());
            return std::unique_ptr<NoticeTimer>(std::move(timer));
        };
    }

    ms Now() const { return m_now; }

    void AdvanceTo(ms target) {
        for (;;) {
            // Searched afresh each round, since a callback may add or remove timers.
            Timer* next = nullptr;
            for (Timer* timer : m_timers)
                if (timer->active && timer->deadline <= target &&
                    (!next || timer->deadline < next->deadline))
                    next = timer;
            if (!next)
                break;
            m_now = next->deadline;
            // The next deadline is set before the callback, which may restart or stop this timer
            // and must have the last word.
            next->deadline += next->interval;
            if (next->OnTimeout)
                next->OnTimeout();
        }
        m_now = target;
    }

    void Advance(ms step) { AdvanceTo(m_now + step); }

private:
    struct Timer : NoticeTimer {
        explicit Timer(FakeClock& clock) : clock(clock) {}
        ~Timer() override { std::erase(clock.m_timers, this); }
        void Start(ms newInterval) override {
            active = true;
            interval = newInterval;
            deadline = clock.m_now + newInterval;
        }
        void Stop() override { active = false; }

        FakeClock& clock;
        bool active = false;
        ms interval{0};
        ms deadline{0};
    };

    std::vector<Timer*> m_timers;
    ms m_now{0};
};

} // namespace lumadesk::test
