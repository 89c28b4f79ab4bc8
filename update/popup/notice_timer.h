#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace lumadesk {

// A repeating timer a notice drives its slide with; tests fire it by hand instead of waiting.
class NoticeTimer {
public:
    virtual ~NoticeTimer() = default;
    virtual void Start(std::chrono::milliseconds interval) = 0;
    virtual void Stop() = 0;

    std::function<void()> OnTimeout;
};

using NoticeTimerFactory = std::function<std::unique_ptr<NoticeTimer>()>;

} // namespace lumadesk
