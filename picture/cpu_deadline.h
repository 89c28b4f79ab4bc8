#pragma once

#include <chrono>
#include <functional>

namespace lumadesk {

// A CPU-time allowance for one load or one drawing of a picture. Counting work misses the
// steps nobody thought to count; the clock does not. Long work asks passed() between records
// and rows and inside its long steps, and stops with what it has done once it answers true.
class CpuDeadline {
public:
    using Clock = std::function<std::chrono::nanoseconds()>;

    // The CPU time the calling thread has used so far.
    static std::chrono::nanoseconds ThreadCpuTime();

    // Starts counting now, on the thread that does the work.
    explicit CpuDeadline(std::chrono::nanoseconds allowance, Clock clock = ThreadCpuTime);

    // An allowance that never runs out, for whole-picture work bounded by the pixel budget.
    static CpuDeadline Unlimited();

    bool passed() const;
    std::chrono::nanoseconds spent() const;
    std::chrono::nanoseconds allowance() const { return m_allowance; }

private:
    std::chrono::nanoseconds m_allowance;
    Clock m_clock;
    std::chrono::nanoseconds m_start;
};

// What the preview may spend on loading or drawing one picture before it shows what it has.
inline constexpr std::chrono::milliseconds kPreviewCpuAllowance{1000};

} // namespace lumadesk
