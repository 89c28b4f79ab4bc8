#include "update/popup/qt_notice_timer.h"

namespace lumadesk {

QtNoticeTimer::QtNoticeTimer() {
    // 25 ms steps need better than the coarse timer's 5 % slack to look smooth.
    m_timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        if (OnTimeout)
            OnTimeout();
    });
}

void QtNoticeTimer::Start(std::chrono::milliseconds interval) {
    m_timer.start(interval);
}

void QtNoticeTimer::Stop() {
    m_timer.stop();
}

} // namespace lumadesk
