/*
 * Implements the notice timer with a QTimer, so ticks arrive through the Qt event loop.
 */
#pragma once

#include "update/popup/notice_timer.h"

#include <QTimer>

namespace lumadesk {

class QtNoticeTimer : public NoticeTimer {
public:
    QtNoticeTimer();
    void Start(std::chrono::milliseconds interval) override;
    void Stop() override;

private:
    QTimer m_timer;
};

} // namespace lumadesk
