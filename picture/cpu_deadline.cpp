/*
 * Measures the CPU time spent since construction through a replaceable clock and compares it with
 * an allowance.
 */
#include "picture/cpu_deadline.h"

#include <ctime>
#include <limits>

namespace lumadesk {

std::chrono::nanoseconds CpuDeadline::ThreadCpuTime() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// m_start calls m_clock, so m_clock must stay declared before it: members are initialised in
// declaration order.
CpuDeadline::CpuDeadline(std::chrono::nanoseconds allowance, Clock clock)
    : m_allowance(allowance), m_clock(std::move(clock)), m_start(m_clock()) {}

CpuDeadline CpuDeadline::Unlimited() {
    // This clock stands still at zero, so spent() stays 0 and never reaches the maximum.
    return CpuDeadline(std::chrono::nanoseconds::max(), [] { return std::chrono::nanoseconds{}; });
}

bool CpuDeadline::passed() const {
    return spent() >= m_allowance;
}

std::chrono::nanoseconds CpuDeadline::spent() const {
    return m_clock() - m_start;
}

} // namespace lumadesk
